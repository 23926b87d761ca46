#!/usr/bin/env bash
# Whole-process figures of the installer (SKELETON: only the start-up
# comparison is implemented so far).
#
#   bash bench/process_figures.sh [INSTALLER]
#
# Start-up: under a private Xvfb display, the time from starting a program
# until its first message box is on the screen, for bench/minimal_box (a Qt
# program that shows one message box and exits when it is painted) and, when
# INSTALLER is given, for the installer (until its first "Внимание!" question
# appears; it is then ended). Each is measured five times; the median is shown,
# with the installer's peak resident memory up to that point.
#
# Not yet implemented (they need the finished installer and its demo run):
#   - the wall time of a whole run against the test server, to compare with
#     the 39 ticks x 2 s of the timer;
#   - the peak memory over a whole run.
set -euo pipefail
cd "$(dirname "$0")/.."

installer=${1:-}
build=build-bench
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DFONDREST_BENCH=ON -DFONDREST_TESTS=OFF >/dev/null
nice -n 10 cmake --build "$build" --target minimal_box -- -j2

# A private X display.
display=99
while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
export DISPLAY=":$display" QT_QPA_PLATFORM=xcb
export XDG_RUNTIME_DIR=${XDG_RUNTIME_DIR:-$(mktemp -d)}
for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done

now_ms() { date +%s%3N; }
median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }

# minimal_box exits by itself once its box is painted.
minimal_times=()
for _ in 1 2 3 4 5; do
  start=$(now_ms)
  "$build/bench/minimal_box"
  minimal_times+=($(( $(now_ms) - start )))
done
minimal=$(printf '%s\n' "${minimal_times[@]}" | median)
echo "minimal_box: first message box after ${minimal} ms (median of 5: ${minimal_times[*]})"

if [ -n "$installer" ]; then
  installer_times=()
  memory=()
  for _ in 1 2 3 4 5; do
    stats=$(mktemp)
    start=$(now_ms)
    /usr/bin/time -f %M -o "$stats" "$installer" &
    time_pid=$!
    if xdotool search --sync --onlyvisible --name '^Внимание!$' >/dev/null 2>&1; then
      installer_times+=($(( $(now_ms) - start )))
    fi
    # End the installer (the child of /usr/bin/time) and wait for its figures.
    for child in $(pgrep -P "$time_pid"); do kill -TERM "$child" 2>/dev/null || true; done
    wait "$time_pid" 2>/dev/null || true
    memory+=($(tail -n 1 "$stats"))
    rm -f "$stats"
  done
  shown=$(printf '%s\n' "${installer_times[@]}" | median)
  echo "installer: first question after ${shown} ms (median of 5: ${installer_times[*]});" \
       "ratio to minimal_box $(awk -v a="$shown" -v b="$minimal" 'BEGIN {printf "%.2f", a / b}')"
  echo "installer: peak resident memory up to the first question: $(printf '%s\n' "${memory[@]}" | median) KiB"
fi
echo "Whole-run wall time and peak memory: not measured yet (skeleton)."
