#include "login.h"

#include "wire.h"

namespace fondrest::tds {

std::vector<std::uint8_t> preLoginReply(const std::vector<std::uint8_t>& request)
{
    ByteReader r(request);
    for (int guard = 0;; ++guard) {
        if (guard > 64)
            throw ProtocolError("too many pre-login options");
        const std::uint8_t token = r.u8();
        if (token == 0xFF)
            break;
        const std::uint16_t offset = r.u16be();
        const std::uint16_t length = r.u16be();
        if (static_cast<std::size_t>(offset) + length > request.size())
            throw ProtocolError("pre-login option outside the message");
    }

    struct Option {
        std::uint8_t token;
        std::vector<std::uint8_t> data;
    };
    const Option options[] = {
        {0x00, {16, 0, 0x03, 0xE8, 0, 0}}, // version 16.0.1000, sub-build 0
        {0x01, {0x02}},                    // encryption not supported
        {0x02, {0x00}},                    // instance: the default one
        {0x03, {}},                        // thread id
        {0x04, {0x00}},                    // no MARS
    };
    ByteWriter w;
    std::uint16_t offset = static_cast<std::uint16_t>(std::size(options) * 5 + 1);
    for (const auto& o : options) {
        w.u8(o.token);
        w.u16be(offset);
        w.u16be(static_cast<std::uint16_t>(o.data.size()));
        offset = static_cast<std::uint16_t>(offset + o.data.size());
    }
    w.u8(0xFF);
    for (const auto& o : options)
        w.bytes(o.data.data(), o.data.size());
    return std::move(w.buffer());
}

std::string decodePassword(const std::uint8_t* data, std::size_t bytes)
{
    std::vector<std::uint8_t> plain(bytes);
    for (std::size_t i = 0; i < bytes; ++i) {
        const std::uint8_t b = data[i] ^ 0xA5;
        plain[i] = static_cast<std::uint8_t>((b << 4) | (b >> 4));
    }
    return utf16leToUtf8(plain.data(), plain.size());
}

Login7 decodeLogin7(const std::vector<std::uint8_t>& data)
{
    ByteReader r(data);
    const std::uint32_t length = r.u32le();
    if (length > data.size() || length < 94)
        throw ProtocolError("bad LOGIN7 length");
    Login7 l;
    l.tdsVersion = r.u32le();
    l.packetSize = r.u32le();
    r.skip(4 + 4 + 4);     // client version, pid, connection id
    r.skip(4);             // option flags and type flags
    r.skip(4 + 4);         // time zone, LCID
    auto field = [&](bool password = false) {
        const std::uint16_t offset = r.u16le();
        const std::uint16_t chars = r.u16le();
        const std::size_t bytes = static_cast<std::size_t>(chars) * 2;
        if (offset + bytes > length)
            throw ProtocolError("LOGIN7 field outside the message");
        const std::uint8_t* p = data.data() + offset;
        return password ? decodePassword(p, bytes) : utf16leToUtf8(p, bytes);
    };
    l.hostName = field();
    l.userName = field();
    l.password = field(true);
    l.appName = field();
    l.serverName = field();
    r.skip(4); // extension
    field();   // client library name
    l.language = field();
    l.database = field();
    return l;
}

} // namespace fondrest::tds
