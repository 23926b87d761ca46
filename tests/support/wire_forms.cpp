// Text as it can appear on the wire, looked for in recorded bytes: the same
// on every platform.
#include "recording_relay.h"

#include "codepage.h"

#include <algorithm>

namespace fondrest::testing {

namespace {

std::vector<std::uint8_t> bytesOf(const std::string& s) { return {s.begin(), s.end()}; }

// The bytes of text in each of the forms that can carry it on the wire.
struct WireForm {
    const char* name;
    std::vector<std::uint8_t> bytes;
};

std::vector<WireForm> wireForms(const std::u16string& text)
{
    std::vector<std::uint8_t> utf16;
    for (const char16_t c : text) {
        utf16.push_back(static_cast<std::uint8_t>(c & 0xFF));
        utf16.push_back(static_cast<std::uint8_t>(c >> 8));
    }
    std::vector<std::uint8_t> obfuscated;
    for (const std::uint8_t b : utf16)
        obfuscated.push_back(static_cast<std::uint8_t>(((b << 4) | (b >> 4)) ^ 0xA5));
    return {{"UTF-16LE", utf16},
            {"LOGIN7 password", obfuscated},
            {"Windows-1251", bytesOf(toAnsi(text))},
            {"UTF-8", bytesOf(toUtf8(text))}};
}

} // namespace

std::vector<std::string> formsIn(const std::vector<std::uint8_t>& bytes, const std::u16string& text)
{
    std::vector<std::string> found;
    for (const WireForm& form : wireForms(text)) {
        if (std::search(bytes.begin(), bytes.end(), form.bytes.begin(), form.bytes.end()) != bytes.end())
            found.push_back(form.name);
    }
    return found;
}

} // namespace fondrest::testing
