#!/usr/bin/env bash
# Makes a Wine prefix in which Upgrade.exe runs as on a Russian Windows, for
# the tests and the benchmarks of the Windows program:
# - the system's boxes in Russian ("Да", "Нет"): a Russian UTF-8 locale made
#   into DIR/locale (LOCPATH), without changing the machine;
# - Wine's own fonts (Tahoma for the window, Marlett for the frame's close
#   box) copied into C:\windows\Fonts, as Windows has them: Debian's Wine
#   does not load them from where it installs them;
# - Wine's frames drawn by Wine itself ("Managed" off): no window manager
#   runs here, and a managed window would wait some 2 s after every box;
# - one wineserver kept for the prefix while programs come and go (it ends
#   a minute after the last one, should nobody end it), with its output away
#   from the caller's: a wineserver started by a Wine program would inherit
#   that program's pipes and keep whoever reads them waiting.
#
# Usage: wine-prefix.sh DIR
#   DISPLAY must name the X server the programs will use. The prefix is made
#   anew in DIR/prefix. Prints the environment the programs need, one
#   VARIABLE=VALUE a line. End the wineserver with
#   WINEPREFIX=DIR/prefix wineserver -k.
set -euo pipefail
dir=$(realpath -m "$1")
mkdir -p "$dir"

locales=$dir/locale
if [ ! -f "$locales/ru_RU.UTF-8/LC_CTYPE" ]; then
  mkdir -p "$locales"
  localedef -i ru_RU -f UTF-8 "$locales/ru_RU.UTF-8" >&2
fi

export WINEPREFIX=$dir/prefix WINEDEBUG=-all LOCPATH=$locales LANG=ru_RU.UTF-8
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'
unset LC_ALL LANGUAGE
if [ -d "$WINEPREFIX" ]; then
  wineserver -k </dev/null >/dev/null 2>&1 || true
  rm -rf "$WINEPREFIX"
fi
mkdir -p "$WINEPREFIX"
wineserver -p 60 </dev/null >/dev/null 2>&1
wine wineboot --init </dev/null >/dev/null 2>&1
wine reg add 'HKCU\Software\Wine\X11 Driver' /v Managed /t REG_SZ /d N /f </dev/null >/dev/null 2>&1
cp /usr/share/wine/fonts/*.ttf "$WINEPREFIX/drive_c/windows/Fonts/"

for variable in WINEPREFIX WINEDEBUG WINEDLLOVERRIDES LOCPATH LANG; do
  printf '%s=%s\n' "$variable" "${!variable}"
done
