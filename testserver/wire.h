// Packet framing of the tabular data stream and bounds-checked byte access.
// Every length taken from the wire passes through ByteReader, which throws
// ProtocolError instead of reading past the end of a message.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::tds {

enum PacketType : std::uint8_t {
    kSqlBatch = 0x01,
    kRpc = 0x03,
    kReply = 0x04,
    kAttention = 0x06,
    kLogin7 = 0x10,
    kPreLogin = 0x12,
};

struct ProtocolError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

class ByteReader {
public:
    ByteReader(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    explicit ByteReader(const std::vector<std::uint8_t>& v) : ByteReader(v.data(), v.size()) {}

    std::uint8_t u8();
    std::uint16_t u16le();
    std::uint16_t u16be();
    std::uint32_t u32le();
    std::uint64_t u64le();
    const std::uint8_t* bytes(std::size_t n);
    void skip(std::size_t n) { bytes(n); }
    // UTF-16LE text of n characters, returned as UTF-8.
    std::string utf16(std::size_t chars);
    std::size_t pos() const { return m_pos; }
    std::size_t remaining() const { return m_size - m_pos; }
    void seek(std::size_t pos);

private:
    void need(std::size_t n) const;
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
};

class ByteWriter {
public:
    void u8(std::uint8_t v) { m_buf.push_back(v); }
    void u16le(std::uint16_t v);
    void u16be(std::uint16_t v);
    void u32le(std::uint32_t v);
    void u32be(std::uint32_t v);
    void u64le(std::uint64_t v);
    void bytes(const void* p, std::size_t n);
    // Appends UTF-8 text as UTF-16LE; returns the number of UTF-16 units.
    std::size_t utf16(std::string_view utf8);
    void patchU16le(std::size_t at, std::uint16_t v);
    std::size_t size() const { return m_buf.size(); }
    std::vector<std::uint8_t>& buffer() { return m_buf; }

private:
    std::vector<std::uint8_t> m_buf;
};

std::string utf16leToUtf8(const std::uint8_t* data, std::size_t bytes);
std::u16string utf8ToUtf16(std::string_view utf8);
// Number of UTF-16 units the UTF-8 text takes.
std::size_t utf16Length(std::string_view utf8);

struct Message {
    std::uint8_t type = 0;
    std::vector<std::uint8_t> data;
};

enum class ReadStatus { Ok, Closed, Malformed };

constexpr std::size_t kMaxMessageSize = 64u << 20;

// Reads packets until the end-of-message bit. Closed: the peer went away
// (also in the middle of a message); Malformed: a header that cannot be right.
ReadStatus readMessage(int fd, Message& out);
// Splits the payload into packets of at most packetSize bytes.
bool writeMessage(int fd, std::uint8_t type, const std::vector<std::uint8_t>& payload, std::size_t packetSize);

} // namespace fondrest::tds
