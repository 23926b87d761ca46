#include "tds/rpc.h"

#include "tds/all_headers.h"
#include "tds/bytes.h"
#include "tds/data_types.h"

#include "codepage.h"

#include <algorithm>
#include <cstdio>
#include <limits>

namespace fondrest::tds {

namespace {

constexpr std::uint16_t kProcById = 0xFFFF;
constexpr std::size_t kMaxDecimalBytes = 17; // sign included
constexpr int kMaxDecimalScale = 18;
constexpr std::size_t kMaxNVarCharChars = 4000;

struct Unsupported {
    std::string what;
};

std::string typeName(std::uint8_t type)
{
    char b[8];
    std::snprintf(b, sizeof b, "%02X", type);
    return std::string("parameter type 0x") + b;
}

// INTN and BITN: a maximum length, then the length of this value (0: NULL).
RpcValue readIntN(ByteReader& r, bool isSigned)
{
    r.u8();
    const std::uint8_t len = r.u8();
    if (len == 0)
        return RpcValue::null();
    if (len != 1 && len != 2 && len != 4 && len != 8)
        throw ProtocolError("bad integer length");
    const std::uint8_t* p = r.bytes(len);
    std::uint64_t x = 0;
    for (int i = len - 1; i >= 0; --i)
        x = (x << 8) | p[i];
    auto v = static_cast<std::int64_t>(x);
    if (len < 8 && isSigned && (p[len - 1] & 0x80))
        v -= static_cast<std::int64_t>(1ULL << (8 * len));
    return RpcValue::integer(v);
}

// DECIMALN and NUMERICN: maximum length, precision, scale, then the length
// of this value (0: NULL), a sign byte (1: positive) and the magnitude.
RpcValue readDecimal(ByteReader& r)
{
    r.u8();
    r.u8();
    const std::uint8_t scale = r.u8();
    const std::uint8_t len = r.u8();
    if (len == 0)
        return RpcValue::null();
    if (len < 2 || len > kMaxDecimalBytes)
        throw ProtocolError("bad decimal length");
    const bool positive = r.u8() == 1;
    const std::uint8_t* p = r.bytes(len - 1u);
    std::uint64_t x = 0;
    for (int i = len - 2; i >= 0; --i) {
        if (i >= 8 && p[i] != 0)
            throw Unsupported{"decimal parameter too large"};
        if (i < 8)
            x = (x << 8) | p[i];
    }
    if (x > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) || scale > kMaxDecimalScale)
        throw Unsupported{"decimal parameter too large"};
    const auto v = static_cast<std::int64_t>(x);
    return RpcValue::decimal(positive ? v : -v, scale);
}

RpcValue text(const std::vector<std::uint8_t>& bytes, bool wide)
{
    if (wide)
        return RpcValue::string(utf16leToUtf8(bytes.data(), bytes.size()));
    return RpcValue::string(toUtf8(fromAnsi({reinterpret_cast<const char*>(bytes.data()), bytes.size()})), false);
}

// NVARCHAR, NCHAR, VARCHAR and CHAR: a maximum length and the collation,
// then a 16-bit length, or with a maximum of 0xFFFF the value in chunks (PLP).
RpcValue readString(ByteReader& r, bool wide)
{
    const std::uint16_t maxLen = r.u16le();
    r.skip(sizeof kCollation);
    std::vector<std::uint8_t> bytes;
    if (maxLen == kPlpMaxLength) {
        if (r.u64le() == kPlpNull)
            return RpcValue::null();
        while (const std::uint32_t chunk = r.u32le()) {
            const std::uint8_t* p = r.bytes(chunk);
            bytes.insert(bytes.end(), p, p + chunk);
        }
    } else {
        const std::uint16_t len = r.u16le();
        if (len == kNullLength16)
            return RpcValue::null();
        const std::uint8_t* p = r.bytes(len);
        bytes.assign(p, p + len);
    }
    return text(bytes, wide);
}

// NTEXT and TEXT: a 32-bit maximum length, the collation, a 32-bit length.
RpcValue readLongText(ByteReader& r, bool wide)
{
    r.u32le();
    r.skip(sizeof kCollation);
    const std::uint32_t len = r.u32le();
    if (len == kNullLength32)
        return RpcValue::null();
    const std::uint8_t* p = r.bytes(len);
    return text({p, p + len}, wide);
}

RpcValue readValue(ByteReader& r)
{
    const std::uint8_t type = r.u8();
    switch (type) {
    case kTypeIntN: return readIntN(r, true);
    case kTypeBitN: return readIntN(r, false);
    case kTypeTinyInt: return RpcValue::integer(r.u8());
    case kTypeSmallInt: return RpcValue::integer(static_cast<std::int16_t>(r.u16le()));
    case kTypeInt: return RpcValue::integer(static_cast<std::int32_t>(r.u32le()));
    case kTypeBigInt: return RpcValue::integer(static_cast<std::int64_t>(r.u64le()));
    case kTypeBit: return RpcValue::integer(r.u8() ? 1 : 0);
    case kTypeDecimalN:
    case kTypeNumericN: return readDecimal(r);
    case kTypeNVarChar:
    case kTypeNChar: return readString(r, true);
    case kTypeVarChar:
    case kTypeChar: return readString(r, false);
    case kTypeNText: return readLongText(r, true);
    case kTypeText: return readLongText(r, false);
    default: throw Unsupported{typeName(type)};
    }
}

void writeValue(ByteWriter& w, const RpcValue& v)
{
    switch (v.kind) {
    case RpcValue::Kind::Integer:
        w.u8(kTypeIntN);
        w.u8(8);
        w.u8(8);
        w.u64le(static_cast<std::uint64_t>(v.number));
        return;
    case RpcValue::Kind::Decimal: {
        w.u8(kTypeDecimalN);
        w.u8(kMaxDecimalBytes);
        w.u8(38);
        w.u8(static_cast<std::uint8_t>(v.scale));
        w.u8(kMaxDecimalBytes);
        w.u8(v.number < 0 ? 0 : 1);
        w.u64le(v.number < 0 ? 0 - static_cast<std::uint64_t>(v.number) : static_cast<std::uint64_t>(v.number));
        w.u64le(0);
        return;
    }
    case RpcValue::Kind::Null:
    case RpcValue::Kind::Text: {
        if (v.kind == RpcValue::Kind::Text && !v.national) { // VARCHAR in the collation's code page
            const std::string bytes = toAnsi(fromUtf8(v.text));
            w.u8(kTypeVarChar);
            w.u16le(static_cast<std::uint16_t>(std::max<std::size_t>(1, bytes.size())));
            w.bytes(kCollation, sizeof kCollation);
            w.u16le(static_cast<std::uint16_t>(bytes.size()));
            w.bytes(bytes.data(), bytes.size());
            return;
        }
        const std::u16string u = fromUtf8(v.text);
        const bool plp = u.size() > kMaxNVarCharChars;
        w.u8(kTypeNVarChar);
        w.u16le(plp ? kPlpMaxLength : static_cast<std::uint16_t>(2 * kMaxNVarCharChars));
        w.bytes(kCollation, sizeof kCollation);
        if (v.kind == RpcValue::Kind::Null) {
            w.u16le(kNullLength16);
            return;
        }
        if (plp) {
            w.u64le(2 * u.size());
            w.u32le(static_cast<std::uint32_t>(2 * u.size()));
        } else {
            w.u16le(static_cast<std::uint16_t>(2 * u.size()));
        }
        w.utf16(u);
        if (plp)
            w.u32le(0);
        return;
    }
    }
}

} // namespace

