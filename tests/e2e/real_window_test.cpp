// The built installer itself, under Xvfb, driven through its window by
// scripts/drive-installer.sh with the program's real pauses, against the
// test server. The installer reads its settings from the fixed path, so these
// tests write that file (keeping and restoring one that was there).
//
// The driver waits a generous while for each stage and fails when one does
// not come; that is the only bound on time here. How long a run takes is a
// figure for bench/process_figures.sh, not a test.
#include "designed_batches.h"
#include "file_bytes.h"
#include "settings_file_guard.h"
#include "test_server.h"
#include "xvfb.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fondrest::testing {
namespace {

namespace fs = std::filesystem;

class RealWindowTest : public ::testing::Test {
protected:
    static constexpr const char* kPassword = "e2e-Pass";

    void SetUp() override
    {
        dir = fs::temp_directory_path() / ("fondrest-e2e-" + std::to_string(getpid()) + "-"
                                           + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir);
        fs::create_directories(dir / "shots");
    }
    void TearDown() override { fs::remove_all(dir); }

    // Starts the server and the settings file that points the installer at it.
    void prepare(std::vector<std::string> serverOptions = {})
    {
        serverOptions.insert(serverOptions.begin(), {"--demo", "--login", std::string("sa:") + kPassword});
        server = std::make_unique<TestServer>(serverOptions);
        settings = std::make_unique<SettingsFileGuard>("Server Name=127.0.0.1," + std::to_string(server->port())
                                                       + "\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword="
                                                       + kPassword + "\r\n");
    }

    // Runs the driver; returns its exit status and keeps its output.
    int drive(const std::string& mode, const std::string& installer = FONDREST_INSTALLER)
    {
        const fs::path out = dir / "driver.out";
        const std::string command = "cd '" + dir.string() + "' && DISPLAY=" + xvfb.display()
            + " CLOSE_WINDOW_TOOL='" FONDREST_CLOSE_WINDOW "' bash '" FONDREST_SOURCE_DIR
              "/scripts/drive-installer.sh' '" + installer + "' '" + (dir / "shots").string() + "' " + mode
            + " >'" + out.string() + "' 2>&1";
        const int status = std::system(command.c_str());
        driverOutput = readBytes(out);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::vector<std::string> installerBatches() const
    {
        std::vector<std::string> out;
        for (const TranscriptEntry& e : server->transcript())
            out.push_back(e.text);
        return out;
    }

    fs::path dir;
    Xvfb xvfb;
    std::unique_ptr<TestServer> server;
    std::unique_ptr<SettingsFileGuard> settings;
    std::string driverOutput;
};

// The files a traced process changed, by the paths it named: those it opened
// for writing or created, made, renamed, removed, linked or changed the mode
// of, with success. Devices (/dev) are not files it writes. One trace per
// thread (strace -ff), so that no call is split across lines.
std::set<std::string> filesWritten(const std::string& trace)
{
    static const std::regex call(
        R"re(^(?:\d+\s+)?(open|openat|creat|mkdir|mkdirat|rename|renameat2?|unlink|unlinkat|rmdir|link|linkat|symlink|symlinkat|chmod|fchmodat|truncate|mknod|mknodat)\((?:AT_FDCWD, )?"([^"]*)"(.*)\)\s+=\s+(-?\d+))re");
    static const std::regex writing("O_WRONLY|O_RDWR|O_CREAT|O_TRUNC");
    std::set<std::string> paths;
    std::istringstream lines(trace);
    std::string line;
    while (std::getline(lines, line)) {
        std::smatch m;
        if (!std::regex_search(line, m, call) || m[4].str().front() == '-' || m[2].str().rfind("/dev/", 0) == 0)
            continue;
        const bool opening = m[1] == "open" || m[1] == "openat";
        if (opening && !std::regex_search(m[3].str(), writing))
            continue;
        paths.insert(m[2]);
    }
    return paths;
}

TEST_F(RealWindowTest, WholeRunWithTheRealPausesSucceedsAndWritesOnlyTheLog)
{
    prepare();
    // The installer under strace, in a session without a bus, with a
    // dbus-launch of the test's own first on the path that notes a start.
    fs::create_directories(dir / "wrap");
    fs::create_directories(dir / "stub");
    std::ofstream(dir / "stub" / "dbus-launch") << "#!/bin/sh\ntouch '" << (dir / "dbus-launch-ran").string()
                                                << "'\nexit 1\n";
    std::ofstream(dir / "wrap" / "Upgrade")
        << "#!/bin/sh\nunset DBUS_SESSION_BUS_ADDRESS\nPATH='" << (dir / "stub").string()
        << "':\"$PATH\"\nexec strace -ff -qq -e trace=%file,%process -o '" << (dir / "trace").string() << "' '"
        << FONDREST_INSTALLER << "'\n";
    for (const char* script : {"stub/dbus-launch", "wrap/Upgrade"})
        fs::permissions(dir / script, fs::perms::owner_all, fs::perm_options::add);

    ASSERT_EQ(drive("full", (dir / "wrap" / "Upgrade").string()), 0) << driverOutput;
    EXPECT_NE(driverOutput.find("installer closed with exit code 0"), std::string::npos) << driverOutput;
    EXPECT_FALSE(fs::exists(dir / "dbus-launch-ran")) << "no session bus was started";
    std::string traces;
    for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind("trace.", 0) == 0)
            traces += readBytes(e.path());
    }
    ASSERT_NE(traces.find("execve("), std::string::npos) << "the installer was traced";
    EXPECT_EQ(filesWritten(traces), std::set<std::string>{(dir / "upgrade.log").string()});

