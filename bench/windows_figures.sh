#!/usr/bin/env bash
# Whole-process figures of Upgrade.exe, the Windows program, under Wine,
# measured in one run:
#
#   bash bench/windows_figures.sh
#
# Builds build-windows-bench (the Windows program and the yardstick, Release,
# cross-built) and the native build-bench (window_watch, the test server), and
# under a private Xvfb display, in a Wine prefix made for the run
# (scripts/wine-prefix.sh, one wineserver kept for all the starts):
#
# 1. Start-up: the time from starting a program until its first message box
#    has been drawn on the screen, for Upgrade.exe (its first "Внимание!"
#    question) and for the smallest Win32 program that shows one such box,
#    built twice (bench/minimal_win32_box.cpp): with Upgrade.exe's manifest
#    and the common controls of version 6 it asks for, so that the box is
#    the same ("cc6"), and bare. Under Wine the common controls of version 6
#    alone cost a program some 20 ms before its first box. All are
#    started the same way, through Wine, by bench/window_watch, which takes
#    the time just before it starts the program and sees the box's first
#    drawing through the display's DAMAGE extension; the program is then
#    ended. They are run in turn (A B C A B C ...), STARTUP_RUNS times each
#    after one unmeasured start of each; medians are compared.
# 2. A whole run against the test server: the time from the answer Yes to
#    "Установить обновление?" (the question box leaving the screen) until the
#    result notice ("Upgrade") is drawn, against the designed pacing of 39
#    ticks x 2 s = 78 s.
#
# The settings file is the prefix's own (C:\zorak\zorak.dll inside it); the
# machine's /c/zorak/zorak.dll is not touched.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

bash scripts/install-deps.sh

startup_runs=${STARTUP_RUNS:-11}
native=build-bench
windows=build-windows-bench
cmake -S . -B "$native" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_BENCH=ON -DFONDREST_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$native" --target fondrest-testserver window_watch -- -j2 >/dev/null
cmake -S . -B "$windows" -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DCMAKE_BUILD_TYPE=Release \
      -DFONDREST_CORE_ONLY=ON -DFONDREST_TESTS=OFF -DFONDREST_BENCH=ON >/dev/null
nice -n 10 cmake --build "$windows" --target Upgrade minimal_win32_box minimal_win32_box_cc6 -- -j2 >/dev/null

installer=$root/$windows/win32/Upgrade.exe
minimal=$root/$windows/bench/minimal_win32_box.exe
minimal_cc6=$root/$windows/bench/minimal_win32_box_cc6.exe
watch=$root/$native/bench/window_watch
server=$root/$native/testserver/fondrest-testserver
work=$root/$windows/wine-bench
mkdir -p "$work"
tmp=$(mktemp -d /tmp/fondrest-windows-figures.XXXXXX)

server_pid=""
xvfb_pid=""
run_pid=""
cleanup() {
  set +e
  [ -n "$run_pid" ] && kill "$run_pid" 2>/dev/null && wait "$run_pid" 2>/dev/null
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null && wait "$server_pid" 2>/dev/null
  [ -n "${WINEPREFIX:-}" ] && wineserver -k 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  rm -rf "$tmp"
}
trap cleanup EXIT

# shellcheck source=bench/figures.sh
. "$root/bench/figures.sh"
start_xvfb

export WINEPREFIX=$work/prefix
while IFS='=' read -r variable value; do
  export "$variable=$value"
done < <(bash scripts/wine-prefix.sh "$work")
unset LC_ALL LANGUAGE
echo "Wine prefix $WINEPREFIX ready ($(wine --version))"

startup_log=$tmp/startup.log

