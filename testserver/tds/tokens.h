// The server's reply message: a stream of tokens (login acknowledgement,
// environment changes, messages, result sets, the DONE family).
#pragma once

#include "tds/bytes.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace fondrest::tds {

enum DoneStatus : std::uint16_t {
    kDoneFinal = 0x0000,
    kDoneMore = 0x0001,
    kDoneError = 0x0002,
    kDoneCount = 0x0010,
    kDoneAttention = 0x0020,
};

enum Token : std::uint8_t {
    kReturnStatus = 0x79,
    kReturnValue = 0xAC,
    kColMetadata = 0x81,
    kError = 0xAA,
    kInfo = 0xAB,
    kLoginAck = 0xAD,
    kRow = 0xD1,
    kEnvChange = 0xE3,
    kDone = 0xFD,
    kDoneProc = 0xFE,
    kDoneInProc = 0xFF,
};

enum EnvChangeType : std::uint8_t {
    kEnvDatabase = 1,
    kEnvLanguage = 2,
    kEnvPacketSize = 4,
    kEnvCollation = 7,
    kEnvBeginTransaction = 8,
    kEnvCommitTransaction = 9,
    kEnvRollbackTransaction = 10,
    kEnvResetConnection = 18, // acknowledges a session reset; both values empty
};

// Longest text of a message or an NVARCHAR cell, in UTF-16 units, and of
// a VARCHAR cell, in bytes.
constexpr std::size_t kMaxTextChars = 4000;
constexpr std::size_t kMaxVarCharBytes = 8000;

// The type of a result column or an output parameter. VARCHAR values travel
// in Windows-1251, the code page of the collation.
struct ResultColumn {
    enum Type { Int, BigInt, Decimal, NVarChar, VarChar };
    std::string name;
    Type type = Int;
    int precision = 18;
    int scale = 0;
    int maxChars = 4000; // NVarChar: at most 4000; VarChar: bytes, at most 8000
};

class TokenWriter {
public:
    void loginAck(const std::string& progName);
    void envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue);
    void envCollation();
    // A transaction began (its descriptor the new value) or ended (the old).
    void envTransaction(std::uint8_t type, std::uint64_t descriptor);
    void message(bool isError, int number, int state, int cls, const std::string& text, const std::string& server,
                 const std::string& proc, int line);
    void done(std::uint8_t token, std::uint16_t status, std::uint16_t curCmd, std::uint64_t rows);
    void returnStatus(std::int32_t value);
    // RETURNVALUE of an output parameter: its ordinal and name, the type; the
    // value follows as one cell (nullCell, integerCell...).
    void returnValue(std::uint16_t ordinal, const std::string& name, const ResultColumn& type);
    void colMetadata(const std::vector<ResultColumn>& cols);
    // A ROW: beginRow, then one cell per column of the last COLMETADATA, in order.
    void beginRow();
    void nullCell(const ResultColumn& col);
    void integerCell(const ResultColumn& col, std::int64_t value);
    void decimalCell(__int128 scaled); // the value times 10^scale, at most 38 digits
    void textCell(const ResultColumn& col, std::string_view utf8);

    std::vector<std::uint8_t> take() { return m_w.take(); }

private:
    void bVarchar(const std::string& s);
    void typeInfo(const ResultColumn& c);
    ByteWriter m_w;
};

} // namespace fondrest::tds
