#!/usr/bin/env bash
# Builds the Debian package and checks it as an administrator meets it:
# - what it holds and needs, and that lintian finds no error in it;
# - that installing it registers the SQL Server driver with unixODBC: the
#   driver's package (tdsodbc) is purged and its registration removed first,
#   so the registration can only come from the install;
# - the installed program started as the desktop entry starts it: its first
#   question box, read through the accessibility bus, answered No;
# - where the update log lands when the desktop entry's command is started
#   as a menu does, in the root folder and in the home folder, as root and
#   as an ordinary account made for the test: each run is driven to "Да" to
#   "Установить обновление?" against the test server, with a settings file
#   written by the README's recipe (a Cyrillic database name and password);
# - that removing the package leaves no program behind.
# Run as root; the package must not be installed for anything else on this
# machine, since it is removed afterwards. tdsodbc is installed again (and
# marked as installed by hand when it was).
#
# Usage: test-package.sh [BUILD_DIR]   (default build-package)
#   FONDREST_TESTSERVER may name a built test server to use; without it one
#   is built in BUILD_DIR.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-package}
package=fondrest-update

checks=0
failures=0
check() { # description, command...
  local what=$1; shift
  checks=$((checks + 1))
  if "$@"; then
    echo "ok: $what"
  else
    echo "FAILED: $what"
    failures=$((failures + 1))
  fi
}

apt_get() { DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout=900 -qq "$@"; }
installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# --- Build ------------------------------------------------------------------
testserver=${FONDREST_TESTSERVER:-}
targets=(Upgrade fondrest_update_sql fondrest_package_files)
if [ -z "$testserver" ]; then
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_TESTS=ON >/dev/null
  targets+=(fondrest-testserver)
  testserver=$root/$build/testserver/fondrest-testserver
else
  cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_TESTS=OFF >/dev/null
fi
cmake --build "$build" --target "${targets[@]}"
rm -f "$build"/${package}_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
deb=$(ls -t "$build"/${package}_*.deb | head -n 1)
echo "package: $deb ($(du -k "$deb" | cut -f1) KiB)"
dpkg-deb -c "$deb"
dpkg-deb -f "$deb" Package Version Maintainer Depends Installed-Size

# --- What the package holds and needs ------------------------------------------
contents=$(dpkg-deb -c "$deb" | awk '{print $NF}')
doc=./usr/share/doc/$package
for f in ./usr/lib/$package/Upgrade ./usr/bin/$package ./usr/share/applications/$package.desktop \
         ./usr/share/icons/hicolor/64x64/apps/$package.png ./usr/share/man/man1/$package.1.gz \
         $doc/README.md $doc/update.sql $doc/copyright $doc/changelog.gz; do
  check "the package holds $f" grep -qx "$f" <<<"$contents"
done
depends=$(dpkg-deb -f "$deb" Depends)
for d in libqt6widgets6 libodbc2 tdsodbc fonts-wine fonts-liberation2; do
  check "the package depends on $d" grep -Eq "(^|, )$d( |,|$)" <<<"$depends"
done
check "no sanitizer run time is linked" bash -c '! grep -Eq "libasan|libubsan" <<<"$1"' _ "$depends"
check "the shipped update's T-SQL is the one the build wrote" \
  bash -c 'cmp -s <(dpkg-deb --fsys-tarfile "$1" | tar -xOf - "$2") "$3"' _ "$deb" "$doc/update.sql" \
  "$build/packaging/update.sql"

lintian_out=$(lintian --fail-on error "$deb" 2>&1) && lintian_status=0 || lintian_status=$?
echo "$lintian_out"
check "lintian reports no error" test "$lintian_status" -eq 0
check "no lintian line is an error" bash -c '! grep -q "^E:" <<<"$1"' _ "$lintian_out"

