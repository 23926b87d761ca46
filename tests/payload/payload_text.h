#pragma once

// Helpers for reading the embedded update texts line by line, the way the
// engine reads them: lines between CR LF pairs, trimmed of every character
// whose code is 32 or less before they are sent.

#include "payload.h"

#include <string>
#include <string_view>
#include <vector>

namespace fondrest::testing {

// The lines of a text split at CR LF; a final CR LF leaves an empty last line.
inline std::vector<std::string> splitCrLf(std::string_view text)
{
    std::vector<std::string> lines;
    if (text.empty())
        return lines;
    std::size_t start = 0;
    for (;;) {
        const std::size_t pos = text.find("\r\n", start);
        if (pos == std::string_view::npos) {
            lines.emplace_back(text.substr(start));
            return lines;
        }
        lines.emplace_back(text.substr(start, pos - start));
        start = pos + 2;
    }
}

inline std::string trimmed(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= 32)
        ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= 32)
        --e;
    return std::string(s.substr(b, e - b));
}

inline int indentOf(const std::string& line)
{
    return static_cast<int>(line.find_first_not_of(' '));
}

inline bool isBlankOnly(const std::string& line)
{
    return line.find_first_not_of(' ') == std::string::npos;
}

inline const std::vector<std::string>& mainLines()
{
    static const std::vector<std::string> lines = splitCrLf(payload::mainScriptUtf8());
    return lines;
}

inline const std::vector<std::string>& continuationLines()
{
    static const std::vector<std::string> lines = splitCrLf(payload::continuationUtf8());
    return lines;
}

// The lines strictly between two GO marker lines, as they stand in the buffer.
inline std::vector<std::string> bufferLines(const std::vector<std::string>& lines, int open, int close)
{
    return {lines.begin() + open + 1, lines.begin() + close};
}

// The same lines as the engine sends them: trimmed, empty ones left out.
inline std::vector<std::string> sentLines(const std::vector<std::string>& lines, int open, int close)
{
    std::vector<std::string> out;
    for (int i = open + 1; i < close; ++i) {
        std::string t = trimmed(lines[static_cast<std::size_t>(i)]);
        if (!t.empty())
            out.push_back(std::move(t));
    }
    return out;
}

inline std::string joinCrLf(const std::vector<std::string>& lines)
{
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        if (i > 0)
            out += "\r\n";
        out += lines[i];
    }
    return out;
}

} // namespace fondrest::testing
