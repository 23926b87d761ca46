// The test server's transcript, read back: the same on every platform.
#include "test_server.h"

#include <cstdio>
#include <stdexcept>

namespace fondrest::testing {

std::vector<TranscriptEntry> parseTranscript(const std::string& content)
{
    std::vector<TranscriptEntry> entries;
    std::size_t pos = 0;
    while (pos < content.size()) {
        const std::size_t eol = content.find('\n', pos);
        if (eol == std::string::npos)
            throw std::runtime_error("transcript: header without end");
        const std::string header = content.substr(pos, eol - pos);
        char kind[16] = {};
        int conn = 0;
        std::size_t len = 0;
        if (header.empty() || header[0] != '#' || std::sscanf(header.c_str(), "#%15s conn=%d len=%zu", kind, &conn, &len) != 3)
            throw std::runtime_error("transcript: bad header '" + header + "'");
        pos = eol + 1;
        if (len > content.size() - pos || pos + len >= content.size() || content[pos + len] != '\n')
            throw std::runtime_error("transcript: entry shorter than its length");
        entries.push_back({conn, content.substr(pos, len), kind});
        pos += len + 1;
    }
    return entries;
}

} // namespace fondrest::testing
