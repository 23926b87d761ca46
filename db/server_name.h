#pragma once

#include <string>
#include <string_view>

namespace fondrest::db {

// Where a server name, as an administrator writes it, points.
struct ServerAddress {
    std::u16string host;     // name or address, never empty
    int port = 0;            // 0: not given (an instance, or the default 1433)
    std::u16string instance; // named instance, empty for the default one

    bool operator==(const ServerAddress&) const = default;
};

constexpr int kDefaultPort = 1433;

// Parses ".", "(local)" and the empty name (the default instance on this
// computer: 127.0.0.1, port 1433), "host", "host,port", "host\instance" and
// "host\instance,port" (the port wins over the instance lookup). A host part
// "." or "(local)" also means 127.0.0.1; a leading "tcp:" is dropped. Without a port and an instance the
// port is 1433. Throws db::Error for a name that cannot be a server: an empty
// host or instance, a port that is not a number from 1 to 65535.
ServerAddress parseServerName(std::u16string_view name);

} // namespace fondrest::db
