// fondrest-test-launcher PROGRAM [ARGUMENT...]
//
// Runs PROGRAM (a Windows test program under Wine) and starts for it, on
// request, the test servers, certificates and recording relays it needs
// (launcher_protocol.h). Each request is served by a process of its own that
// holds the object until the program lets the connection go, or exits, or
// the launcher ends; the servers it starts die with it. The launcher exits
// with PROGRAM's status once PROGRAM and every request have ended.
#include "launcher_protocol.h"
#include "recording_relay.h"
#include "test_certificate.h"
#include "test_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

extern char** environ;

namespace fondrest::testing::launcher {
namespace {

// One connection, read line by line and written whole.
class Link {
public:
    explicit Link(int fd) : m_fd(fd) {}

    // A line without its end; nothing when the peer has gone.
    bool readLine(std::string& line)
    {
        line.clear();
        for (;;) {
            if (m_at == m_buffer.size()) {
                char chunk[4096];
                const ssize_t got = ::recv(m_fd, chunk, sizeof chunk, 0);
                if (got <= 0)
                    return false;
                m_buffer.assign(chunk, static_cast<std::size_t>(got));
                m_at = 0;
            }
            const char c = m_buffer[m_at++];
            if (c == '\n')
                return true;
            line += c;
        }
    }

    void send(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t sent = ::send(m_fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (sent <= 0)
                throw std::runtime_error("the test program has gone");
            at += static_cast<std::size_t>(sent);
        }
    }

    void sendValues(const std::vector<std::string>& values)
    {
        std::string answer = "ok\n";
        for (const auto& v : values)
            answer += v + "\n";
        send(answer);
    }

    static std::string blob(const std::string& bytes) { return std::to_string(bytes.size()) + "\n" + bytes; }

private:
    int m_fd;
    std::string m_buffer;
    std::size_t m_at = 0;
};

// Whatever the server or the session does, the server dies with the
// session's process.
void dieWithParent()
{
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
}

std::string transcriptText(const TestServer& server)
{
    std::string text;
    for (const TranscriptEntry& e : server.transcript())
        text += "#" + e.kind + " conn=" + std::to_string(e.connection) + " len=" + std::to_string(e.text.size())
            + "\n" + e.text + "\n";
    return text;
}

void serveServer(Link& link, const std::vector<std::string>& options)
{
    TestServer server(options, dieWithParent);
    link.sendValues({std::to_string(server.port()), std::to_string(server.pid()), server.tempDir()});
    std::string command;
    while (link.readLine(command)) {
        if (command == "transcript") {
            link.send(Link::blob(transcriptText(server)));
            continue;
        }
        if (command == "suspend")
            server.suspend();
        else if (command == "resume")
            server.resume();
        else if (command == "stop")
            server.stop();
        else
            throw std::runtime_error("unknown command: " + command);
        link.send("ok\n");
    }
}

void serveCertificate(Link& link)
{
    const TestCertificate certificate;
    link.sendValues(certificate.serverOptions());
    std::string command;
    while (link.readLine(command))
        throw std::runtime_error("unknown command: " + command);
}

void serveRelay(Link& link, const std::vector<std::string>& arguments)
{
    if (arguments.size() != 1)
        throw std::runtime_error("relay: one argument, the server's port");
    RecordingRelay relay(std::stoi(arguments[0]));
    link.sendValues({std::to_string(relay.port())});
    std::string command;
    while (link.readLine(command)) {
        if (command != "connections")
            throw std::runtime_error("unknown command: " + command);
        const std::vector<RelayedConnection> connections = relay.connections();
        std::string answer = std::to_string(connections.size()) + "\n";
        for (const RelayedConnection& c : connections)
            answer += Link::blob({c.fromClient.begin(), c.fromClient.end()})
                + Link::blob({c.fromServer.begin(), c.fromServer.end()});
        link.send(answer);
    }
}

// The session of one connection: its request, then its commands until the
// test program lets it go.
void serve(int fd)
{
    Link link(fd);
    try {
        std::string kind, count;
        if (!link.readLine(kind) || !link.readLine(count))
            return;
        std::vector<std::string> arguments(std::min<unsigned long>(std::stoul(count), 1000));
        for (auto& a : arguments) {
            if (!link.readLine(a))
                return;
        }
        if (kind == "server")
            serveServer(link, arguments);
        else if (kind == "certificate")
            serveCertificate(link);
        else if (kind == "relay")
            serveRelay(link, arguments);
        else
            throw std::runtime_error("unknown request: " + kind);
    } catch (const std::exception& e) {
        std::string why = e.what();
        for (char& c : why)
            c = c == '\n' ? ' ' : c;
        try {
            link.send("error\n" + why + "\n");
        } catch (const std::exception&) {
        }
    }
}

int listenOnLoopback()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0
        || ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    ::setenv(kPortVariable, std::to_string(ntohs(addr.sin_port)).c_str(), 1);
    return fd;
}

int exitStatus(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

int run(char** program)
{
    const int listener = listenOnLoopback();
    pid_t child = -1;
    if (const int error = ::posix_spawnp(&child, program[0], nullptr, nullptr, program, environ); error != 0) {
        std::fprintf(stderr, "fondrest-test-launcher: cannot start %s\n", program[0]);
        return 127;
    }
    const pid_t launcher = ::getpid();
    std::vector<pid_t> sessions;
    int status = 0;
    for (bool ended = false; !ended;) {
        // The wait for the program is a poll: an interval, not a bound.
        pollfd p{listener, POLLIN, 0};
        if (::poll(&p, 1, 200) > 0) {
            const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd >= 0) {
                const pid_t session = ::fork();
                if (session == 0) {
                    ::close(listener);
                    dieWithParent();
                    if (::getppid() == launcher)
                        serve(fd);
                    ::_exit(0);
                }
                ::close(fd);
                if (session > 0)
                    sessions.push_back(session);
            }
        }
        int done = 0;
        for (pid_t pid; (pid = ::waitpid(-1, &done, WNOHANG)) > 0;) {
            if (pid == child) {
                status = done;
                ended = true;
            }
            std::erase(sessions, pid);
        }
    }
    ::close(listener);
    // The program has ended, and with it its connections: each session sees
    // its own end and stops what it holds. One that has not within a minute
    // is ended, and its server with it.
    for (int tick = 0; tick < 600 && !sessions.empty(); ++tick) {
        for (pid_t pid; (pid = ::waitpid(-1, nullptr, WNOHANG)) > 0;)
            std::erase(sessions, pid);
        ::usleep(100'000);
    }
    for (const pid_t session : sessions) {
        ::kill(session, SIGKILL);
        ::waitpid(session, nullptr, 0);
    }
    return exitStatus(status);
}

} // namespace
} // namespace fondrest::testing::launcher

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: fondrest-test-launcher PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    try {
        return fondrest::testing::launcher::run(argv + 1);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fondrest-test-launcher: %s\n", e.what());
        return 1;
    }
}
