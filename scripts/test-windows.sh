#!/usr/bin/env bash
# Cross-builds for 64-bit Windows with mingw-w64 the widget-free core (text,
# settings, engine, payload, db, session) and the Win32 window with
# Upgrade.exe, and runs their tests under Wine:
# - the core's without a display; the database layer's server tests against
#   Linux test servers that the native build's fondrest-test-launcher starts
#   for them;
# - the window's and Upgrade.exe end to end under Xvfb against the native
#   test server, run by the native build's win32_wine_tests in a Wine prefix
#   of their own (tests/win32/upgrade_exe_test.cpp).
#
# Usage: test-windows.sh [BUILD_DIR] [NATIVE_BUILD_DIR]
#        (defaults build-windows and build-test, the tree scripts/test.sh builds)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-windows}
native=${2:-build-test}

# The launcher, the test server and the runner of the window's tests are
# programs of the native build.
if [ ! -f "$native/CMakeCache.txt" ]; then
  cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DFONDREST_TESTS=ON
fi
cmake --build "$native" --target fondrest-test-launcher fondrest-testserver win32_wine_tests

cmake -S . -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake \
      -DCMAKE_BUILD_TYPE=Debug -DFONDREST_CORE_ONLY=ON -DFONDREST_WERROR=ON \
      -DFONDREST_TEST_LAUNCHER="$(realpath "$native")/tests/fondrest-test-launcher" \
      -DFONDREST_WIN32_WINE_TESTS="$(realpath "$native")/tests/win32/win32_wine_tests"
cmake --build "$build"

# One wineserver for the whole run, in the prefix the toolchain file gives
# the core's tests, and Wine's own services started with it, all with their
# output away from ctest: started by a test, they would inherit its pipes and
# hold ctest until they end. They are ended when this script ends. The
# window's tests make a prefix of their own, with a wineserver of their own
# that they start the same way and end themselves.
export WINEPREFIX WINEDEBUG=-all
WINEPREFIX=$(realpath "$build")/wineprefix
mkdir -p "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineserver -p 300 </dev/null >/dev/null 2>&1
WINEDLLOVERRIDES=mscoree,mshtml= wine wineboot </dev/null >/dev/null 2>&1

cd "$build"
ctest --output-on-failure -j2 --timeout 900
