#!/usr/bin/env bash
# Builds Upgrade.exe, the installer for Windows: cross-built here with
# mingw-w64 (Release, 64-bit), linked statically, so that it is one file that
# needs no DLL besides Windows' own. Installs what it needs first (as root).
# Prints the full path of Upgrade.exe as its last line.
#
# Usage: build-windows.sh [BUILD_DIR]   (default build-windows-release)
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh
build=${1:-build-windows-release}
cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Release -DFONDREST_CORE_ONLY=ON -DFONDREST_TESTS=OFF -DFONDREST_WERROR=ON
cmake --build "$build" --target Upgrade
exe=$(realpath "$build/win32/Upgrade.exe")

# The DLLs it imports must all be Windows' own.
windows_dlls='^(kernel32|user32|gdi32|comctl32|odbc32|msvcrt|advapi32|shell32|ole32|ws2_32)\.dll$'
foreign=$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' \
          | tr '[:upper:]' '[:lower:]' | grep -Ev "$windows_dlls" || true)
if [ -n "$foreign" ]; then
  echo "Upgrade.exe needs DLLs that Windows does not have: $foreign" >&2
  exit 1
fi
echo "Imports only Windows' own DLLs:" \
     "$(x86_64-w64-mingw32-objdump -p "$exe" | sed -n 's/^[[:space:]]*DLL Name: //p' | tr '\n' ' ')"
echo "$exe"
