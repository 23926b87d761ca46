#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need.
# Only packages that are missing are installed; run as root.
set -euo pipefail

packages=(cmake ninja-build g++ pkg-config qt6-base-dev unixodbc-dev tdsodbc
          libsqlite3-dev libgtest-dev libgmock-dev libbenchmark-dev
          xvfb xauth xdotool imagemagick fonts-dejavu-core fonts-liberation2
          libx11-dev libxcb1-dev libxcb-damage0-dev
          # The test server's TLS, and the certificates its tests make.
          libssl-dev openssl
          # The Tahoma the window is laid out for (the installer loads it itself).
          fonts-wine
          # The Debian package: its build, its check (lintian), its
          # dependencies, and reading the installed program's first box
          # through the accessibility bus.
          dpkg-dev desktop-file-utils lintian
          dbus-daemon at-spi2-core python3-gi gir1.2-atspi-2.0
          # The widget-free core cross-built for Windows and tested under Wine.
          mingw-w64 g++-mingw-w64-x86-64-posix googletest wine wine64
          # What the installer writes over a whole run (the end-to-end tests).
          strace
          # The command-line client the README's commands for the database use.
          freetds-bin)
# The conformance tests run a TDS client for Node.js (tedious, installed by
# npm into the build tree). A machine that has Node.js and npm from
# elsewhere keeps them; Debian's come only where they are missing.
if ! command -v node >/dev/null 2>&1 || ! command -v npm >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi
if [ "${FONDREST_WITH_FUZZ:-0}" = 1 ]; then
  packages+=(clang libclang-rt-14-dev)
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ "${#missing[@]}" -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    echo "These packages are missing and installing them needs root: ${missing[*]}" >&2
    exit 1
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
fi

# The ODBC driver must be registered under the name the installer looks for.
if ! odbcinst -q -d 2>/dev/null | grep -qx '\[FreeTDS\]'; then
  if [ "$(id -u)" -eq 0 ] && [ -f /usr/share/tdsodbc/odbcinst.ini ]; then
    odbcinst -i -d -f /usr/share/tdsodbc/odbcinst.ini >/dev/null
  fi
fi
