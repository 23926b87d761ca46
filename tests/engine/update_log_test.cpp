// The update log's file: its entries, what it refuses to write into, and
// what it holds when the disk fails under it.
#include "engine_fixture.h"

#include "update_log.h"

#ifndef _WIN32
#include <sys/resource.h>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <functional>
#endif

#include <vector>

namespace fondrest::testing {
namespace {

std::string utf8(const std::filesystem::path& p)
{
    const std::u8string s = p.u8string();
    return std::string(s.begin(), s.end());
}

class UpdateLogFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        dir = std::filesystem::temp_directory_path()
            / ("fondrest-update-log-" + std::to_string(::getpid()) + "-"
               + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(dir);
        std::filesystem::create_directories(dir);
        logPath = dir / "upgrade.log";
    }
    void TearDown() override { std::filesystem::remove_all(dir); }

    std::filesystem::path dir;
    std::filesystem::path logPath;
};

TEST_F(UpdateLogFile, EmptyBatchEntryAndReplacedFile)
{
    std::ofstream(logPath, std::ios::binary) << "left from an earlier run, its last entry cut";
    UpdateLog log;
    log.create(logPath);
    EXPECT_EQ(readBytes(logPath).size(), 0u) << "created anew";
    log.writeFailureEntry("");
    log.close();
    EXPECT_EQ(readBytes(logPath), "\r\nERROR\r\n\r\n");
    EXPECT_THROW(log.close(), IoError);
    EXPECT_THROW(log.writeFailureEntry("x"), IoError);
}

// What stands where the log goes and is not a file of the log's own is
// refused, not followed or emptied, and the error names the path tried.
TEST_F(UpdateLogFile, WhatStandsInTheLogsPlaceIsRefusedAndTheErrorNamesThePath)
{
    const auto target = dir / "precious.txt";
    struct Row {
        const char* name;
        std::function<std::error_code(const std::filesystem::path& where)> plant;
        std::string reason; // empty: the system's own wording
        std::filesystem::path where;
    };
    const Row rows[] = {
        {"a symbolic link to another file",
         [&](const std::filesystem::path& where) {
             std::error_code ec;
             std::filesystem::create_symlink(target, where, ec);
             return ec;
         },
         "Is a symbolic link", logPath},
        {"a second name of another file (a hard link)",
         [&](const std::filesystem::path& where) {
             std::error_code ec;
             std::filesystem::create_hard_link(target, where, ec);
             return ec;
         },
         "Has more than one name (hard links)", logPath},
        {"a folder",
         [](const std::filesystem::path& where) {
             std::error_code ec;
             std::filesystem::create_directory(where, ec);
             return ec;
         },
         "", logPath},
        {"a missing folder", [](const std::filesystem::path&) { return std::error_code(); }, "",
         dir / "missing" / "upgrade.log"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::filesystem::remove_all(logPath);
        std::ofstream(target, std::ios::binary) << "keep me";
        if (const std::error_code ec = row.plant(row.where)) {
            std::cout << "[ NOTE     ] " << row.name << " cannot be made here (" << ec.message()
                      << "); row left out\n";
            continue;
        }
        UpdateLog log;
        try {
            log.create(row.where);
            ADD_FAILURE() << "created";
        } catch (const IoError& e) {
            const std::string prefix = "Cannot create the update log: " + utf8(row.where) + ": ";
            const std::string message = e.what();
            EXPECT_EQ(message.substr(0, prefix.size()), prefix) << message;
            if (!row.reason.empty()) {
                EXPECT_EQ(message, prefix + row.reason);
            }
        }
        EXPECT_FALSE(log.isOpen());
        EXPECT_EQ(readBytes(target), "keep me");
    }
}

#ifndef _WIN32
std::string entry(const std::string& batchText)
{
    return "\r\nERROR\r\n" + batchText + "\r\n";
}

// A batch text the size of the update's CREATE PROCEDURE batches, some 20 KB.
std::string procedureText()
{
    std::string text = "CREATE PROCEDURE dbo.aNpGbDP AS";
    for (int i = 0; text.size() < 20000; ++i)
        text += "\r\nUPDATE sprField SET Name = Name WHERE idAr = " + std::to_string(i);
    return text;
}

// The system's write, cut and sync calls as the log makes them: the test's
// link puts these in front of the C library's own (--wrap), so that a test
// can see every write and make a sync or a cut fail.
struct Disk {
    std::function<void()> afterWrite;
    int syncsToFail = 0;
    int cutsToFail = 0;
};
Disk g_disk;

extern "C" {
ssize_t __real_pwrite(int fd, const void* data, size_t size, off_t offset);
ssize_t __real_pwrite64(int fd, const void* data, size_t size, off64_t offset);
int __real_ftruncate(int fd, off_t size);
int __real_ftruncate64(int fd, off64_t size);
int __real_fsync(int fd);

ssize_t __wrap_pwrite(int fd, const void* data, size_t size, off_t offset)
{
    const ssize_t n = __real_pwrite(fd, data, size, offset);
    const int err = errno;
    if (g_disk.afterWrite)
        g_disk.afterWrite();
    errno = err;
    return n;
}
ssize_t __wrap_pwrite64(int fd, const void* data, size_t size, off64_t offset)
{
    return __wrap_pwrite(fd, data, size, offset);
}
int __wrap_ftruncate(int fd, off_t size)
{
    if (g_disk.cutsToFail > 0) {
        --g_disk.cutsToFail;
        errno = EIO;
        return -1;
    }
    return __real_ftruncate(fd, size);
}
int __wrap_ftruncate64(int fd, off64_t size)
{
    return __wrap_ftruncate(fd, size);
}
int __wrap_fsync(int fd)
{
    if (g_disk.syncsToFail > 0) {
        --g_disk.syncsToFail;
        errno = EIO;
        return -1;
    }
    return __real_fsync(fd);
}
}

// A kill can stop the program between two of its system calls at any time.
// After every write the log makes, the file holds whole entries only: each
// entry, the ones of some 20 KB too, goes to the file in one write.
TEST_F(UpdateLogFile, AKillBetweenAnyTwoWritesLeavesWholeEntriesOnly)
{
    const std::vector<std::string> batches = {"SELECT 1", procedureText(), "PRINT 'x'", procedureText() + " -- 2"};
    std::vector<std::string> afterEachWrite;
    g_disk.afterWrite = [&] { afterEachWrite.push_back(readBytes(logPath)); };
    UpdateLog log;
    log.create(logPath);
    std::vector<std::string> wholeEntries;
    std::string whole;
    for (const std::string& b : batches) {
        log.writeFailureEntry(b);
        whole += entry(b);
        wholeEntries.push_back(whole);
    }
    log.close();
    g_disk.afterWrite = nullptr;
    EXPECT_EQ(afterEachWrite.size(), batches.size()) << "one write for each entry";
    for (std::size_t i = 0; i < afterEachWrite.size() && i < wholeEntries.size(); ++i)
        EXPECT_EQ(afterEachWrite[i], wholeEntries[i]) << "after write " << i + 1;
}

// Lowers the soft file-size limit, with SIGXFSZ ignored as the program does,
// so that a write past it fails as on a full disk.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes)
    {
        m_savedHandler = std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_saved);
        rlimit lowered = m_saved;
        lowered.rlim_cur = bytes;
        EXPECT_EQ(::setrlimit(RLIMIT_FSIZE, &lowered), 0);
    }
    ~FileSizeLimit()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_saved);
        std::signal(SIGXFSZ, m_savedHandler);
    }