# --- Install: the driver's registration comes with it -----------------------------
tdsodbc_by_hand=$(apt-mark showmanual tdsodbc)
work=$(mktemp -d)
settings=/c/zorak/zorak.dll
settings_backup=""
made_settings_folder=""
server_pid=""
xvfb_pid=""
account=fondrest-pkgtest
account_made=""
cleanup() {
  set +e
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  [ -n "$account_made" ] && userdel -r "$account" >/dev/null 2>&1
  if [ -n "$settings_backup" ]; then
    cp -p "$settings_backup" "$settings"
  elif [ -n "$made_settings_folder" ]; then
    rm -f "$settings"; rmdir /c/zorak /c 2>/dev/null
  fi
  if installed "$package"; then apt_get remove --purge -y "$package" >/dev/null; fi
  installed tdsodbc || apt_get install -y --no-install-recommends tdsodbc >/dev/null
  [ -n "$tdsodbc_by_hand" ] && apt-mark manual tdsodbc >/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

if installed "$package"; then apt_get remove --purge -y "$package" >/dev/null; fi
# dpkg, not apt: a package that needs tdsodbc makes this fail rather than go.
if installed tdsodbc; then dpkg --purge tdsodbc >/dev/null; fi
for _ in 1 2 3 4 5; do # the registration counts its users
  odbcinst -q -d -n FreeTDS >/dev/null 2>&1 || break
  odbcinst -u -d -n FreeTDS >/dev/null 2>&1
done
check "before the install no driver is registered as FreeTDS" \
  bash -c '! odbcinst -q -d 2>/dev/null | grep -qx "\[FreeTDS\]"'
apt_get install -y --no-install-recommends "$root/$deb" >/dev/null
check "the package is installed" dpkg-query -W "$package"
check "tdsodbc came with it" installed tdsodbc
check "the install registered the driver with unixODBC as FreeTDS" bash -c "odbcinst -q -d | grep -qx '\[FreeTDS\]'"
driver=$(odbcinst -q -d -n FreeTDS 2>/dev/null | sed -n 's/^Driver=//p') || true
check "the registered driver ($driver) is tdsodbc's" \
  bash -c 'dpkg -S "$(basename "$1")" 2>/dev/null | grep -q "^tdsodbc"' _ "$driver"
desktop=/usr/share/applications/$package.desktop
check "the desktop entry is valid" desktop-file-validate "$desktop"
command=$(sed -n 's/^Exec=//p' "$desktop")
check "the desktop entry starts the launcher ($command)" test "$command" = "/usr/bin/$package"
check "the program file is named Upgrade" test -x "/usr/lib/$package/Upgrade"
check "the guide is installed" test -s "/usr/share/doc/$package/README.md"

# --- The installed program's first question ------------------------------------
# Under Xvfb and a private session bus: the program starts as the desktop
# entry starts it, its first question box is read through the accessibility
# bus (caption, text, buttons, default button), a screenshot is taken and
# "Нет" is pressed, which ends the program.
expected=$'Перед установкой обновления ОБЯЗАТЕЛЬНО:\r\n1. СОЗДАТЬ РЕЗЕРВНУЮ КОПИЮ БАЗЫ ДАННЫХ! (см. Руководство пользователя).\r\n2. Перезагрузить компьютер.\r\n \r\nПродолжить установку обновления?'
mkdir -p "$work/question-home"
cat >"$work/first-question.sh" <<'SCRIPT'
set -uo pipefail
command=$1 work=$2 reader=$3
export QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 HOME=$work/question-home
cd "$work"
"$command" >"$work/program.out" 2>&1 &
pid=$!
wid=
for _ in $(seq 300); do # up to 60 s: only a hang takes that long
  wid=$(xdotool search --onlyvisible --name '^Внимание!$' 2>/dev/null | head -n 1)
  [ -n "$wid" ] && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.2
done
[ -n "$wid" ] && sleep 0.5 && import -window "$wid" "$work/first-question.png" 2>/dev/null
"$reader" Upgrade 'Внимание!' --press 'Нет' --timeout 60 >"$work/box.json"
# Up to 30 s for the program to end: only a hang takes that long.
for _ in $(seq 150); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
if kill -0 "$pid" 2>/dev/null; then
  echo "the program did not end after No"; kill "$pid"; exit 1
fi
wait "$pid"
echo "exit code $?"
SCRIPT
outcome=$(timeout 300 xvfb-run -a -s "-screen 0 1024x768x24 -nolisten tcp" \
          dbus-run-session -- bash "$work/first-question.sh" "$command" "$work" "$root/scripts/read-box.py" \
          2>"$work/session.err" || true)
echo "$outcome"
box=$(cat "$work/box.json" 2>/dev/null || true)
echo "first question box: $box"
field() { /usr/bin/python3 -c 'import json, sys; print(json.loads(sys.argv[1])[sys.argv[2]], end="")' "$box" "$1" 2>/dev/null; }
check "the first question box is captioned Внимание!" test "$(field caption)" = 'Внимание!'
check "the first question box asks the first backup question, exactly" test "$(field text)" = "$expected"
check "its buttons are Да and Нет, Нет the default" \
  test "$(field buttons)|$(field default)" = "['Да', 'Нет']|Нет"
check "Нет ends the program with exit code 0" grep -qx 'exit code 0' <<<"$outcome"
if [ -f "$work/first-question.png" ]; then
  mkdir -p "$build/shots" && cp "$work/first-question.png" "$build/shots/"
  echo "screenshot: $build/shots/first-question.png"
fi

# --- Where the update log lands when the menu starts the program ------------------
# The test server on a free port, with a Cyrillic database and password.
database='Учёт_ОС'
password='Скидка50%off'
"$testserver" --port 0 --login "sa:$password" --database "$database" --demo >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 300); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
port=$(sed -n 's/^listening on 127\.0\.0\.1://p' "$work/server.out")
check "the test server listens" test -n "$port"

