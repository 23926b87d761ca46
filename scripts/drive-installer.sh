#!/usr/bin/env bash
# Drives the installer's window on an X display the way an administrator
# would: answers both backup questions with Yes, presses "Выполнить",
# confirms "Установить обновление?", waits for the result notice, presses OK
# and then "Закрыть". Takes a screenshot of every stage.
#
# Usage: drive-installer.sh INSTALLER SHOTS_DIR [close-mid-run|close-when-stuck|
#                                                 no-to-first|no-to-second|
#                                                 stop-once-logged FOLDER...]
#   The installer is started in the current directory (its update log is
#   written there). DISPLAY must name a running X server.
#   With "close-mid-run" the window is closed through its close request
#   (WM_DELETE_WINDOW, what the close box sends; the tool that sends it is
#   named by CLOSE_WINDOW_TOOL) 20 seconds into the run instead of waiting
#   for the result. With "close-when-stuck" it is closed once the window
#   shows that a batch is still executing ("Ход выполнения установки:" in
#   red), which with a server that has stopped answering it soon does.
#   With "no-to-first" or "no-to-second" the first or the second backup
#   question is answered No (its default button), and the installer must end.
#   With "stop-once-logged" the run is started and the installer is stopped
#   (SIGTERM) as soon as an upgrade.log appears in one of the FOLDERs, or
#   after a minute without one; the caller looks where it landed.
# Prints one line per stage; exits non-zero when a stage does not come.
set -uo pipefail

installer=$1
shots=$2
mode=${3:-full}
log_folders=("${@:4}")
mkdir -p "$shots"
# The window goes to the X display, whatever platform the caller's
# environment names.
export QT_QPA_PLATFORM=xcb

main_title='Установка обновления ПК "Фондрест"'
question_title='Внимание!'
app_title=$(basename "$installer"); app_title=${app_title%%.*}
app_title="${app_title:0:1}$(printf '%s' "${app_title:1}" | tr '[:upper:]' '[:lower:]')"

log() { printf '[%s] %s\n' "$(date +%T)" "$*"; }

# Waits up to $2 seconds for a visible window whose name is exactly $1.
wait_window() {
  local name=$1 timeout=$2 wid deadline=$((SECONDS + $2))
  while [ $SECONDS -lt $deadline ]; do
    wid=$(xdotool search --onlyvisible --name "^${name}\$" 2>/dev/null | tail -n 1)
    if [ -n "$wid" ]; then echo "$wid"; return 0; fi
    if ! kill -0 "$pid" 2>/dev/null; then return 1; fi
    sleep 0.2
  done
  return 1
}

# Takes the window's place on the screen, not the window alone: a box that
# stands over the window is shown there as a person sees it (a capture of the
# window by itself leaves the covered part black).
shot() { # window, file name
  sleep 0.4
  local X Y WIDTH HEIGHT WINDOW SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1" 2>/dev/null)"
  [ -n "${WIDTH:-}" ] || return 0
  import -window root -crop "${WIDTH}x${HEIGHT}+${X}+${Y}" +repage "$shots/$2" 2>/dev/null \
    && log "screenshot $shots/$2"
}

# A message box opens with the focus on its default button. Yes is the first
# button and No the default, so Yes is one step back from the focus.
answer_yes() {
  xdotool windowfocus "$1" 2>/dev/null; sleep 0.2
  xdotool key --clearmodifiers shift+Tab; sleep 0.2
  xdotool key space
}
press_ok() {
  xdotool windowfocus "$1" 2>/dev/null; sleep 0.2
  xdotool key space
}
click() { # window, x, y in window coordinates
  xdotool mousemove --window "$1" "$2" "$3" click 1
}

"$installer" &
pid=$!
log "installer started (pid $pid)"

fail() { log "FAILED: $*"; kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; exit 1; }

# Waits for the installer to end, up to $1 checks 0.2 s apart; fails with $2
# when it is still running. Sets rc to its exit code.
wait_exit() {
  for _ in $(seq 1 "$1"); do kill -0 "$pid" 2>/dev/null || break; sleep 0.2; done
  if kill -0 "$pid" 2>/dev/null; then fail "$2"; fi
  wait "$pid"; rc=$?
}

# A box opens with the focus on its default button, No.
answer_no() {
  xdotool windowfocus "$1" 2>/dev/null; sleep 0.2
  xdotool key space
}

