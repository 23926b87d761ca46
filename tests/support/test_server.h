// Starts the TDS test server (fondrest-testserver) as a child process on a
// free loopback port for one test, and reads back its transcript.
//
// A Windows test program under Wine cannot start and stop a Linux process
// itself: there, the server is started by the Linux program the test runs
// under, fondrest-test-launcher (test_launcher.cpp), at the test's request,
// and ends when the test lets it go (launched_windows.cpp).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fondrest::testing {

struct TranscriptEntry {
    int connection = 0;  // numbered from 1 in the order of accepting
    std::string text;    // the batch exactly as received, UTF-8
    std::string kind;    // "batch", or "rpc" for sp_executesql statements
};

class TestServer {
public:
    // Starts the server with these options (as on its command line). The
    // helper adds, unless given, --port 0 and --transcript into a private
    // temporary directory. Throws std::runtime_error when the server does
    // not report its port within a minute. inChild, when given, runs in
    // the child process just before the server starts (limits, user; not on
    // Windows).
    explicit TestServer(std::vector<std::string> options = {}, const std::function<void()>& inChild = {});
    // Stops the server: SIGTERM, then SIGKILL after two seconds.
    ~TestServer();
    TestServer(const TestServer&) = delete;
    TestServer& operator=(const TestServer&) = delete;

    int port() const { return m_port; }
    // On Windows: the process and the directory on the Linux side.
    pid_t pid() const { return m_pid; }
    // A directory of the test's own, removed with the server.
    const std::string& tempDir() const { return m_tempDir; }
    // Every batch received so far, in order.
    std::vector<TranscriptEntry> transcript() const;

    // Stops the server process (SIGSTOP) and lets it go on (SIGCONT): a
    // server that stops answering in the middle of whatever it was doing.
    void suspend();
    void resume();
    void stop();
    // Not on Windows, where the launcher knows the server's program.
    static std::string binaryPath();

private:
    pid_t m_pid = -1;
    int m_port = 0;
    std::string m_tempDir;
    std::string m_transcript;
    std::shared_ptr<void> m_launched; // Windows: the launcher's session that holds the server
};

// A port of 127.0.0.1 on which nothing listens: one just released.
int unusedLoopbackPort();

// Parses the transcript format: "#KIND conn=N len=L\n" + L bytes + "\n".
// Throws std::runtime_error on a malformed file.
std::vector<TranscriptEntry> parseTranscript(const std::string& content);

} // namespace fondrest::testing
