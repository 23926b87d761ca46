#pragma once

#include <string>
#include <string_view>

// The window's texts are UTF-16 (std::u16string); the Windows API spells
// UTF-16 as wchar_t, which is 16 bits wide there.
namespace fondrest::win32 {

static_assert(sizeof(wchar_t) == sizeof(char16_t), "Windows' wchar_t is UTF-16");

inline std::wstring wide(std::u16string_view text)
{
    return {reinterpret_cast<const wchar_t*>(text.data()), text.size()};
}

inline std::u16string u16(std::wstring_view text)
{
    return {reinterpret_cast<const char16_t*>(text.data()), text.size()};
}

} // namespace fondrest::win32
