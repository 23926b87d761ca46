// Writers of the reply tokens: login acknowledgement, environment changes,
// messages, result sets and the DONE family.
#pragma once

#include "value.h"
#include "wire.h"

#include <cstdint>
#include <string>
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

// Cyrillic_General_CI_AS: LCID 0x0419, ignore case, kana and width.
constexpr std::uint8_t kCollation[5] = {0x19, 0x04, 0xD0, 0x00, 0x00};

struct ResultColumn {
    enum Type { Int, BigInt, Decimal, NVarChar };
    std::string name;
    Type type = Int;
    int precision = 18;
    int scale = 0;
    int maxChars = 4000; // NVarChar: at most 4000
};

class TokenWriter {
public:
    void loginAck(const std::string& progName);
    void envChange(std::uint8_t type, const std::string& newValue, const std::string& oldValue);
    void envCollation();
    void message(bool isError, int number, int state, int cls, const std::string& text, const std::string& server,
                 const std::string& proc, int line);
    void done(std::uint8_t token, std::uint16_t status, std::uint16_t curCmd, std::uint64_t rows);
    void returnStatus(std::int32_t value);
    void colMetadata(const std::vector<ResultColumn>& cols);
    void row(const std::vector<ResultColumn>& cols, const std::vector<tsql::Value>& values);

    std::vector<std::uint8_t>& bytes() { return m_w.buffer(); }
    bool empty() const { return m_w.size() == 0; }

private:
    void bVarchar(const std::string& s);
    ByteWriter m_w;
};

} // namespace fondrest::tds