    EXPECT_EQ(readBytes(dir / "upgrade.log"), "") << "a clean run leaves an empty log";
    std::vector<std::string> expected{"SET LOCK_TIMEOUT 2000", "select * from sprRashWin where metka='ver'"};
    const std::vector<std::string> batches = designedBatches();
    expected.insert(expected.end(), batches.begin(), batches.end());
    EXPECT_EQ(installerBatches(), expected);
    for (const char* shot : {"question-1.png", "question-2.png", "window-ready.png", "question-install.png",
                             "window-running.png", "notice-result.png", "window-close-offered.png"})
        EXPECT_GT(fs::file_size(dir / "shots" / shot), 1000u) << shot;
}

// "Нет" to either backup question ends the program before it reads or
// connects anything, while the settings file and the server are there to be
// read and reached: under strace, no call names the settings file and no
// connection goes to a network address. The same trace of a start that
// answers Yes and starts the run shows both, so the trace would see them.
TEST_F(RealWindowTest, NoToABackupQuestionReadsAndConnectsNothing)
{
    prepare();
    fs::create_directories(dir / "wrap");
    std::ofstream(dir / "wrap" / "Upgrade") << "#!/bin/sh\nexec strace -ff -qq -e trace=%file,%network -o '"
                                            << (dir / "trace").string() << "' '" << FONDREST_INSTALLER << "'\n";
    fs::permissions(dir / "wrap" / "Upgrade", fs::perms::owner_all, fs::perm_options::add);
    static const std::regex networkConnect(R"re(^connect\(\d+, \{sa_family=AF_INET6?,)re", std::regex::multiline);

    struct Row {
        std::vector<std::string> driverArgs;
        const char* ended;
        bool readsAndConnects;
    };
    const Row rows[] = {
        {{"no-to-first"}, "No to the first backup question; installer exited with code 0", false},
        {{"no-to-second"}, "No to the second backup question; installer exited with code 0", false},
        {{"stop-once-logged", dir.string()}, "installer stopped", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.driverArgs.front());
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().rfind("trace.", 0) == 0)
                fs::remove(e.path());
        }
        std::string mode;
        for (const std::string& arg : row.driverArgs)
            mode += " '" + arg + "'";
        ASSERT_EQ(drive(mode, (dir / "wrap" / "Upgrade").string()), 0) << driverOutput;
        EXPECT_NE(driverOutput.find(row.ended), std::string::npos) << driverOutput;
        std::string traces;
        for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
            if (e.path().filename().string().rfind("trace.", 0) == 0)
                traces += readBytes(e.path());
        }
        ASSERT_NE(traces.find("execve("), std::string::npos) << "the installer was traced";
        EXPECT_EQ(traces.find("/c/zorak") != std::string::npos, row.readsAndConnects) << "the settings file";
        EXPECT_EQ(std::regex_search(traces, networkConnect), row.readsAndConnects) << "a network connection";
        EXPECT_EQ(installerBatches().empty(), !row.readsAndConnects);
    }
}

TEST_F(RealWindowTest, ClosingTheWindowMidRunStopsAtOnceAndReportsNothing)
{
    // The first batch is refused, so the log has an entry when the window closes.
    prepare({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP"});
    ASSERT_EQ(drive("close-mid-run"), 0) << driverOutput;
    EXPECT_NE(driverOutput.find("installer exited with code 0"), std::string::npos) << driverOutput;

    const std::size_t sent = installerBatches().size();
    std::this_thread::sleep_for(std::chrono::seconds(3));
    EXPECT_EQ(installerBatches().size(), sent) << "nothing is sent after the close";
    EXPECT_GT(sent, 4u) << "the run was under way";
    EXPECT_LT(sent, 39u) << "the run did not complete";

    const std::string entry = "\r\nERROR\r\nIF OBJECT_ID(N'dbo.aDimGbDP', 'P') IS NOT NULL\r\n"
                              "EXEC sp_executesql N'DROP PROCEDURE dbo.aDimGbDP'\r\n";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entry) << "the entry written before the close is on disk";
}

// A server that stops answering in the middle of a batch: the window shows
// the batch still executing, and closing it ends the program at once, while
// the server is still stopped.
TEST_F(RealWindowTest, ClosingTheWindowWhileTheServerIsStoppedEndsTheProgram)
{
    prepare({"--refuse-batches-containing", "DROP PROCEDURE dbo.aDimGbDP"});
    int status = -1;
    std::thread driver([&] { status = drive("close-when-stuck"); });
    // A bound that only catches a hang.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(3);
    while (installerBatches().size() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    server->suspend();
    const std::size_t received = installerBatches().size();
    driver.join();
    ASSERT_EQ(status, 0) << driverOutput;
    EXPECT_NE(driverOutput.find("installer exited with code 0"), std::string::npos) << driverOutput;
    EXPECT_GE(received, 6u);
    const std::string entry = "\r\nERROR\r\nIF OBJECT_ID(N'dbo.aDimGbDP', 'P') IS NOT NULL\r\n"
                              "EXEC sp_executesql N'DROP PROCEDURE dbo.aDimGbDP'\r\n";
    EXPECT_EQ(readBytes(dir / "upgrade.log"), entry) << "the entry written before the close is on disk";
    EXPECT_GT(fs::file_size(dir / "shots" / "window-server-stopped.png"), 1000u);
    server->resume();
}

} // namespace
} // namespace fondrest::testing
