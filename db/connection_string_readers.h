#pragma once

// How the programs that read our connection strings split them into
// attributes, modelled so that a string can be checked before it is used.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace fondrest::db::readers {

using Attributes = std::vector<std::pair<std::u16string, std::u16string>>;

// The driver manager (unixODBC 2.3): a braced value runs to the first "}"
// that is not doubled ("}}" reads as "}"), or to the end of the string; an
// unbraced one to the next ";". Blanks and ";" before a keyword are skipped;
// a keyword without "=" ends the reading. It also stops at a NUL, as a C
// string does.
Attributes driverManager(std::u16string_view s);

// The FreeTDS ODBC driver 1.3: a braced value runs to the first "}" that is
// followed by ";" (or to the end of the string) and is kept as it stands,
// "}}" included; an unbraced one to the next ";".
Attributes freeTds13(std::u16string_view s);

// The standard reading, as the Microsoft drivers and later FreeTDS versions
// do it: like the driver manager, but a "}" inside braces that is neither
// doubled nor followed by ";" or the end is a syntax error (nothing).
std::optional<Attributes> standard(std::u16string_view s);

// Native Client 11 and "SQL Server", as documented: a braced value ends at
// its first "}", which must then end the attribute (";" or the end of the
// string; anything else is taken as malformed: nothing); an unbraced one runs
// to the next ";".
std::optional<Attributes> firstBraceEnds(std::u16string_view s);

// The driver manager's view of wide text when it narrows it itself: the
// high byte dropped. (When it converts properly instead, every character
// above 127 becomes bytes above 127, which `asciiOnly` models.)
std::u16string narrowedByTruncation(std::u16string_view s);
std::u16string asciiOnly(std::u16string_view s);

} // namespace fondrest::db::readers
