#include "settings_file.h"

#include <gtest/gtest.h>

#ifdef _WIN32
#include <process.h>
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace fondrest {
namespace {

using Opt = std::optional<std::string>;

struct Case {
    const char* name;
    std::string text;
    Opt server, database, user, password;
    bool oem = false;
};

const std::string kPw45 = "123456789012345678901234567890123456789012345";

// Settings texts and what they set. Every case is also fed to the scanner a
// few bytes at a time, so a line end, a key or a Ctrl-Z split between two
// reads must make no difference.
const std::vector<Case>& cases()
{
    static const std::vector<Case> table = {
        {"empty file sets nothing", "", {}, {}, {}, {}},
        {"no key sets nothing", "hello\r\nworld\r\n", {}, {}, {}, {}},
        {"four keys at line starts",
         "Server Name=srv\r\nDatabase Name=velmora2\r\nUser Name=admin\r\nPassword=secret\r\n", "srv", "velmora2",
         "admin", "secret"},
        {"empty password", "Password=\r\n", {}, {}, {}, ""},
        {"blanks and a tab only", "Password=  \t \r\n", {}, {}, {}, ""},
        {"blanks around a value, blanks inside kept", "Server Name=  my  server \t\r\n", "my  server", {}, {}, {}},
        {"45-character password keeps 40", "Password=" + kPw45 + "\r\n", {}, {}, {}, kPw45.substr(0, 40)},
        {"40 characters then blanks", "Password=" + kPw45.substr(0, 38) + "  xyz", {}, {}, {}, kPw45.substr(0, 38)},
        {"key not at line start", "  Server Name=srv\r\n", "e=srv", {}, {}, {}},
        {"two keys on a line", "User Name=bob Password=pw\r\n", {}, {}, "bob Password=pw", "=bob Password=pw"},
        {"last line wins", "Server Name=first\r\nServer Name=second\r\n", "second", {}, {}, {}},
        {"lower case key ignored", "server name=srv\r\npassword=x\r\n", {}, {}, {}, {}},
        {"UTF-8 byte-order mark", "\xEF\xBB\xBFServer Name=srv\r\n", "me=srv", {}, {}, {}},
        {"Ctrl-Z at a line start ends the text", "Server Name=a\r\n\x1AServer Name=b\r\nUser Name=u\r\n", "a", {},
         {}, {}},
        {"Ctrl-Z first in the file", "\x1AServer Name=b\r\n", {}, {}, {}, {}},
        {"Ctrl-Z inside a line ends that line", "Server Name=ab\x1A" "cd\r\nUser Name=u\r\n", "ab", {}, "u", {}},
        {"Ctrl-Z before a key hides it", "xx\x1AServer Name=zz\r\n", {}, {}, {}, {}},
        {"LF only", "Server Name=srv\nUser Name=u\nPassword=p", "srv", {}, "u", "p"},
        {"lone CR neither ends the line nor counts", "Server Name=a\rb\r\nPass\rword=x\r\n", "ab", {}, {}, "x"},
        {"CR CR LF", "User Name=u\r\r\n", {}, {}, "u", {}},
        {"last line without a line end", "Database Name=db", {}, "db", {}, {}},
        {"empty last line", "Database Name=db\r\n\r\n", {}, "db", {}, {}},
        {"Cyrillic value, no trim above 127", "Database Name=\xC1\xE0\xE7\xE0\xA0\r\n", {}, "\xC1\xE0\xE7\xE0\xA0",
         {}, {}},
        {"line shorter than N", "Password=\r\nServer Name=\r\n", "", {}, {}, ""},
        {"line exactly N long", "Password=x", {}, {}, {}, "x"},
        {"OEMConvert at line start", "OEMConvert=on\r\n", {}, {}, {}, {}, true},
        {"OEMConvert inside text", "abc OEMConvert=onwards\r\n", {}, {}, {}, {}, true},
        {"OEMConvert capital N", "OEMConvert=oN\r\n", {}, {}, {}, {}, false},
        {"OEMConvert with blanks", "OEMConvert = on\r\n", {}, {}, {}, {}, false},
        {"key far along a long line",
         std::string(100000, 'x') + "Password=" + std::string(5000, 'y') + "\r\nUser Name=u\r\n", {}, {}, "u",
         std::string(40, 'x')},
        {"NUL bytes are characters", std::string("Password=a\0b\r\n", 14), {}, {}, {}, std::string("a\0b", 3)},
    };
    return table;
}

void expectSettings(const Settings& s, const Case& c, const std::string& how)
{
    EXPECT_EQ(s.serverName, c.server) << c.name << how;
    EXPECT_EQ(s.databaseName, c.database) << c.name << how;
    EXPECT_EQ(s.userName, c.user) << c.name << how;
    EXPECT_EQ(s.password, c.password) << c.name << how;
    EXPECT_EQ(s.oemConvert, c.oem) << c.name << how;
}

TEST(SettingsFile, TableOfSettingsTexts)
{
    for (const auto& c : cases()) {
        expectSettings(parseSettings(c.text), c, "");
        for (std::size_t step : {1, 2, 3, 7}) {
            Settings s;
            SettingsScanner scanner(collectInto(s));
            for (std::size_t i = 0; i < c.text.size(); i += step)
                scanner.feed(std::string_view(c.text).substr(i, step));
            scanner.finish();
            expectSettings(s, c, " (fed " + std::to_string(step) + " bytes at a time)");
        }
    }
}

TEST(SettingsFile, KeysReachTheSinkInFileOrder)
{
    std::vector<std::pair<SettingKey, std::string>> seen;
    SettingsScanner scanner([&seen](SettingKey key, const std::string& value) { seen.emplace_back(key, value); });
    scanner.feed("Password=p1\r\nOEMConvert=on Server Name=x\r\nServer Name=s2\r\n");
    scanner.finish();
    const std::vector<std::pair<SettingKey, std::string>> expected = {
        {SettingKey::Password, "p1"},
        {SettingKey::ServerName, "n Server Name=x"},
        {SettingKey::OEMConvert, ""},
        {SettingKey::ServerName, "s2"},
    };
    EXPECT_EQ(seen, expected);
}

class SettingsFileOnDisk : public testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / ("fondrest-settings-" + std::to_string(getpid()) + "-"
               + testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
    }
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all, ec);
        std::filesystem::remove_all(m_dir, ec);
    }
    std::filesystem::path write(const std::string& name, const std::string& bytes)
    {
        const auto path = m_dir / name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::filesystem::path m_dir;
};

