// A TCP relay on the loopback interface that forwards every connection made
// to it to a server port and keeps every byte that passes, in both
// directions: what an eavesdropper on the network would see. On Windows it
// runs on the Linux side, in the launcher that starts the test servers
// (test_server.h), and hands over what it kept when asked.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace fondrest::testing {

struct RelayedConnection {
    std::vector<std::uint8_t> fromClient;
    std::vector<std::uint8_t> fromServer;
};

class RecordingRelay {
public:
    // Listens on a free port of 127.0.0.1 and forwards to serverPort there.
    // Throws std::runtime_error when it cannot listen.
    explicit RecordingRelay(int serverPort);
    // Ends every forwarded connection.
    ~RecordingRelay();
    RecordingRelay(const RecordingRelay&) = delete;
    RecordingRelay& operator=(const RecordingRelay&) = delete;

    int port() const { return m_port; }
    // The connections so far, in the order accepted, with what has passed.
    std::vector<RelayedConnection> connections() const;

private:
    void acceptLoop();
    void forward(int client, int server, std::size_t index);

    int m_serverPort;
    int m_listener = -1;
    int m_port = 0;
    int m_stop[2] = {-1, -1}; // a pipe, written once to end every thread
    mutable std::mutex m_mutex;
    std::vector<RelayedConnection> m_connections;
    std::vector<std::thread> m_forwarders;
    std::thread m_acceptor;
    std::shared_ptr<void> m_launched; // Windows: the launcher's session that holds the relay
};

// The forms of text that occur in the bytes, by name: its UTF-16LE form
// ("UTF-16LE": SQL batches, LOGIN7 names), that form as LOGIN7 obfuscates a
// password ("LOGIN7 password": nibbles swapped, then XOR 0xA5),
// "Windows-1251" and "UTF-8".
std::vector<std::string> formsIn(const std::vector<std::uint8_t>& bytes, const std::u16string& text);

} // namespace fondrest::testing
