#pragma once

#include <string_view>

namespace fondrest::payload {

// The two update texts exactly as they are kept in payload/: UTF-8 with CR LF
// after every line. They are compiled into the program, never read from disk.

// The main script, loaded into LMDMemo001.
std::string_view mainScriptUtf8();

// The continuation text, loaded into LMDMemo002.
std::string_view continuationUtf8();

} // namespace fondrest::payload