# The settings file, written by the README's recipe with the values typed in.
if [ -e "$settings" ]; then
  settings_backup=$work/zorak.dll.kept
  cp -p "$settings" "$settings_backup"
elif [ ! -d /c/zorak ]; then
  made_settings_folder=yes
fi
bash scripts/readme-block.sh settings-file >"$work/recipe.sh"
printf '%s\n' "127.0.0.1,$port" "$database" sa "$password" | LC_ALL=C.UTF-8 bash "$work/recipe.sh" >/dev/null
check "the README's recipe wrote the settings file for root alone" test "$(stat -c %a:%U "$settings")" = 600:root

# A display of the test's own, with a key that the account made below gets
# a copy of.
display=
for n in $(seq 300 399); do
  if [ ! -e "/tmp/.X11-unix/X$n" ] && [ ! -e "/tmp/.X$n-lock" ]; then display=:$n; break; fi
done
xauth=$work/xauthority
xauth -q -f "$xauth" add "$display" . "$(mcookie)"
Xvfb "$display" -auth "$xauth" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -e "/tmp/.X11-unix/X${display#:}" ] && break; sleep 0.1; done

# A throwaway ordinary account, removed at the end.
if id "$account" >/dev/null 2>&1; then userdel -r "$account" >/dev/null 2>&1 || true; fi
useradd --create-home --shell /bin/sh "$account"
account_made=yes
account_home=$(getent passwd "$account" | cut -d: -f6)

# Where upgrade.log stands in a folder, to tell whether a run changed it.
log_state() { stat -c '%i %Y %s' "$1/upgrade.log" 2>/dev/null || echo absent; }

for who in root "$account"; do
  if [ "$who" = root ]; then
    home=$work/root-home
    mkdir -p "$home"
    chown root: "$settings"
    as=()
  else
    home=$account_home
    # As the guide says: the file belongs to the account that runs the installer.
    chown "$who:" "$settings"
    as=(setpriv --reuid "$who" --regid "$who" --init-groups)
  fi
  cp "$xauth" "$home/.Xauthority" && chown "$who:" "$home/.Xauthority" && chmod 600 "$home/.Xauthority"
  install -d -o "$who" -m 700 "$home/.runtime"
  for start in / "$home"; do
    rm -rf "$home/fondrest-update"
    before=$(log_state "$start")
    cat >"$work/start-from-menu.sh" <<SCRIPT
#!/bin/sh
cd '$start' || exit 1
exec ${as[*]} env -i HOME='$home' USER='$who' LOGNAME='$who' PATH=/usr/bin:/bin LANG=C.UTF-8 \
  DISPLAY='$display' XAUTHORITY='$home/.Xauthority' XDG_RUNTIME_DIR='$home/.runtime' '$command'
SCRIPT
    chmod 755 "$work/start-from-menu.sh"
    echo "== as $who, from the menu, started in $start"
    DISPLAY=$display XAUTHORITY=$xauth timeout 300 bash scripts/drive-installer.sh "$work/start-from-menu.sh" \
      "$work/shots" stop-once-logged "$home/fondrest-update" "$start" || true
    check "as $who, started in $start: upgrade.log is in $home/fondrest-update" \
      test -f "$home/fondrest-update/upgrade.log"
    check "as $who, started in $start: the log belongs to $who" \
      test "$(stat -c %U "$home/fondrest-update/upgrade.log" 2>/dev/null)" = "$who"
    check "as $who, started in $start: no upgrade.log was made or changed there" \
      test "$(log_state "$start")" = "$before"
  done
done
chown root: "$settings"

# --- Remove -------------------------------------------------------------------
apt_get remove --purge -y "$package" >/dev/null
check "removing the package leaves no program behind" \
  bash -c '! test -e "/usr/lib/$1/Upgrade" && ! test -e "/usr/bin/$1"' _ "$package"

echo "package: $((checks - failures)) passed, $failures failed"
[ "$failures" -eq 0 ]
