#include "tds/tokens.h"

#include "tds/data_types.h"

#include "codepage.h"

#include <algorithm>

namespace fondrest::tds {

namespace {

constexpr std::size_t kMaxBVarcharChars = 255;
constexpr std::size_t kDecimalCellBytes = 17; // sign and 16 bytes of magnitude

std::u16string cut(std::string_view utf8, std::size_t maxUnits)
{
    std::u16string u = fromUtf8(utf8);
    if (u.size() > maxUnits)
        u.resize(maxUnits);
    return u;
}

// Message text: UTF-8, in which a surrogate code unit on its own may stand in
// its three-byte form (ED A0 80 to ED BF BF); that unit is sent as it is.
std::u16string messageText(std::string_view utf8, std::size_t maxUnits)
{
    std::u16string u;
    std::size_t from = 0;
    for (std::size_t i = 0; i + 2 < utf8.size(); ++i) {
        const auto b0 = static_cast<unsigned char>(utf8[i]);
        const auto b1 = static_cast<unsigned char>(utf8[i + 1]);
        const auto b2 = static_cast<unsigned char>(utf8[i + 2]);
        if (b0 != 0xED || b1 < 0xA0 || b1 > 0xBF || (b2 & 0xC0) != 0x80)
            continue;
        u += fromUtf8(utf8.substr(from, i - from));
        u += static_cast<char16_t>(0xD000 | ((b1 & 0x3F) << 6) | (b2 & 0x3F));
        from = i + 3;
        i += 2;
    }
    u += fromUtf8(utf8.substr(from));
    if (u.size() > maxUnits)
        u.resize(maxUnits);
    return u;
}

} // namespace

void TokenWriter::bVarchar(const std::string& s)
{
    const std::u16string u = cut(s, kMaxBVarcharChars);
    m_w.u8(static_cast<std::uint8_t>(u.size()));
    m_w.utf16(u);
}

void TokenWriter::loginAck(const std::string& progName)
{
    m_w.u8(kLoginAck);
    const std::size_t len = m_w.lengthPlaceholder();
    m_w.u8(1);             // interface: SQL
    m_w.u32be(0x74000004); // TDS 7.4
    bVarchar(progName);
    m_w.u8(16); // program version 16.0.1000
    m_w.u8(0);
    m_w.u8(0x03);
    m_w.u8(0xE8);
    m_w.patchLength(len);
}

void TokenWriter::envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue)
{
    m_w.u8(kEnvChange);
    const std::size_t len = m_w.lengthPlaceholder();
    m_w.u8(type);
    bVarchar(newValue);
    bVarchar(oldValue);
    m_w.patchLength(len);
}

void TokenWriter::envCollation()
{
    m_w.u8(kEnvChange);
    m_w.u16le(1 + 1 + sizeof kCollation + 1);
    m_w.u8(kEnvCollation);
    m_w.u8(sizeof kCollation);
    m_w.bytes(kCollation, sizeof kCollation);
    m_w.u8(0); // no old value
}

void TokenWriter::envTransaction(std::uint8_t type, std::uint64_t descriptor)
{
    const bool began = type == kEnvBeginTransaction;
    m_w.u8(kEnvChange);
    m_w.u16le(1 + 1 + 8 + 1);
    m_w.u8(type);
    m_w.u8(began ? 8 : 0); // new value
    if (began)
        m_w.u64le(descriptor);
    m_w.u8(began ? 0 : 8); // old value
    if (!began)
        m_w.u64le(descriptor);
}

