#include "server_name.h"

#include "error.h"

namespace fondrest::db {

namespace {

bool isLocalName(std::u16string_view host)
{
    if (host.empty() || host == u".")
        return true;
    static constexpr std::u16string_view local = u"(local)";
    if (host.size() != local.size())
        return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        char16_t c = host[i];
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
        if (c != local[i])
            return false;
    }
    return true;
}

int parsePort(std::u16string_view digits)
{
    if (digits.empty() || digits.size() > 5)
        throw Error("invalid server name: the port must be a number from 1 to 65535");
    int port = 0;
    for (char16_t c : digits) {
        if (c < u'0' || c > u'9')
            throw Error("invalid server name: the port must be a number from 1 to 65535");
        port = port * 10 + (c - u'0');
    }
    if (port < 1 || port > 65535)
        throw Error("invalid server name: the port must be a number from 1 to 65535");
    return port;
}

} // namespace

ServerAddress parseServerName(std::u16string_view name)
{
    ServerAddress address;
    std::u16string_view rest = name;
    // The TCP protocol prefix that SQL Server tools accept ("tcp:host,1433").
    if (rest.size() >= 4 && (rest[0] == u't' || rest[0] == u'T') && (rest[1] == u'c' || rest[1] == u'C')
        && (rest[2] == u'p' || rest[2] == u'P') && rest[3] == u':')
        rest.remove_prefix(4);

    if (const auto comma = rest.rfind(u','); comma != std::u16string_view::npos) {
        address.port = parsePort(rest.substr(comma + 1));
        rest = rest.substr(0, comma);
    }
    if (const auto slash = rest.find(u'\\'); slash != std::u16string_view::npos) {
        address.instance = std::u16string(rest.substr(slash + 1));
        rest = rest.substr(0, slash);
        if (address.instance.empty() || address.instance.find(u'\\') != std::u16string::npos)
            throw Error("invalid server name: the instance name is missing or malformed");
        if (rest.empty())
            throw Error("invalid server name: the host in front of the instance is missing");
    }
    if (isLocalName(rest)) {
        address.host = u"127.0.0.1";
    } else {
        address.host = std::u16string(rest);
    }
    if (address.port == 0 && address.instance.empty())
        address.port = kDefaultPort;
    return address;
}

} // namespace fondrest::db