echo "== 1. Start-up under Wine: program start until its first message box is drawn ($startup_runs runs each, interleaved)"
cd "$tmp"
startup_sample minimal_win32_box wine "$minimal_cc6" >/dev/null
startup_sample minimal_win32_box wine "$minimal" >/dev/null
startup_sample 'Внимание!' wine "$installer" >/dev/null
declare -A times cpu
for _ in $(seq "$startup_runs"); do
  for program in cc6 bare installer; do
    case $program in
      cc6) sample=$(startup_sample minimal_win32_box wine "$minimal_cc6") ;;
      bare) sample=$(startup_sample minimal_win32_box wine "$minimal") ;;
      installer) sample=$(startup_sample 'Внимание!' wine "$installer") ;;
    esac
    read -r t _ c <<<"$sample"
    times[$program]+="$t " cpu[$program]+="$c "
  done
done
cd "$root"
declare -A ms cpu_ms
for program in cc6 bare installer; do
  ms[$program]=$(printf '%s\n' ${times[$program]} | median)
  cpu_ms[$program]=$(printf '%s\n' ${cpu[$program]} | median)
done
echo "minimal_win32_box_cc6: median ${ms[cc6]} ms (${times[cc6]}), CPU ${cpu_ms[cc6]} ms"
echo "minimal_win32_box:     median ${ms[bare]} ms (${times[bare]}), CPU ${cpu_ms[bare]} ms"
echo "Upgrade.exe:           median ${ms[installer]} ms (${times[installer]}), CPU ${cpu_ms[installer]} ms"
# CPU time of the Windows process (user + system, up to the box's first
# frame and the end that follows it) is less at the mercy of other work on
# the machine; the wineserver's share is in neither.
echo "Against the bare box: $(ratio "${ms[installer]}" "${ms[bare]}") (CPU $(ratio "${cpu_ms[installer]}" "${cpu_ms[bare]}"))"
echo "WINDOWS_STARTUP_RATIO=$(ratio "${ms[installer]}" "${ms[cc6]}") (CPU $(ratio "${cpu_ms[installer]}" "${cpu_ms[cc6]}");" \
     "against the same box with the same manifest; target <= 1.1)"
echo
echo "== 2. A whole run of Upgrade.exe under Wine against the test server"
start_test_server "$server" "$tmp"
mkdir -p "$WINEPREFIX/drive_c/zorak"
printf 'Server Name=127.0.0.1,%s\r\nDatabase Name=velmora\r\nUser Name=sa\r\nPassword=\r\n' "$port" \
  >"$WINEPREFIX/drive_c/zorak/zorak.dll"

events=$tmp/run.log
mkdir -p "$tmp/run"
(cd "$tmp/run" && exec "$watch" -- wine "$installer" >"$events" 2>"$tmp/run.err") &
run_pid=$!

# Wine draws the window's frame itself: the client area begins 3 pixels in
# and 22 down.
click_client() { xdotool mousemove --window "$1" $(($2 + 3)) $(($3 + 22)) click 1; }

w=$(wait_event PAINT 'Внимание!' 1 30); answer_yes "$w"
w=$(wait_event PAINT 'Внимание!' 2 10); answer_yes "$w"
main=$(wait_event PAINT 'Установка обновления ПК "Фондрест"' 1 15)
sleep 0.3
click_client "$main" 331 349   # "Выполнить"
w=$(wait_event PAINT 'Внимание!' 3 40); answer_yes "$w"
echo "Answered Yes to \"Установить обновление?\"; the run takes about 80 s"
notice=$(wait_event PAINT Upgrade 1 200)
sleep 0.3
xdotool windowfocus "$notice" 2>/dev/null; sleep 0.2; xdotool key space   # OK
sleep 0.5
click_client "$main" 425 349   # "Закрыть"
for _ in $(seq 100); do kill -0 "$run_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$run_pid" 2>/dev/null && { echo "Upgrade.exe did not end after Закрыть." >&2; exit 1; }
wait "$run_pid" || true
run_pid=""

read -r yes_at notice_at run_s <<<"$(run_times)"
report_clean_run "$tmp/run/upgrade.log" "$tmp/transcript.txt"
echo "Run: Yes at ${yes_at} ms, result notice drawn at ${notice_at} ms after start"
echo "WINDOWS_RUN_SECONDS=${run_s} WINDOWS_RUN_RATIO=$(ratio "$run_s" 78) (against 78 s; target <= 1.03)"