void TokenWriter::message(bool isError, int number, int state, int cls, const std::string& text,
                          const std::string& server, const std::string& proc, int line)
{
    m_w.u8(isError ? kError : kInfo);
    const std::size_t len = m_w.lengthPlaceholder();
    m_w.u32le(static_cast<std::uint32_t>(number));
    m_w.u8(static_cast<std::uint8_t>(state));
    m_w.u8(static_cast<std::uint8_t>(cls));
    const std::u16string u = messageText(text, kMaxTextChars);
    m_w.u16le(static_cast<std::uint16_t>(u.size()));
    m_w.utf16(u);
    bVarchar(server);
    bVarchar(proc);
    m_w.u32le(static_cast<std::uint32_t>(line));
    m_w.patchLength(len);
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

void TokenWriter::returnValue(std::uint16_t ordinal, const std::string& name, const ResultColumn& type)
{
    m_w.u8(kReturnValue);
    m_w.u16le(ordinal);
    bVarchar(name);
    m_w.u8(0x01);      // an output parameter
    m_w.u32le(0);      // user type
    m_w.u16le(0x0001); // nullable
    typeInfo(type);
}

void TokenWriter::typeInfo(const ResultColumn& c)
{
    switch (c.type) {
    case ResultColumn::Int:
    case ResultColumn::BigInt:
        m_w.u8(kTypeIntN);
        m_w.u8(c.type == ResultColumn::Int ? 4 : 8);
        break;
    case ResultColumn::Decimal:
        m_w.u8(kTypeDecimalN);
        m_w.u8(kDecimalCellBytes);
        m_w.u8(static_cast<std::uint8_t>(c.precision));
        m_w.u8(static_cast<std::uint8_t>(c.scale));
        break;
    case ResultColumn::NVarChar:
        m_w.u8(kTypeNVarChar);
        m_w.u16le(static_cast<std::uint16_t>(2 * std::min<int>(kMaxTextChars, std::max(1, c.maxChars))));
        m_w.bytes(kCollation, sizeof kCollation);
        break;
    case ResultColumn::VarChar:
        m_w.u8(kTypeVarChar);
        m_w.u16le(static_cast<std::uint16_t>(std::min<int>(kMaxVarCharBytes, std::max(1, c.maxChars))));
        m_w.bytes(kCollation, sizeof kCollation);
        break;
    }
}

void TokenWriter::colMetadata(const std::vector<ResultColumn>& cols)
{
    m_w.u8(kColMetadata);
    m_w.u16le(static_cast<std::uint16_t>(cols.size()));
    for (const auto& c : cols) {
        m_w.u32le(0);      // user type
        m_w.u16le(0x0009); // nullable, updatable unknown
        typeInfo(c);
        bVarchar(c.name);
    }
}

void TokenWriter::beginRow() { m_w.u8(kRow); }

void TokenWriter::nullCell(const ResultColumn& col)
{
    if (col.type == ResultColumn::NVarChar || col.type == ResultColumn::VarChar)
        m_w.u16le(kNullLength16);
    else
        m_w.u8(0);
}

void TokenWriter::integerCell(const ResultColumn& col, std::int64_t value)
{
    if (col.type == ResultColumn::Int) {
        m_w.u8(4);
        m_w.u32le(static_cast<std::uint32_t>(value));
    } else {
        m_w.u8(8);
        m_w.u64le(static_cast<std::uint64_t>(value));
    }
}

void TokenWriter::decimalCell(__int128 scaled)
{
    m_w.u8(kDecimalCellBytes);
    m_w.u8(scaled < 0 ? 0 : 1);
    using U128 = unsigned __int128;
    const U128 mag = scaled < 0 ? U128{0} - static_cast<U128>(scaled) : static_cast<U128>(scaled);
    m_w.u64le(static_cast<std::uint64_t>(mag));
    m_w.u64le(static_cast<std::uint64_t>(mag >> 64));
}

void TokenWriter::textCell(const ResultColumn& col, std::string_view utf8)
{
    if (col.type == ResultColumn::VarChar) {
        std::string bytes = toAnsi(fromUtf8(utf8));
        if (bytes.size() > kMaxVarCharBytes)
            bytes.resize(kMaxVarCharBytes);
        m_w.u16le(static_cast<std::uint16_t>(bytes.size()));
        m_w.bytes(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
        return;
    }
    const std::u16string u = cut(utf8, kMaxTextChars);
    m_w.u16le(static_cast<std::uint16_t>(2 * u.size()));
    m_w.utf16(u);
}

} // namespace fondrest::tds