RpcRequest decodeRpc(const std::vector<std::uint8_t>& data)
{
    ByteReader r(data);
    skipAllHeaders(r);
    RpcRequest request;
    const std::uint16_t nameLen = r.u16le();
    if (nameLen == kProcById)
        request.procId = r.u16le();
    else
        request.procName = r.utf16(nameLen);
    request.options = r.u16le();
    try {
        while (r.remaining() > 0) {
            RpcParam p;
            p.name = r.utf16(r.u8());
            p.status = r.u8();
            p.value = readValue(r);
            request.params.push_back(std::move(p));
        }
    } catch (const Unsupported& u) {
        request.unsupported = u.what;
    }
    return request;
}

std::vector<std::uint8_t> encodeRpc(const RpcRequest& request)
{
    ByteWriter w;
    writeAllHeaders(w);
    if (request.procName.empty()) {
        w.u16le(kProcById);
        w.u16le(request.procId);
    } else {
        const std::u16string name = fromUtf8(request.procName);
        w.u16le(static_cast<std::uint16_t>(name.size()));
        w.utf16(name);
    }
    w.u16le(request.options);
    for (const auto& p : request.params) {
        const std::u16string name = fromUtf8(p.name);
        w.u8(static_cast<std::uint8_t>(name.size()));
        w.utf16(name);
        w.u8(p.status);
        writeValue(w, p.value);
    }
    return w.take();
}

} // namespace fondrest::tds
