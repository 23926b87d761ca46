# Shell helpers that bench/process_figures.sh and bench/windows_figures.sh
# share: a private X display, the test server, the medians and ratios, and
# the events that bench/window_watch records. Sourced, not run.

# Starts Xvfb on a free display and exports DISPLAY; sets xvfb_pid.
start_xvfb() {
  local display=99
  while [ -e "/tmp/.X11-unix/X$display" ] || [ -e "/tmp/.X$display-lock" ]; do display=$((display + 1)); done
  Xvfb ":$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
  xvfb_pid=$!
  export DISPLAY=":$display"
  for _ in $(seq 50); do [ -S "/tmp/.X11-unix/X$display" ] && break; sleep 0.1; done
  [ -S "/tmp/.X11-unix/X$display" ] || { echo "Xvfb did not start." >&2; exit 1; }
}

# Starts the test server (SERVER_BINARY, DIR) with the demo database and a
# transcript in DIR; sets server_pid and port.
start_test_server() {
  "$1" --port 0 --login sa: --database velmora --demo --transcript "$2/transcript.txt" >"$2/server.out" 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do grep -q listening "$2/server.out" 2>/dev/null && break; sleep 0.1; done
  port=$(sed -n 's/^listening on 127\.0\.0\.1:\([0-9]*\)$/\1/p' "$2/server.out")
  [ -n "$port" ] || { cat "$2/server.out"; echo "The test server did not start." >&2; exit 1; }
}

# Runs the command after the box name under bench/window_watch ($watch),
# which ends it once the window named $1 has drawn its first frame; the
# watch's log goes to $startup_log. Prints "ms_to_first_paint peak_rss_kib
# cpu_ms".
startup_sample() {
  local box=$1 t m
  shift
  "$watch" --kill-on-paint "$box" -- "$@" >"$startup_log" 2>/dev/null
  t=$(event_time "$startup_log" PAINT "$box")
  m=$(awk '$2 == "EXIT" {sub("maxrss_kib=", "", $4); sub("cpu_ms=", "", $5); print $4, $5}' "$startup_log")
  [ -n "$t" ] || { echo "no \"$box\" box was drawn:" >&2; cat "$startup_log" >&2; exit 1; }
  echo "$t $m"
}

# Numbers with a decimal point, whatever the locale.
median() { LC_ALL=C sort -g | LC_ALL=C awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}'; }
ratio() { LC_ALL=C awk -v a="$1" -v b="$2" 'BEGIN {printf "%.3f", a / b}'; }

# The time (ms) of the first event $2 of a window named exactly $3 in log $1.
event_time() { awk -v kind="$2" -v name="$3" '$2 == kind && substr($0, index($0, $4)) == name {print $1; exit}' "$1"; }

# Waits in the log $events of the program $run_pid for event kind $1 of the
# window named $2, its occurrence $3, up to $4 seconds: prints the window id.
wait_event() {
  local deadline=$((SECONDS + $4)) line
  while [ $SECONDS -lt $deadline ]; do
    line=$(awk -v kind="$1" -v name="$2" -v n="$3" \
               '$2 == kind && substr($0, index($0, $4)) == name && ++seen == n {print $3; exit}' "$events")
    if [ -n "$line" ]; then echo "$line"; return 0; fi
    kill -0 "$run_pid" 2>/dev/null || break
    sleep 0.05
  done
  echo "Timed out waiting for $1 of \"$2\" (#$3); events so far:" >&2
  cat "$events" >&2
  exit 1
}

# A question box opens with the focus on its default button. Yes is the
# first button and No the default, so Yes is one step back.
answer_yes() {
  xdotool windowfocus "$1" 2>/dev/null; sleep 0.2
  xdotool key --clearmodifiers shift+Tab; sleep 0.2
  xdotool key space
}

# The whole run's time in the log $events: from the Yes to the third
# question (the box leaving the screen) to the result notice's first frame.
# Prints "yes_at_ms notice_at_ms run_seconds".
run_times() {
  local yes_at notice_at
  yes_at=$(awk '$2 == "MAP" && substr($0, index($0, $4)) == "Внимание!" && ++n == 3 {third = 1}
                third && $2 == "UNMAP" && substr($0, index($0, $4)) == "Внимание!" {print $1; exit}' "$events")
  notice_at=$(event_time "$events" PAINT Upgrade)
  echo "$yes_at $notice_at $(LC_ALL=C awk -v a="$yes_at" -v b="$notice_at" 'BEGIN {printf "%.2f", (b - a) / 1000}')"
}

# The update log (FILE) and the transcript (FILE) of a run that must be clean.
report_clean_run() {
  local log_size batches
  log_size=$(stat -c %s "$1" 2>/dev/null || echo missing)
  batches=$(grep -c '^#\(batch\|rpc\) ' "$2" || true)
  echo "Update log: $log_size bytes (0: no batch failed); batches the server received: $batches"
  [ "$log_size" = 0 ] || { echo "The run was not clean; its figures are not valid." >&2; exit 1; }
}
