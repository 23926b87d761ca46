// The README's recipe for the settings file, run as it stands in the README
// (scripts/readme-block.sh takes it out), with values that a recipe which
// put them into printf's format would corrupt: instance names that begin
// with the letters of printf's escapes, passwords with %, backslashes,
// quotes and $, Cyrillic. What it writes is checked byte by byte and read
// back with the installer's own reader; so is the file's mode, and that
// another account cannot open it. The recipe writes the installer's fixed
// path, so the file that was there is kept and put back.
#include "codepage.h"
#include "file_bytes.h"
#include "settings_file.h"
#include "settings_file_guard.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;

class SettingsRecipe : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the recipe writes /c/zorak/zorak.dll, which needs root";
        m_dir = fs::temp_directory_path() / ("fondrest-settings-recipe-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir);
        const std::string extract = "bash '" FONDREST_SOURCE_DIR "/scripts/readme-block.sh' settings-file '"
            FONDREST_SOURCE_DIR "/README.md' >'" + (m_dir / "recipe.sh").string() + "'";
        ASSERT_EQ(std::system(extract.c_str()), 0) << "the README has no settings file recipe";
        m_guard.emplace();
    }
    void TearDown() override
    {
        m_guard.reset();
        std::error_code ec;
        fs::remove_all(m_dir, ec);
    }

    // Runs the recipe in bash with the values typed in, one to a line, as
    // UTF-8; returns bash's exit status.
    int runRecipe(const std::vector<std::string>& typed)
    {
        std::string input;
        for (const std::string& line : typed)
            input += line + "\n";
        std::ofstream(m_dir / "typed.txt", std::ios::binary) << input;
        const std::string command = "LC_ALL=C.UTF-8 bash '" + (m_dir / "recipe.sh").string() + "' <'"
            + (m_dir / "typed.txt").string() + "' >'" + (m_dir / "recipe.out").string() + "' 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::string recipeOutput() const { return readBytes(m_dir / "recipe.out"); }

    fs::path m_dir;
    std::optional<SettingsFileGuard> m_guard;
};

const fs::path kSettings = "/c/zorak/zorak.dll";

TEST_F(SettingsRecipe, WritesEveryValueAsTypedInWindows1251)
{
    struct Row {
        std::string server, database, user, password;
    };
    // Each server name holds an instance that begins with one of the letters
    // of printf's escapes \f \t \n \r \a \b \v \e.
    const std::vector<Row> rows = {
        {"dbhost\\fondrest", "Учёт_ОС", "sa", "Скидка50%off"},
        {"dbhost\\teller", "velmora", "admin", "%s%d%%%n%b"},
        {"dbhost\\new", "Склад №2", "Бухгалтер", "a\\b\\c\\\\"},
        {"dbhost\\reserve,1501", "velmora", "sa", "it's \"$HOME\" `date` $(id)"},
        {"dbhost\\archive", "velmora", "sa", "-n"},
        {"dbhost\\backup", "velmora", "sa", "Adm1n-пароль"},
        {"dbhost\\vault", "velmora", "sa", "пароль длиной в сорок знаков: 0123456789"},
        {"tcp:dbhost\\east", "velmora", "sa", "\\x41\\u0416\\0\\c"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.server);
        ASSERT_EQ(runRecipe({row.server, row.database, row.user, row.password}), 0) << recipeOutput();
        const std::string expected = toAnsi(fromUtf8("Server Name=" + row.server + "\r\nDatabase Name=" + row.database
                                                     + "\r\nUser Name=" + row.user + "\r\nPassword=" + row.password
                                                     + "\r\n"));
        EXPECT_EQ(readBytes(kSettings), expected);

        const std::optional<Settings> read = readSettingsFile(kSettings);
        ASSERT_TRUE(read);
        EXPECT_EQ(read->serverName, toAnsi(fromUtf8(row.server)));
        EXPECT_EQ(read->databaseName, toAnsi(fromUtf8(row.database)));
        EXPECT_EQ(read->userName, toAnsi(fromUtf8(row.user)));
        EXPECT_EQ(read->password, toAnsi(fromUtf8(row.password)));
        EXPECT_FALSE(read->oemConvert);

        struct stat st {};
        ASSERT_EQ(::stat(kSettings.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 0600u) << "readable and writable by its owner alone";
        EXPECT_EQ(st.st_uid, ::geteuid());
    }
}

// A file that was there, readable by everyone, is replaced by one that is not.
TEST_F(SettingsRecipe, ReplacesAnOpenFileWithAPrivateOne)
{
    std::ofstream(kSettings, std::ios::binary | std::ios::trunc) << "Password=old\r\n";
    fs::permissions(kSettings, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
                                   | fs::perms::others_read);
    ASSERT_EQ(runRecipe({"srv", "velmora", "sa", "new"}), 0) << recipeOutput();
    EXPECT_EQ(fs::status(kSettings).permissions(), fs::perms::owner_read | fs::perms::owner_write);
    const std::optional<Settings> read = readSettingsFile(kSettings);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->password, "new");

    // Another account cannot open it: the installer it runs sees no file. Nor
    // can it open a file everyone may read in a folder it may not pass
    // through; the same file in an open folder it can.
    const fs::perms everyoneReads = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read
        | fs::perms::others_read;
    const fs::perms openFolder = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec
        | fs::perms::others_read | fs::perms::others_exec;
    struct Row {
        const char* name;
        fs::perms file, folder;
        bool opens;
    };
    const Row rows[] = {
        {"the recipe's file", fs::perms::owner_read | fs::perms::owner_write, openFolder, false},
        {"a file everyone reads", everyoneReads, openFolder, true},
        {"in a folder closed to others", everyoneReads, fs::perms::owner_all, false},
    };
    const fs::perms folderBefore = fs::status(kSettings.parent_path()).permissions();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        fs::permissions(kSettings, row.file);
        fs::permissions(kSettings.parent_path(), row.folder);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            if (::setgid(65534) != 0 || ::setuid(65534) != 0)
                ::_exit(2);
            ::_exit(SettingsFile::open(kSettings) ? 1 : 0);
        }
        int status = -1;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        ASSERT_NE(WEXITSTATUS(status), 2) << "could not become another account";
        EXPECT_EQ(WEXITSTATUS(status) == 1, row.opens);
    }
    fs::permissions(kSettings.parent_path(), folderBefore);
}

// A character that Windows-1251 does not have: iconv stops, and the recipe
// leaves no file rather than one cut short.
TEST_F(SettingsRecipe, ValueWithoutAWindows1251FormLeavesNoFile)
{
    std::ofstream(kSettings, std::ios::binary | std::ios::trunc) << "Password=old\r\n";
    runRecipe({"srv", "velmora", "sa", "Straße"});
    EXPECT_NE(recipeOutput().find("iconv: illegal input sequence"), std::string::npos) << recipeOutput();
    EXPECT_FALSE(fs::exists(kSettings));
}

} // namespace
} // namespace fondrest::testing
