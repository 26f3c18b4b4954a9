#!/usr/bin/env bash
# The Windows programs on a console: each runs under Wine in a terminal of
# tmux's, and the check reads what the screen shows, since Wine redraws a
# program's console output with cursor movements of its own. Output shows
# before the wait; Enter, a typed line and the console's Ctrl-Z line end it;
# a report shows on the console too.
#
# usage: console.sh WINDOWS_BIN_DIR EXAMPLES_DIR (WINEPREFIX set, Wine's
# server running)
set -euo pipefail
bin=$(cd "$1" && pwd)
wine_sh=$(cd "$(dirname "$0")/../foreign" && pwd)/wine.sh
examples=$(cd "$2" && pwd)
socket=morvu-console-$$
work=$(mktemp -d)
trap 'tmux -L "$socket" kill-server 2>/dev/null || true; rm -rf "$work"' EXIT
failures=0

# Wine draws the screen afresh and leaves a line's last blank undrawn, so the
# patterns below allow for it missing.
screen() {
  tmux -L "$socket" capture-pane -p -t check
}

# wait_for PATTERN: until the screen matches the extended regex, 10 s at most.
wait_for() {
  local i
  for ((i = 0; i < 200; ++i)); do
    screen | grep -q -E -- "$1" && return 0
    sleep 0.05
  done
  return 1
}

fail() {
  echo "FAIL: $*" >&2
  screen | sed 's/^/  | /' >&2
  failures=$((failures + 1))
}

# start DIR PROGRAM: runs the program in a fresh terminal, then says its status.
# The server ends with its last session, and a session started meanwhile
# finds it gone ("server exited unexpectedly"): that start is made again.
start() {
  local try
  tmux -L "$socket" kill-session -t check 2>/dev/null || true
  for ((try = 0; try < 20; ++try)); do
    tmux -L "$socket" new-session -d -s check -x 120 -y 20 \
      "cd '$1' && WINEPREFIX='$WINEPREFIX' '$wine_sh' wine '$bin/$2.exe'; echo STATUS=\$?; sleep 600" \
      2>/dev/null && return 0
    sleep 0.1
  done
  echo "FAIL: tmux cannot start a session" >&2
  exit 1
}

# console_up: until Wine's console has taken the terminal, 10 s at most. It
# sets the terminal raw then; a key typed before that is echoed by the
# terminal and lost, and a program that shows nothing gives no other sign.
console_up() {
  local i tty
  tty=$(tmux -L "$socket" display -p -t check '#{pane_tty}')
  for ((i = 0; i < 200; ++i)); do
    stty -F "$tty" 2>/dev/null | grep -q -- '-icanon' && return 0
    sleep 0.05
  done
  return 1
}

# still_waiting NAME: the program shows no status a while after its output,
# and its console is ready for keys.
still_waiting() {
  sleep 0.3
  if screen | grep -q STATUS=; then
    fail "$1: ended without input"
    return 1
  fi
  console_up || {
    fail "$1: Wine's console never took the terminal"
    return 1
  }
}

twenty='^(-?[0-9]+ ){19}-?[0-9]+ ?$'

# case_of NAME DIR PROGRAM SHOWN KEYS...: SHOWN shows before any input, then the
# keys end the wait with status 0.
case_of() {
  local name=$1 dir=$2 program=$3 shown=$4
  shift 4
  start "$dir" "$program"
  if ! wait_for "$shown"; then
    fail "$name: the output did not show"
    return
  fi
  still_waiting "$name" || return
  tmux -L "$socket" send-keys -t check "$@"
  wait_for '^STATUS=0$' || fail "$name: the wait did not end with status 0"
}

example='^12 -7 7 0 31 -16 16 42 -2147483648 -2147483648 7 2147483647 ?$'
case_of "morvu_3, Enter" "$examples" morvu_3 "$example" Enter
case_of "morvu_9, a typed line" "$work" morvu_9 "$twenty" "typed text" Enter
case_of "morvu_10, Ctrl-Z line" "$work" morvu_10 "$twenty" C-z Enter
# morvu_7 shows nothing, and waits all the same.
start "$work" morvu_7
still_waiting "morvu_7" && {
  tmux -L "$socket" send-keys -t check Enter
  wait_for '^STATUS=0$' || fail "morvu_7: the wait did not end with status 0"
}
start "$work" morvu_5
wait_for '^TRUE$' && wait_for '^STATUS=0$' || fail "morvu_5: no TRUE and status 0"

# The report, converted to the console's code page, on the console.
start "$work" morvu_3
wait_for '^STATUS=1$' || fail "morvu_3 without its file: not status 1"
screen | grep -q -E '^Exception EInOutError in module morvu_3\.exe at [0-9A-F]{8}\.$' &&
  screen | grep -q -x 'File not found.' || fail "morvu_3 without its file: no report"

if ((failures > 0)); then
  echo "console check: $failures failed" >&2
  exit 1
fi
echo "console check passed"
