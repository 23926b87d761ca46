// PRELOGIN and LOGIN7: decoding what the client sends and building the
// pre-login answer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fondrest::tds {

struct Login7 {
    std::uint32_t tdsVersion = 0;
    std::uint32_t packetSize = 4096;
    std::string hostName;
    std::string userName;
    std::string password;
    std::string appName;
    std::string serverName;
    std::string language;
    std::string database;
};

// Checks the option table of a PRELOGIN request and answers it: version,
// encryption "not supported" (the login then goes in the clear), no
// instance, no MARS. Throws ProtocolError on a malformed request.
std::vector<std::uint8_t> preLoginReply(const std::vector<std::uint8_t>& request);

// Throws ProtocolError when an offset or length points outside the message.
Login7 decodeLogin7(const std::vector<std::uint8_t>& data);

// Undoes the password scrambling: XOR 0xA5, then swap the nibbles.
std::string decodePassword(const std::uint8_t* data, std::size_t bytes);

} // namespace fondrest::tds