TEST_F(SettingsFileOnDisk, ReadsTheFile)
{
    const auto path = write("zorak.dll", "Server Name=srv\r\nPassword=p\x1A\r\n\x1AUser Name=late\r\n");
    const auto settings = readSettingsFile(path);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->serverName, "srv");
    EXPECT_EQ(settings->password, "p");
    EXPECT_EQ(settings->userName, std::nullopt);
}

TEST_F(SettingsFileOnDisk, EveryCauseIsCannotBeOpened)
{
    EXPECT_FALSE(SettingsFile::open(m_dir / "absent.dll"));
    EXPECT_FALSE(SettingsFile::open(m_dir / "no-folder" / "zorak.dll"));
    EXPECT_FALSE(readSettingsFile(m_dir / "no-folder" / "zorak.dll"));
    std::filesystem::create_directory(m_dir / "dir.dll");
    EXPECT_FALSE(SettingsFile::open(m_dir / "dir.dll"));
#ifdef _WIN32
    // A device is not a file.
    EXPECT_FALSE(SettingsFile::open("NUL"));
#else
    // A FIFO is not a file: refused at once instead of waiting for a writer.
    ASSERT_EQ(mkfifo((m_dir / "fifo.dll").c_str(), 0600), 0);
    EXPECT_FALSE(SettingsFile::open(m_dir / "fifo.dll"));
    // An endless device is refused too.
    EXPECT_FALSE(SettingsFile::open("/dev/zero"));
#endif
}

#ifdef _WIN32
// Windows keeps track of who shares a file: one that another program holds
// open for writing cannot be opened, and while it is read others may read it
// too but not write it.
TEST_F(SettingsFileOnDisk, HeldOpenForWritingIsCannotBeOpened)
{
    const auto path = write("zorak.dll", "Server Name=srv\r\n");
    {
        std::ofstream writer(path, std::ios::binary | std::ios::app);
        ASSERT_TRUE(writer.is_open());
        EXPECT_FALSE(SettingsFile::open(path));
    }
    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    EXPECT_TRUE(std::ifstream(path, std::ios::binary).is_open()) << "another reader is welcome";
    EXPECT_FALSE(std::ofstream(path, std::ios::binary | std::ios::app).is_open()) << "a writer is kept out";
    Settings settings;
    EXPECT_TRUE(file->read(collectInto(settings)));
    EXPECT_EQ(settings.serverName, "srv");
    EXPECT_NO_THROW(file->close());
    EXPECT_TRUE(std::ofstream(path, std::ios::binary | std::ios::app).is_open()) << "closing lets writers in";
}
#else
TEST_F(SettingsFileOnDisk, NoAccessIsCannotBeOpened)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "permissions do not bind the superuser";
    const auto path = write("locked.dll", "Server Name=srv\r\n");
    std::filesystem::permissions(path, std::filesystem::perms::none);
    EXPECT_FALSE(SettingsFile::open(path));
}
#endif

