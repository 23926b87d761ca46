#include "recording_relay.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fondrest::testing {

namespace {

sockaddr_in loopback(int port)
{
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    return addr;
}

bool sendAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t sent = ::send(fd, p, n, MSG_NOSIGNAL);
        if (sent <= 0)
            return false;
        p += sent;
        n -= static_cast<std::size_t>(sent);
    }
    return true;
}

} // namespace

RecordingRelay::RecordingRelay(int serverPort) : m_serverPort(serverPort)
{
    if (::pipe2(m_stop, O_CLOEXEC) != 0)
        throw std::runtime_error("relay: pipe failed");
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr = loopback(0);
    socklen_t length = sizeof addr;
    if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0
        || ::listen(m_listener, 16) != 0
        || ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&addr), &length) != 0) {
        ::close(m_listener);
        ::close(m_stop[0]);
        ::close(m_stop[1]);
        throw std::runtime_error("relay: cannot listen");
    }
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { acceptLoop(); });
}

RecordingRelay::~RecordingRelay()
{
    const char stop = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_stop[1], &stop, 1);
    m_acceptor.join();
    for (auto& forwarder : m_forwarders)
        forwarder.join();
    ::close(m_listener);
    ::close(m_stop[0]);
    ::close(m_stop[1]);
}

std::vector<RelayedConnection> RecordingRelay::connections() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_connections;
}

void RecordingRelay::acceptLoop()
{
    for (;;) {
        pollfd fds[2] = {{m_stop[0], POLLIN, 0}, {m_listener, POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0 || fds[0].revents != 0)
            return;
        const int client = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0)
            continue;
        const int server = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const sockaddr_in addr = loopback(m_serverPort);
        if (server < 0 || ::connect(server, reinterpret_cast<const sockaddr*>(&addr), sizeof addr) != 0) {
            ::close(server);
            ::close(client);
            continue;
        }
        std::lock_guard<std::mutex> lock(m_mutex);
        m_connections.emplace_back();
        const std::size_t index = m_connections.size() - 1;
        m_forwarders.emplace_back([this, client, server, index] { forward(client, server, index); });
    }
}

// Copies bytes both ways until both sides have finished sending, or the
// relay stops; a side that finishes has its end passed on to the other.
void RecordingRelay::forward(int client, int server, std::size_t index)
{
    struct Direction {
        int from;
        int to;
        std::vector<std::uint8_t> RelayedConnection::*record;
        bool open = true;
    };
    Direction directions[2] = {{client, server, &RelayedConnection::fromClient},
                               {server, client, &RelayedConnection::fromServer}};
    while (directions[0].open || directions[1].open) {
        pollfd fds[3] = {{m_stop[0], POLLIN, 0},
                         {client, static_cast<short>(directions[0].open ? POLLIN : 0), 0},
                         {server, static_cast<short>(directions[1].open ? POLLIN : 0), 0}};
        if (::poll(fds, 3, -1) < 0 || fds[0].revents != 0)
            break;
        for (int d = 0; d < 2; ++d) {
            Direction& dir = directions[d];
            if (!dir.open || fds[d + 1].revents == 0)
                continue;
            std::uint8_t buffer[16384];
            const ssize_t got = ::recv(dir.from, buffer, sizeof buffer, 0);
            if (got <= 0) {
                dir.open = false;
                ::shutdown(dir.to, SHUT_WR);
                continue;
            }
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                auto& record = m_connections[index].*dir.record;
                record.insert(record.end(), buffer, buffer + got);
            }
            if (!sendAll(dir.to, buffer, static_cast<std::size_t>(got))) {
                dir.open = false;
                ::shutdown(dir.from, SHUT_RD);
            }
        }
    }
    ::close(client);
    ::close(server);
}

} // namespace fondrest::testing
