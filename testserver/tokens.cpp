#include "tokens.h"

namespace fondrest::tds {

void TokenWriter::bVarchar(const std::string& s)
{
    auto u = utf8ToUtf16(s);
    if (u.size() > 255)
        u.resize(255);
    m_w.u8(static_cast<std::uint8_t>(u.size()));
    for (char16_t c : u)
        m_w.u16le(static_cast<std::uint16_t>(c));
}

void TokenWriter::loginAck(const std::string& progName)
{
    m_w.u8(kLoginAck);
    const std::size_t lenAt = m_w.size();
    m_w.u16le(0);
    m_w.u8(1);              // interface: SQL
    m_w.u32be(0x74000004);  // TDS 7.4
    bVarchar(progName);
    m_w.u8(16);             // program version 16.0.1000
    m_w.u8(0);
    m_w.u8(0x03);
    m_w.u8(0xE8);
    m_w.patchU16le(lenAt, static_cast<std::uint16_t>(m_w.size() - lenAt - 2));
}

void TokenWriter::envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue)
{
    m_w.u8(kEnvChange);
    const std::size_t lenAt = m_w.size();
    m_w.u16le(0);
    m_w.u8(type);
    bVarchar(newValue);
    bVarchar(oldValue);
    m_w.patchU16le(lenAt, static_cast<std::uint16_t>(m_w.size() - lenAt - 2));
}

void TokenWriter::envCollation()
{
    m_w.u8(kEnvChange);
    m_w.u16le(1 + 1 + 5 + 1);
    m_w.u8(7);
    m_w.u8(5);
    m_w.bytes(kCollation, 5);
    m_w.u8(0);
}

void TokenWriter::message(bool isError, int number, int state, int cls, const std::string& text,
                          const std::string& server, const std::string& proc, int line)
{
    m_w.u8(isError ? kError : kInfo);
    const std::size_t lenAt = m_w.size();
    m_w.u16le(0);
    m_w.u32le(static_cast<std::uint32_t>(number));
    m_w.u8(static_cast<std::uint8_t>(state));
    m_w.u8(static_cast<std::uint8_t>(cls));
    auto u = utf8ToUtf16(text);
    if (u.size() > 4000)
        u.resize(4000);
    m_w.u16le(static_cast<std::uint16_t>(u.size()));
    for (char16_t c : u)
        m_w.u16le(static_cast<std::uint16_t>(c));
    bVarchar(server);
    bVarchar(proc);
    m_w.u32le(static_cast<std::uint32_t>(line));
    m_w.patchU16le(lenAt, static_cast<std::uint16_t>(m_w.size() - lenAt - 2));
}

void TokenWriter::done(std::uint8_t token, std::uint16_t status, std::uint16_t curCmd, std::uint64_t rows)
{
    m_w.u8(token);
    m_w.u16le(status);
    m_w.u16le(curCmd);
    m_w.u64le(rows);
}

void TokenWriter::returnStatus(std::int32_t value)
{
    m_w.u8(kReturnStatus);
    m_w.u32le(static_cast<std::uint32_t>(value));
}

void TokenWriter::colMetadata(const std::vector<ResultColumn>& cols)
{
    m_w.u8(kColMetadata);
    m_w.u16le(static_cast<std::uint16_t>(cols.size()));
    for (const auto& c : cols) {
        m_w.u32le(0);      // user type
        m_w.u16le(0x0009); // nullable, updatable unknown
        switch (c.type) {
        case ResultColumn::Int:
            m_w.u8(0x26);
            m_w.u8(4);
            break;
        case ResultColumn::BigInt:
            m_w.u8(0x26);
            m_w.u8(8);
            break;
        case ResultColumn::Decimal:
            m_w.u8(0x6A);
            m_w.u8(17);
            m_w.u8(static_cast<std::uint8_t>(c.precision));
            m_w.u8(static_cast<std::uint8_t>(c.scale));
            break;
        case ResultColumn::NVarChar:
            m_w.u8(0xE7);
            m_w.u16le(static_cast<std::uint16_t>(2 * std::min(4000, std::max(1, c.maxChars))));
            m_w.bytes(kCollation, 5);
            break;
        }
        bVarchar(c.name);
    }
}

void TokenWriter::row(const std::vector<ResultColumn>& cols, const std::vector<tsql::Value>& values)
{
    m_w.u8(kRow);
    for (std::size_t i = 0; i < cols.size(); ++i) {
        const ResultColumn& c = cols[i];
        const tsql::Value& v = values.at(i);
        switch (c.type) {
        case ResultColumn::Int:
        case ResultColumn::BigInt: {
            if (v.isNull()) {
                m_w.u8(0);
                break;
            }
            const std::int64_t x = tsql::coerce(v, tsql::SqlType{tsql::SqlType::BigInt, 1, 18, 0}).i;
            if (c.type == ResultColumn::Int) {
                m_w.u8(4);
                m_w.u32le(static_cast<std::uint32_t>(x));
            } else {
                m_w.u8(8);
                m_w.u64le(static_cast<std::uint64_t>(x));
            }
            break;
        }
        case ResultColumn::Decimal: {
            if (v.isNull()) {
                m_w.u8(0);
                break;
            }
            const std::int64_t x = tsql::rescale(v, c.scale).i;
            m_w.u8(17);
            m_w.u8(x < 0 ? 0 : 1);
            const std::uint64_t mag = x < 0 ? static_cast<std::uint64_t>(-(x + 1)) + 1 : static_cast<std::uint64_t>(x);
            m_w.u64le(mag);
            m_w.u64le(0);
            break;
        }
        case ResultColumn::NVarChar: {
            if (v.isNull()) {
                m_w.u16le(0xFFFF);
                break;
            }
            auto u = utf8ToUtf16(tsql::toText(v));
            if (u.size() > 4000)
                u.resize(4000);
            m_w.u16le(static_cast<std::uint16_t>(2 * u.size()));
            for (char16_t ch : u)
                m_w.u16le(static_cast<std::uint16_t>(ch));
            break;
        }
        }
    }
}

} // namespace fondrest::tds