TEST_F(SettingsFileOnDisk, ASinkErrorStopsTheReading)
{
    const auto path = write("zorak.dll", "Server Name=a\r\nDatabase Name=\r\nUser Name=u\r\n");
    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    std::vector<SettingKey> applied;
    EXPECT_THROW(file->read([&applied](SettingKey key, const std::string& value) {
        if (key == SettingKey::DatabaseName && value.empty())
            throw std::runtime_error("refused");
        applied.push_back(key);
    }),
                 std::runtime_error);
    EXPECT_EQ(applied, std::vector<SettingKey>{SettingKey::ServerName});
    EXPECT_NO_THROW(file->close());
}

// The biggest file a settings file can be, one enormous line: the key near
// its end is still found and the value comes from the line's start. Memory
// stays bounded by design (the scanner keeps a fixed head and tail per line);
// this checks the result.
TEST_F(SettingsFileOnDisk, HugeSingleLine)
{
    const std::string start = "Server Name=";
    const std::string end = "User Name=tail";
    const auto path = write("big.dll", start + std::string(kSettingsFileMaxBytes - start.size() - end.size(), '\x01') + end);
    ASSERT_EQ(std::filesystem::file_size(path), kSettingsFileMaxBytes);
    const auto settings = readSettingsFile(path);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->serverName, "");
    EXPECT_EQ(settings->userName, "e="); // from position 11 of "Server Name="
}

// A file bigger than a settings file can be is none: it cannot be opened, as
// if it were not there, and is never read. A sparse one of 2 GB would
// otherwise take seconds to read while the window waits.
TEST_F(SettingsFileOnDisk, FileAboveTheBoundIsCannotBeOpened)
{
    const std::string keys = "Server Name=srv\r\n";
    struct Row {
        const char* name;
        std::uintmax_t size;
        bool opens;
    };
    const Row rows[] = {
        {"exactly the bound", kSettingsFileMaxBytes, true},
        {"one byte more", kSettingsFileMaxBytes + 1, false},
        {"2 GB, sparse", std::uintmax_t{2} << 30, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto path = write("zorak.dll", keys);
        std::filesystem::resize_file(path, row.size);
        const auto settings = readSettingsFile(path);
        EXPECT_EQ(settings.has_value(), row.opens);
        if (settings) {
            EXPECT_EQ(settings->serverName, "srv");
        }
        std::filesystem::remove(path);
    }
}

#ifndef _WIN32
// A file that grows past the bound while it is read (Windows keeps writers
// out meanwhile) stops the reading there: whole lines before that point
// count, nothing after it is read.
TEST_F(SettingsFileOnDisk, FileThatGrowsPastTheBoundWhileReadIsReadNoFurther)
{
    const std::string filler = "Database Name=early\r\n";
    std::string text = "Server Name=srv\r\n";
    while (text.size() + filler.size() <= kSettingsFileMaxBytes)
        text += filler;
    const std::string late = "Database Name=late\r\n";
    ASSERT_GT(text.size() + late.size(), kSettingsFileMaxBytes) << "the late line crosses the bound";
    const auto path = write("zorak.dll", text);
    auto file = SettingsFile::open(path);
    ASSERT_TRUE(file);
    std::ofstream(path, std::ios::binary | std::ios::app) << late << std::string(1 << 20, 'x');
    Settings settings;
    EXPECT_FALSE(file->read(collectInto(settings)));
    EXPECT_EQ(settings.serverName, "srv");
    EXPECT_EQ(settings.databaseName, "early") << "the line that crosses the bound is not applied";
    file->close();
}
#endif

TEST(SettingsFile, FixedPath)
{
#ifdef _WIN32
    EXPECT_EQ(defaultSettingsPath(), std::filesystem::path("c:\\zorak\\zorak.dll"));
#else
    EXPECT_EQ(defaultSettingsPath(), std::filesystem::path("/c/zorak/zorak.dll"));
#endif
}

} // namespace
} // namespace fondrest