private:
    rlimit m_saved{};
    void (*m_savedHandler)(int) = SIG_DFL;
};

// A write that fails, in mid-entry or at the sync, is taken back: the file
// ends with the last whole entry, and the next entry, once the disk takes
// writes again, follows that directly.
TEST_F(UpdateLogFile, AFailedWriteIsTakenBackAndTheNextEntryFollowsTheLastWholeOne)
{
    const std::string first = entry("SELECT 1");
    const std::string big = procedureText();
    struct Row {
        const char* name;
        bool sizeLimitInside; // the disk fills 1000 bytes into the entry
        int syncsToFail;
        int cutsToFail;
        std::string error;
    };
    const Row rows[] = {
        {"the disk fills in mid-entry", true, 0, 0, std::strerror(EFBIG)},
        {"the disk cannot sync the entry", false, 1, 0, std::strerror(EIO)},
        {"the disk fills in mid-entry and the cut fails at first", true, 0, 1, std::strerror(EFBIG)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        UpdateLog log;
        log.create(logPath);
        log.writeFailureEntry("SELECT 1");
        {
            std::unique_ptr<FileSizeLimit> limit;
            if (row.sizeLimitInside)
                limit = std::make_unique<FileSizeLimit>(first.size() + 1000);
            g_disk.syncsToFail = row.syncsToFail;
            g_disk.cutsToFail = row.cutsToFail;
            try {
                log.writeFailureEntry(big);
                ADD_FAILURE() << "written";
            } catch (const IoError& e) {
                EXPECT_EQ(std::string(e.what()), "Cannot write the update log: " + row.error);
            }
            g_disk = {};
        }
        if (row.cutsToFail == 0) {
            EXPECT_EQ(readBytes(logPath), first) << "the failed entry is taken back";
        }
        log.writeFailureEntry("PRINT 'x'");
        EXPECT_EQ(readBytes(logPath), first + entry("PRINT 'x'"));
        log.close();
        EXPECT_EQ(readBytes(logPath), first + entry("PRINT 'x'"));
    }
}
#endif

} // namespace
} // namespace fondrest::testing
