// The test server, its certificate and the recording relay for a Windows
// test program under Wine: each is held on the Linux side by the launcher
// the program runs under (launcher_protocol.h), over a connection of its
// own, and goes when its object here goes.
#include "launcher_protocol.h"
#include "recording_relay.h"
#include "test_certificate.h"
#include "test_server.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace fondrest::testing {

namespace {

void startWinsock()
{
    static std::once_flag once;
    std::call_once(once, [] {
        WSADATA data;
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            throw std::runtime_error("Winsock cannot be started");
    });
}

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<u_short>(port));
    return addr;
}

// One connection to the launcher: a request, then commands, each with its
// answer.
class Session {
public:
    Session(const std::string& kind, const std::vector<std::string>& arguments)
    {
        const char* port = std::getenv(launcher::kPortVariable);
        if (!port || !*port)
            throw std::runtime_error(std::string(launcher::kPortVariable)
                                     + " is not set: run the test under fondrest-test-launcher");
        startWinsock();
        m_socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
        const sockaddr_in addr = loopback(std::atoi(port));
        if (m_socket == INVALID_SOCKET
            || ::connect(m_socket, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0)
            throw std::runtime_error("cannot reach the test launcher at port " + std::string(port));
        std::string request = kind + "\n" + std::to_string(arguments.size()) + "\n";
        for (const auto& a : arguments) {
            if (a.find('\n') != std::string::npos)
                throw std::runtime_error("a line end cannot be passed to the test launcher");
            request += a + "\n";
        }
        send(request);
        if (line() != "ok")
            throw std::runtime_error("test launcher: " + kind + ": " + line());
    }
    ~Session() { ::closesocket(m_socket); }
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    void send(const std::string& bytes)
    {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const int sent = ::send(m_socket, bytes.data() + at, static_cast<int>(bytes.size() - at), 0);
            if (sent <= 0)
                throw std::runtime_error("the test launcher has gone");
            at += static_cast<std::size_t>(sent);
        }
    }

    std::string line()
    {
        std::string text;
        for (char c = next(); c != '\n'; c = next())
            text += c;
        return text;
    }

    std::string blob()
    {
        const std::size_t size = std::stoul(line());
        std::string bytes;
        bytes.reserve(size);
        while (bytes.size() < size)
            bytes += next();
        return bytes;
    }

    // Sends a command and expects "ok".
    void command(const std::string& name)
    {
        send(name + "\n");
        if (line() != "ok")
            throw std::runtime_error("test launcher: " + name + " failed");
    }

private:
    char next()
    {
        if (m_at == m_buffer.size()) {
            char chunk[16384];
            const int got = ::recv(m_socket, chunk, sizeof chunk, 0);
            if (got <= 0)
                throw std::runtime_error("the test launcher has gone");
            m_buffer.assign(chunk, static_cast<std::size_t>(got));
            m_at = 0;
        }
        return m_buffer[m_at++];
    }

    SOCKET m_socket = INVALID_SOCKET;
    std::string m_buffer;
    std::size_t m_at = 0;
};

Session& sessionOf(const std::shared_ptr<void>& launched)
{
    return *static_cast<Session*>(launched.get());
}

} // namespace

TestServer::TestServer(std::vector<std::string> options, const std::function<void()>& inChild)
{
    if (inChild)
        throw std::logic_error("a server the launcher starts runs nothing of the test's own");
    auto session = std::make_shared<Session>("server", options);
    m_port = std::stoi(session->line());
    m_pid = std::stoi(session->line());
    m_tempDir = session->line();
    m_launched = std::move(session);
}

TestServer::~TestServer() = default;

std::vector<TranscriptEntry> TestServer::transcript() const
{
    Session& session = sessionOf(m_launched);
    session.send("transcript\n");
    return parseTranscript(session.blob());
}

void TestServer::suspend() { sessionOf(m_launched).command("suspend"); }
void TestServer::resume() { sessionOf(m_launched).command("resume"); }
void TestServer::stop() { sessionOf(m_launched).command("stop"); }

int unusedLoopbackPort()
{
    startWinsock();
    const SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in addr = loopback(0);
    int length = sizeof addr;
    const bool bound = s != INVALID_SOCKET && ::bind(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0
        && ::getsockname(s, reinterpret_cast<sockaddr*>(&addr), &length) == 0;
    if (s != INVALID_SOCKET)
        ::closesocket(s);
    if (!bound)
        throw std::runtime_error("cannot bind a loopback port");
    return ntohs(addr.sin_port);
}

TestCertificate::TestCertificate()
{
    auto session = std::make_shared<Session>("certificate", std::vector<std::string>{});
    // "--tls-cert FILE --tls-key FILE", the files on the Linux side.
    std::vector<std::string> options(4);
    for (auto& option : options)
        option = session->line();
    m_certFile = options[1];
    m_keyFile = options[3];
    m_launched = std::move(session);
}

TestCertificate::~TestCertificate() = default;

RecordingRelay::RecordingRelay(int serverPort) : m_serverPort(serverPort)
{
    auto session = std::make_shared<Session>("relay", std::vector<std::string>{std::to_string(serverPort)});
    m_port = std::stoi(session->line());
    m_launched = std::move(session);
}

RecordingRelay::~RecordingRelay() = default;

std::vector<RelayedConnection> RecordingRelay::connections() const
{
    Session& session = sessionOf(m_launched);
    session.send("connections\n");
    std::vector<RelayedConnection> connections(std::stoul(session.line()));
    for (RelayedConnection& c : connections) {
        const std::string fromClient = session.blob();
        const std::string fromServer = session.blob();
        c.fromClient.assign(fromClient.begin(), fromClient.end());
        c.fromServer.assign(fromServer.begin(), fromServer.end());
    }
    return connections;
}

} // namespace fondrest::testing
