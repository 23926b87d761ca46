#pragma once

#include <string>
#include <string_view>

namespace fondrest {

// The caption of every notice and of the error box: the program file's name
// without its folder, cut at its first full stop, every letter after the
// first in lower case ("/opt/x/UPGRADE.EXE" gives "Upgrade"). Both "/" and
// "\" end a folder. Latin, Latin-1 and Cyrillic capitals are lowered; other
// letters stay as they are.
std::u16string applicationTitle(std::u16string_view programPath);

} // namespace fondrest
