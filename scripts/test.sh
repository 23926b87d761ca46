#!/usr/bin/env bash
# Installs what is missing, builds everything with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test: first the Windows build
# (the widget-free core and Upgrade.exe, cross-built) under Wine and the
# Debian package (built, installed, its program started, removed), then the
# whole suite.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/install-deps.sh

build=${FONDREST_TEST_BUILD:-build-test}
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
      -DFONDREST_SANITIZE=ON -DFONDREST_WERROR=ON -DFONDREST_TESTS=ON
cmake --build "$build"

# A failure here is reported at the end; the suite runs all the same.
failed=()
step() { # name, command...
  local name=$1 start=$SECONDS
  shift
  echo "=== $name"
  if "$@"; then
    echo "=== $name: passed in $((SECONDS - start)) s"
  else
    echo "=== $name: FAILED after $((SECONDS - start)) s"
    failed+=("$name")
  fi
}
# The Windows tests use the test server, the launcher and the runner of the
# window's tests built above.
step "Windows build under Wine" bash scripts/test-windows.sh "${FONDREST_WINDOWS_BUILD:-build-windows}" "$build"
# The package's check drives the installed program against the test server
# of the build above.
step "Debian package" env FONDREST_TESTSERVER="$(cd "$build" && pwd)/testserver/fondrest-testserver" \
  bash scripts/test-package.sh "${FONDREST_PACKAGE_BUILD:-build-package}"

export QT_QPA_PLATFORM=offscreen
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
# Qt and fontconfig keep caches alive until exit; leak reports from them are noise.
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=0:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
cd "$build"
status=0
ctest --output-on-failure -j2 --timeout 900 || status=$?
if [ "${#failed[@]}" -gt 0 ]; then
  printf 'FAILED before the suite: %s\n' "${failed[@]}" >&2
  status=1
fi
exit "$status"
