#!/usr/bin/env bash
# Whole-process figures of the installer, measured in one run:
#
#   bash bench/process_figures.sh
#
# Builds build-bench (Release) and, under a private Xvfb display:
#
# 1. Start-up: the time from starting a program until its first message box
#    has been drawn on the screen, for the installer (its first "Внимание!"
#    question) and for bench/minimal_box (the smallest Qt program that shows
#    one such box). Both are started the same way, by bench/window_watch,
#    which takes the time just before it starts the program and sees the
#    box's first drawing through the display's DAMAGE extension; the program
#    is then ended. The two are run in turn (A B A B ...), STARTUP_RUNS times
#    each after one unmeasured start of each; medians are compared.
# 2. A whole run against the test server: the time from the answer Yes to
#    "Установить обновление?" (the question box leaving the screen) until the
#    result notice (a box named after the application, "Upgrade") is drawn,
#    against the designed pacing of 39 ticks x 2 s = 78 s.
# 3. The installer's peak resident memory over that whole run: ru_maxrss of
#    the ended process (window_watch is its parent), and VmHWM read from
#    /proc just before the notice is answered.
#
# The test server runs on a free port that it picks itself; the settings file
# /c/zorak/zorak.dll names "127.0.0.1,PORT". A settings file already there is
# kept and put back afterwards, as scripts/demo.sh does.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

startup_runs=${STARTUP_RUNS:-11}
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_BENCH=ON -DFONDREST_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$build" --target Upgrade fondrest-testserver minimal_box window_watch -- -j2 >/dev/null

installer=$root/$build/qt/Upgrade
minimal=$root/$build/bench/minimal_box
watch=$root/$build/bench/window_watch
server=$root/$build/testserver/fondrest-testserver
settings=/c/zorak/zorak.dll
work=$(mktemp -d /tmp/fondrest-figures.XXXXXX)

backup=""
wrote_settings=0
made_dir=0
server_pid=""
xvfb_pid=""
run_pid=""
cleanup() {
  set +e
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  if [ -n "$backup" ]; then
    cp -p "$backup" "$settings" && rm -f "$backup"
  elif [ "$wrote_settings" = 1 ]; then
    rm -f "$settings"
    [ "$made_dir" = 1 ] && rmdir /c/zorak /c 2>/dev/null
  fi
  rm -rf "$work"
}
trap cleanup EXIT

# shellcheck source=bench/figures.sh
. "$root/bench/figures.sh"
start_xvfb
export QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$work}

startup_log=$work/startup.log

echo "== 1. Start-up: program start until its first message box is drawn ($startup_runs runs each, interleaved)"
# Started from an empty directory: the installer would write nothing there anyway.
cd "$work"
startup_sample minimal_box "$minimal" >/dev/null
startup_sample 'Внимание!' "$installer" >/dev/null
minimal_times=() minimal_cpu=() installer_times=() installer_cpu=() installer_rss=()
for _ in $(seq "$startup_runs"); do
  read -r t _ c <<<"$(startup_sample minimal_box "$minimal")"; [ -n "$c" ] || exit 1
  minimal_times+=("$t") minimal_cpu+=("$c")
  read -r t m c <<<"$(startup_sample 'Внимание!' "$installer")"; [ -n "$c" ] || exit 1
  installer_times+=("$t") installer_rss+=("$m") installer_cpu+=("$c")
done
cd "$root"
minimal_ms=$(printf '%s\n' "${minimal_times[@]}" | median)
installer_ms=$(printf '%s\n' "${installer_times[@]}" | median)
startup_ratio=$(ratio "$installer_ms" "$minimal_ms")
echo "minimal_box: median ${minimal_ms} ms (${minimal_times[*]})"
echo "installer:   median ${installer_ms} ms (${installer_times[*]})"
echo "installer peak RSS up to its first question: median $(printf '%s\n' "${installer_rss[@]}" | median) KiB"
# CPU time (user + system, up to the box's first frame and the end that
# follows it) is less at the mercy of other work on the machine.
minimal_cpu_ms=$(printf '%s\n' "${minimal_cpu[@]}" | median)
installer_cpu_ms=$(printf '%s\n' "${installer_cpu[@]}" | median)
echo "CPU time: minimal_box median ${minimal_cpu_ms} ms, installer median ${installer_cpu_ms} ms," \
     "ratio $(ratio "$installer_cpu_ms" "$minimal_cpu_ms")"
echo "STARTUP_RATIO=${startup_ratio} (target <= 1.2)"

echo
echo "== 2, 3. A whole run against the test server"
start_test_server "$server" "$work"

[ -d /c/zorak ] || made_dir=1
mkdir -p /c/zorak
if [ -e "$settings" ]; then
  backup=$(mktemp /tmp/zorak.dll.XXXXXX)
  cp -p "$settings" "$backup"
  echo "Kept the existing $settings; it is put back at the end"
fi
wrote_settings=1
printf 'Server Name=127.0.0.1,%s\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=\r\n' "$port" >"$settings"
echo "Test server on 127.0.0.1:$port; settings file names \"127.0.0.1,$port\""

# The installer is driven through its window as scripts/drive-installer.sh
# does; window_watch records when each box appears, is drawn and goes.
events=$work/run.log
mkdir -p "$work/run"
(cd "$work/run" && exec "$watch" -- "$installer" >"$events" 2>"$work/run.err") &
run_pid=$!

w=$(wait_event PAINT 'Внимание!' 1 30); answer_yes "$w"
w=$(wait_event PAINT 'Внимание!' 2 10); answer_yes "$w"
main=$(wait_event PAINT 'Установка обновления ПК "Фондрест"' 1 15)
sleep 0.3
xdotool mousemove --window "$main" 331 349 click 1   # "Выполнить"
w=$(wait_event PAINT 'Внимание!' 3 40); answer_yes "$w"
echo "Answered Yes to \"Установить обновление?\"; the run takes about 80 s"
notice=$(wait_event PAINT Upgrade 1 200)
installer_pid=$(awk '$2 == "START" {print $3; exit}' "$events")
hwm=$(awk '/^VmHWM:/ {print $2}' "/proc/$installer_pid/status")
sleep 0.3
xdotool windowfocus "$notice" 2>/dev/null; sleep 0.2; xdotool key space   # OK
sleep 0.5
xdotool mousemove --window "$main" 425 349 click 1   # "Закрыть"
for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && { echo "The installer did not end after Закрыть." >&2; exit 1; }
wait "$run_pid" || true
run_pid=""

read -r yes_at notice_at run_s <<<"$(run_times)"
run_ratio=$(ratio "$run_s" 78)
maxrss=$(awk '$2 == "EXIT" {sub("maxrss_kib=", "", $4); print $4}' "$events")
report_clean_run "$work/run/upgrade.log" "$work/transcript.txt"
echo "Run: Yes at ${yes_at} ms, result notice drawn at ${notice_at} ms after start"
echo "RUN_SECONDS=${run_s} RUN_RATIO=${run_ratio} (against 78 s; target <= 1.03)"
peak=$(( maxrss > hwm ? maxrss : hwm ))
echo "PEAK_RSS_KIB=${peak} ($(awk -v k="$peak" 'BEGIN {printf "%.1f", k / 1024}') MiB; the larger of ru_maxrss at exit," \
     "${maxrss} KiB, and VmHWM before the notice was answered, ${hwm} KiB; target < 80 MB)"
