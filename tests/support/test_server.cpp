#include "test_server.h"

#include <cerrno>
#include <fcntl.h>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <poll.h>
#include <sstream>
#include <stdexcept>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#ifndef FONDREST_TESTSERVER_BINARY
#error "FONDREST_TESTSERVER_BINARY must name the built fondrest-testserver"
#endif

namespace fondrest::testing {

std::string TestServer::binaryPath() { return FONDREST_TESTSERVER_BINARY; }

TestServer::TestServer(std::vector<std::string> options, const std::function<void()>& inChild)
{
    char tmpl[] = "/tmp/fondrest-ts-XXXXXX";
    if (!::mkdtemp(tmpl))
        throw std::runtime_error("mkdtemp failed");
    m_tempDir = tmpl;
    bool hasTranscript = false;
    bool hasPort = false;
    for (std::size_t i = 0; i + 1 < options.size(); ++i) {
        if (options[i] == "--transcript") {
            hasTranscript = true;
            m_transcript = options[i + 1];
        }
        hasPort = hasPort || options[i] == "--port";
    }
    if (!hasTranscript) {
        m_transcript = m_tempDir + "/transcript.txt";
        options.push_back("--transcript");
        options.push_back(m_transcript);
    }
    if (!hasPort) {
        options.push_back("--port");
        options.push_back("0");
    }

    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("pipe failed");
    const std::string binary = binaryPath();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(binary.c_str()));
    for (auto& o : options)
        argv.push_back(o.data());
    argv.push_back(nullptr);

    m_pid = ::fork();
    if (m_pid < 0)
        throw std::runtime_error("fork failed");
    if (m_pid == 0) {
        ::dup2(out[1], STDOUT_FILENO);
        // Sockets of the test's own clients must not live on in the server.
        ::close_range(3, ~0U, 0);
        if (inChild)
            inChild();
        ::execv(binary.c_str(), argv.data());
        std::perror("execv fondrest-testserver");
        ::_exit(127);
    }
    ::close(out[1]);

    std::string line;
    // Only a hang guard: a sanitized server on a loaded machine may take seconds to start.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (line.find('\n') == std::string::npos) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now()).count();
        if (left <= 0)
            break;
        pollfd p{out[0], POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(left)) <= 0)
            continue;
        char buf[256];
        const ssize_t n = ::read(out[0], buf, sizeof buf);
        if (n <= 0)
            break;
        line.append(buf, static_cast<std::size_t>(n));
    }
    ::close(out[0]);
    const std::string prefix = "listening on 127.0.0.1:";
    if (line.rfind(prefix, 0) != 0) {
        stop();
        throw std::runtime_error("test server did not start: '" + line + "'");
    }
    m_port = std::atoi(line.c_str() + prefix.size());
}

TestServer::~TestServer()
{
    stop();
    std::error_code ec;
    std::filesystem::remove_all(m_tempDir, ec);
}

void TestServer::suspend()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGSTOP);
}

void TestServer::resume()
{
    if (m_pid > 0)
        ::kill(m_pid, SIGCONT);
}

void TestServer::stop()
{
    if (m_pid <= 0)
        return;
    ::kill(m_pid, SIGCONT);
    ::kill(m_pid, SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    int status = 0;
    while (::waitpid(m_pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    m_pid = -1;
}

int unusedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    if (fd >= 0)
        ::close(fd);
    if (!bound)
        throw std::runtime_error("cannot bind a loopback port");
    return ntohs(addr.sin_port);
}

std::vector<TranscriptEntry> TestServer::transcript() const
{
    std::ifstream in(m_transcript, std::ios::binary);
    if (!in)
        return {};
    std::ostringstream ss;
    ss << in.rdbuf();
    return parseTranscript(ss.str());
}

} // namespace fondrest::testing
