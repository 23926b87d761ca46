// RPC request: ALL_HEADERS, the procedure (by name or by id), option flags,
// then parameters, each a name, status flags, a type and a value.
#pragma once

#include "tds/bytes.h" // ProtocolError

#include <cstdint>
#include <string>
#include <vector>

namespace fondrest::tds {

constexpr std::uint16_t kProcIdExecuteSql = 10;

struct RpcValue {
    enum class Kind { Null, Integer, Decimal, Text };
    Kind kind = Kind::Null;
    std::int64_t number = 0; // Integer; Decimal: the value times 10^scale
    int scale = 0;
    std::string text; // Text: UTF-8
    bool national = true; // Text: sent as NVARCHAR, NCHAR or NTEXT (not VARCHAR, CHAR, TEXT)

    static RpcValue null() { return {}; }
    static RpcValue integer(std::int64_t v) { return {Kind::Integer, v, 0, {}}; }
    static RpcValue decimal(std::int64_t scaled, int scale) { return {Kind::Decimal, scaled, scale, {}}; }
    static RpcValue string(std::string v, bool national = true) { return {Kind::Text, 0, 0, std::move(v), national}; }
};

// Status bits of a parameter.
constexpr std::uint8_t kRpcByRef = 0x01; // an output parameter

struct RpcParam {
    std::string name; // with @, or empty
    std::uint8_t status = 0;
    RpcValue value;
};

struct RpcRequest {
    std::string procName;   // empty when the procedure is given by id
    std::uint16_t procId = 0;
    std::uint16_t options = 0;
    std::vector<RpcParam> params;
    // A parameter that this decoder does not take (its type, or a decimal
    // too large): what it is. Decoding stops there; params holds the ones
    // before it.
    std::string unsupported;
};

// Throws ProtocolError when a length points past the message or cannot be right.
RpcRequest decodeRpc(const std::vector<std::uint8_t>& data);
// Integers as BIGINT, decimals as DECIMAL(38, s), text as NVARCHAR (in
// chunks beyond 4000 characters) or, not national, as VARCHAR of at most
// 8000 bytes, NULL as a NULL NVARCHAR.
std::vector<std::uint8_t> encodeRpc(const RpcRequest& request);

} // namespace fondrest::tds
