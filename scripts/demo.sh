#!/usr/bin/env bash
# Runs the installer's whole job against the bundled test server.
#
# Installs what is missing, builds, starts the test server (a stand-in for
# SQL Server, see testserver/README.md) on 127.0.0.1:1433 with the demo
# database "velmora", writes the settings file at the path the installer
# reads (any file already there is kept and put back afterwards) and starts
# the installer. With a display the window is yours; without one the
# installer runs under Xvfb and is driven through its window, with
# screenshots of every stage saved under docs/screenshots/.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

build=build-demo
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_TESTS=ON >/dev/null
cmake --build "$build" --target Upgrade fondrest-testserver fondrest-query

installer=$root/$build/qt/Upgrade
server=$root/$build/testserver/fondrest-testserver
query=$root/$build/tests/fondrest-query
work=$(mktemp -d /tmp/fondrest-demo.XXXXXX)
settings=/c/zorak/zorak.dll

if (exec 3<>/dev/tcp/127.0.0.1/1433) 2>/dev/null; then
  echo "Port 1433 on 127.0.0.1 is already in use; stop whatever listens there and try again." >&2
  exit 1
fi

backup=""
server_pid=""
xvfb_pid=""
cleanup() {
  set +e
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  if [ -n "$backup" ]; then
    cp -p "$backup" "$settings" && rm -f "$backup"
  else
    rm -f "$settings"
    rmdir /c/zorak /c 2>/dev/null || true
  fi
}
trap cleanup EXIT

echo "== Starting the test server (a stand-in for SQL Server) on 127.0.0.1:1433 with the demo database"
"$server" --port 1433 --login sa: --database velmora --demo \
          --data-dir "$work/data" --transcript "$work/transcript.txt" >"$work/server.out" 2>&1 &
server_pid=$!
for _ in $(seq 1 50); do grep -q listening "$work/server.out" 2>/dev/null && break; sleep 0.1; done
grep -q listening "$work/server.out" || { cat "$work/server.out"; echo "The test server did not start." >&2; exit 1; }

mkdir -p /c/zorak
if [ -e "$settings" ]; then
  backup=$(mktemp /tmp/zorak.dll.XXXXXX)
  cp -p "$settings" "$backup"
  echo "== Kept the existing $settings; it is put back at the end"
fi
printf 'Server Name=.\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=\r\n' >"$settings"
echo "== Settings file $settings: server \".\", database \"velmora\", user \"sa\""

snapshot() {
  "$query" --port 1433 --user sa --password '' --database velmora --file "$root/scripts/demo-snapshot.sql"
}
snapshot >"$work/before.txt"

# How long the run took: from "Да" to "Установить обновление?", when the
# update log appears, to the result notice, the box captioned with the
# program's name. Written to $work/run-seconds.
watch_run_time() {
  while [ ! -e "$work/upgrade.log" ]; do sleep 0.1; done
  local start
  start=$(date +%s.%N)
  until xdotool search --onlyvisible --name '^Upgrade$' >/dev/null 2>&1; do sleep 0.2; done
  awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f\n", b - a }' >"$work/run-seconds"
}

cd "$work"
if [ -n "${DISPLAY:-}" ] && xdotool getdisplaygeometry >/dev/null 2>&1; then
  echo "== Starting the installer on your display; the update log goes to $work/upgrade.log"
  watch_run_time &
  watcher_pid=$!
  "$installer" || true
  kill "$watcher_pid" 2>/dev/null || true
  wait "$watcher_pid" 2>/dev/null || true
else
  echo "== No display: running the installer under Xvfb and driving it through its window"
  export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
  display=:$((90 + RANDOM % 100))
  Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  sleep 1
  DISPLAY=$display bash "$root/scripts/drive-installer.sh" "$installer" "$root/docs/screenshots" | tee "$work/driver.out"
  sed -n 's/^RUN_SECONDS=//p' "$work/driver.out" >"$work/run-seconds"
fi
cd "$root"

snapshot >"$work/after.txt"
echo
echo "================ Result ================"
size=$(stat -c %s "$work/upgrade.log" 2>/dev/null || echo missing)
errors=$(grep -c '^ERROR' "$work/upgrade.log" 2>/dev/null || true)
echo "Update log $work/upgrade.log: $size bytes, failed batches: ${errors:-0}"
run_seconds=$(cat "$work/run-seconds" 2>/dev/null || true)
echo "Run time, from \"Да\" to the result notice: ${run_seconds:-not measured (the run did not reach its result)}${run_seconds:+ s}"
if [ "$size" != 0 ] && [ "$size" != missing ]; then
  echo "---- upgrade.log (Windows-1251) ----"
  iconv -f CP1251 -t UTF-8 "$work/upgrade.log" | tr -d '\r'
fi
# The installer's connection is the one that began with the lock timeout.
installer_batches=$(awk '
  /^#(batch|rpc) conn=/ { split($2, c, "="); conn = c[2]; split($3, l, "="); len = l[2];
                          getline text; if (!(conn in seen)) { seen[conn] = 1; if (text == "SET LOCK_TIMEOUT 2000") mine = conn }
                          count[conn]++ }
  END { print count[mine] + 0 }' "$work/transcript.txt")
echo "Batches the installer sent: $installer_batches (SET LOCK_TIMEOUT 2000, the version query and the 37 batches of the update)"
echo "---- database before -> after (lines that changed) ----"
diff "$work/before.txt" "$work/after.txt" || true
if [ "$size" = 0 ]; then
  echo "RESULT: the update was installed successfully."
else
  echo "RESULT: the update was NOT installed cleanly."
fi
