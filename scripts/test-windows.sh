#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with mingw-w64 the widget-free core (text,
# settings, engine, payload, db, session) and the Win32 window with
# Upgrade.exe, and runs their tests under Wine: the core's without a display;
# the window's and Upgrade.exe end to end under Xvfb against the native test
# server, run by the native build's win32_wine_tests in a Wine prefix of its
# own (tests/win32/upgrade_exe_test.cpp).
#
# Usage: test-windows.sh [BUILD_DIR] [NATIVE_BUILD_DIR]
#        (defaults build-windows and build-test, the tree scripts/test.sh builds)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
native=${2:-build-test}

# The programs that run on the Linux side are built natively.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFONDREST_TESTS=ON
fi
cmake --build "$native" --target win32_wine_tests

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Debug -DFONDREST_CORE_ONLY=ON -DFONDREST_WERROR=ON \
      -DFONDREST_WIN32_WINE_TESTS="$(realpath "$native")/tests/win32/win32_wine_tests"
cmake --build "$build"
cd "$build"
# One at a time: the first program run creates the core's Wine prefix. The
# window's tests make a prefix of their own, with a wineserver of their own
# that they start with its output away from ctest's pipes and end themselves.
ctest --output-on-failure --timeout 900