q=$(wait_window "$question_title" 30) || fail "first backup question did not appear"
log "first backup question"
shot "$q" question-1.png
if [ "$mode" = no-to-first ]; then
  answer_no "$q"
  wait_exit 150 "installer still running after No to the first backup question"
  log "No to the first backup question; installer exited with code $rc"
  exit 0
fi
answer_yes "$q"
sleep 0.5
q=$(wait_window "$question_title" 10) || fail "second backup question did not appear"
log "second backup question"
shot "$q" question-2.png
if [ "$mode" = no-to-second ]; then
  answer_no "$q"
  wait_exit 150 "installer still running after No to the second backup question"
  log "No to the second backup question; installer exited with code $rc"
  exit 0
fi
answer_yes "$q"

w=$(wait_window "$main_title" 15) || fail "installer window did not appear"
log "installer window shown"
shot "$w" window-ready.png

click "$w" 331 349   # "Выполнить"
log "pressed Выполнить"
q=$(wait_window "$question_title" 40) || fail "\"Установить обновление?\" did not appear (connection or version refused?)"
log "question: Установить обновление?"
shot "$q" question-install.png
answer_yes "$q"
run_started=$(date +%s.%N)
log "run started"

# Whether "Ход выполнения установки:" is drawn in red: the window's sign that
# a batch has been executing for a whole interval of the run timer.
label6_red() {
  local reddish
  reddish=$(import -window "$w" -crop 200x20+28+92 +repage png:- 2>/dev/null \
            | /usr/bin/convert png:- -fx '(r>0.7 && g<0.4 && b<0.4) ? 1 : 0' -format '%[fx:round(mean*w*h)]' info: 2>/dev/null)
  [ "${reddish:-0}" -gt 5 ]
}

if [ "$mode" = close-when-stuck ]; then
  deadline=$((SECONDS + 240))
  until label6_red; do
    [ $SECONDS -lt $deadline ] || fail "the window never showed a batch still executing"
    kill -0 "$pid" 2>/dev/null || fail "installer ended during the run"
    sleep 0.5
  done
  log "a batch is still executing"
  shot "$w" window-server-stopped.png
  "${CLOSE_WINDOW_TOOL:?CLOSE_WINDOW_TOOL names the program that closes a window}" "$w"
  log "close requested"
  wait_exit 300 "installer still running after its window was closed"
  log "window closed while a batch executed; installer exited with code $rc"
  exit 0
fi

if [ "$mode" = stop-once-logged ]; then
  for _ in $(seq 300); do # a minute: only a log that lands elsewhere takes that long
    for folder in "${log_folders[@]}"; do
      if [ -e "$folder/upgrade.log" ]; then log "upgrade.log in $folder"; break 2; fi
    done
    kill -0 "$pid" 2>/dev/null || fail "installer ended during the run"
    sleep 0.2
  done
  # The installer may run under another program (a tracer, say): its
  # children go first, then itself.
  descendants() { local child; for child in $(pgrep -P "$1"); do descendants "$child"; echo "$child"; done; }
  kill -TERM $(descendants "$pid") "$pid" 2>/dev/null
  wait_exit 150 "installer still running after SIGTERM"
  log "installer stopped"
  exit 0
fi

if [ "$mode" = close-mid-run ]; then
  sleep 20
  shot "$w" window-running.png
  if xdotool search --onlyvisible --name "^${app_title}\$" >/dev/null 2>&1; then
    fail "a result notice appeared before the window was closed"
  fi
  "${CLOSE_WINDOW_TOOL:?CLOSE_WINDOW_TOOL names the program that closes a window}" "$w"
  log "close requested"
  wait_exit 50 "installer still running after its window was closed"
  log "window closed mid-run; installer exited with code $rc"
  exit 0
fi

sleep 30
shot "$w" window-running.png
n=$(wait_window "$app_title" 150) || fail "no result notice within 180 s"
elapsed=$(awk -v a="$run_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
log "result notice after ${elapsed} s of run"
shot "$n" notice-result.png
shot "$w" window-finished.png
press_ok "$n"
sleep 0.5
shot "$w" window-close-offered.png
click "$w" 425 349   # "Закрыть"
wait_exit 50 "installer still running after Закрыть"
log "installer closed with exit code $rc"
echo "RUN_SECONDS=$elapsed"
