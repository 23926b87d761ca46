#include "wire.h"

#include <cerrno>
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

namespace fondrest::tds {

void ByteReader::need(std::size_t n) const
{
    if (n > m_size - m_pos)
        throw ProtocolError("message too short");
}

std::uint8_t ByteReader::u8()
{
    need(1);
    return m_data[m_pos++];
}

std::uint16_t ByteReader::u16le()
{
    need(2);
    const auto v = static_cast<std::uint16_t>(m_data[m_pos] | (m_data[m_pos + 1] << 8));
    m_pos += 2;
    return v;
}

std::uint16_t ByteReader::u16be()
{
    need(2);
    const auto v = static_cast<std::uint16_t>((m_data[m_pos] << 8) | m_data[m_pos + 1]);
    m_pos += 2;
    return v;
}

std::uint32_t ByteReader::u32le()
{
    need(4);
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = (v << 8) | m_data[m_pos + i];
    m_pos += 4;
    return v;
}

std::uint64_t ByteReader::u64le()
{
    const std::uint64_t lo = u32le();
    const std::uint64_t hi = u32le();
    return lo | (hi << 32);
}

const std::uint8_t* ByteReader::bytes(std::size_t n)
{
    need(n);
    const auto* p = m_data + m_pos;
    m_pos += n;
    return p;
}

std::string ByteReader::utf16(std::size_t chars)
{
    if (chars > (m_size - m_pos) / 2)
        throw ProtocolError("text runs past the message");
    const auto* p = bytes(chars * 2);
    return utf16leToUtf8(p, chars * 2);
}

void ByteReader::seek(std::size_t pos)
{
    if (pos > m_size)
        throw ProtocolError("offset past the message");
    m_pos = pos;
}

void ByteWriter::u16le(std::uint16_t v)
{
    m_buf.push_back(static_cast<std::uint8_t>(v));
    m_buf.push_back(static_cast<std::uint8_t>(v >> 8));
}

void ByteWriter::u16be(std::uint16_t v)
{
    m_buf.push_back(static_cast<std::uint8_t>(v >> 8));
    m_buf.push_back(static_cast<std::uint8_t>(v));
}

void ByteWriter::u32le(std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        m_buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::u32be(std::uint32_t v)
{
    for (int i = 3; i >= 0; --i)
        m_buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::u64le(std::uint64_t v)
{
    for (int i = 0; i < 8; ++i)
        m_buf.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::bytes(const void* p, std::size_t n)
{
    const auto* b = static_cast<const std::uint8_t*>(p);
    m_buf.insert(m_buf.end(), b, b + n);
}

std::size_t ByteWriter::utf16(std::string_view utf8)
{
    const auto u = utf8ToUtf16(utf8);
    for (char16_t c : u)
        u16le(static_cast<std::uint16_t>(c));
    return u.size();
}

void ByteWriter::patchU16le(std::size_t at, std::uint16_t v)
{
    m_buf.at(at) = static_cast<std::uint8_t>(v);
    m_buf.at(at + 1) = static_cast<std::uint8_t>(v >> 8);
}

static void appendUtf8(std::string& out, std::uint32_t cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string utf16leToUtf8(const std::uint8_t* data, std::size_t bytes)
{
    std::string out;
    out.reserve(bytes / 2);
    const std::size_t n = bytes / 2;
    for (std::size_t i = 0; i < n; ++i) {
        std::uint32_t c = data[2 * i] | (data[2 * i + 1] << 8);
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < n) {
            const std::uint32_t d = data[2 * i + 2] | (data[2 * i + 3] << 8);
            if (d >= 0xDC00 && d < 0xE000) {
                c = 0x10000 + ((c - 0xD800) << 10) + (d - 0xDC00);
                ++i;
            } else {
                c = 0xFFFD;
            }
        } else if (c >= 0xD800 && c < 0xE000) {
            c = 0xFFFD;
        }
        appendUtf8(out, c);
    }
    return out;
}

std::u16string utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::uint32_t cp = 0xFFFD;
        std::size_t len = 1;
        if (b < 0x80) {
            cp = b;
        } else if ((b & 0xE0) == 0xC0) {
            len = 2;
        } else if ((b & 0xF0) == 0xE0) {
            len = 3;
        } else if ((b & 0xF8) == 0xF0) {
            len = 4;
        }
        if (len > 1) {
            if (i + len > s.size()) {
                len = 1;
            } else {
                cp = b & (0x7F >> len);
                for (std::size_t k = 1; k < len; ++k) {
                    const auto c = static_cast<unsigned char>(s[i + k]);
                    if ((c & 0xC0) != 0x80) {
                        cp = 0xFFFD;
                        len = 1;
                        break;
                    }
                    cp = (cp << 6) | (c & 0x3F);
                }
            }
        }
        i += len;
        if (cp >= 0x10000 && cp <= 0x10FFFF) {
            cp -= 0x10000;
            out += static_cast<char16_t>(0xD800 + (cp >> 10));
            out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
        } else {
            out += static_cast<char16_t>(cp > 0xFFFF ? 0xFFFD : cp);
        }
    }
    return out;
}

std::size_t utf16Length(std::string_view utf8)
{
    return utf8ToUtf16(utf8).size();
}

static bool readExact(int fd, std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = ::recv(fd, p, n, 0);
        if (r == 0)
            return false;
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

ReadStatus readMessage(int fd, Message& out)
{
    out.data.clear();
    for (bool first = true;; first = false) {
        std::uint8_t header[8];
        if (!readExact(fd, header, sizeof header))
            return ReadStatus::Closed;
        const std::uint8_t type = header[0];
        const std::uint8_t status = header[1];
        const std::size_t length = (static_cast<std::size_t>(header[2]) << 8) | header[3];
        if (length < 8)
            return ReadStatus::Malformed;
        if (first)
            out.type = type;
        else if (type != out.type)
            return ReadStatus::Malformed;
        const std::size_t body = length - 8;
        if (out.data.size() + body > kMaxMessageSize)
            return ReadStatus::Malformed;
        const std::size_t at = out.data.size();
        out.data.resize(at + body);
        if (body > 0 && !readExact(fd, out.data.data() + at, body))
            return ReadStatus::Closed;
        if (status & 0x01)
            return ReadStatus::Ok;
    }
}

static bool writeAll(int fd, const std::uint8_t* p, std::size_t n)
{
    while (n > 0) {
        const ssize_t r = ::send(fd, p, n, MSG_NOSIGNAL);
        if (r < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        p += r;
        n -= static_cast<std::size_t>(r);
    }
    return true;
}

bool writeMessage(int fd, std::uint8_t type, const std::vector<std::uint8_t>& payload, std::size_t packetSize)
{
    if (packetSize < 512)
        packetSize = 512;
    const std::size_t chunk = packetSize - 8;
    std::size_t off = 0;
    std::uint8_t packetId = 1;
    std::vector<std::uint8_t> packet;
    do {
        const std::size_t n = std::min(chunk, payload.size() - off);
        const bool last = off + n == payload.size();
        packet.assign(8, 0);
        packet[0] = type;
        packet[1] = last ? 0x01 : 0x00;
        packet[2] = static_cast<std::uint8_t>((n + 8) >> 8);
        packet[3] = static_cast<std::uint8_t>(n + 8);
        packet[6] = packetId++;
        packet.insert(packet.end(), payload.begin() + static_cast<std::ptrdiff_t>(off),
                      payload.begin() + static_cast<std::ptrdiff_t>(off + n));
        if (!writeAll(fd, packet.data(), packet.size()))
            return false;
        off += n;
    } while (off < payload.size());
    return true;
}

} // namespace fondrest::tds
