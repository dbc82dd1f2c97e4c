#!/usr/bin/env bash
# Runs a command inside a fresh Xvfb server of its own (24-bit, no key
# autorepeat, display number chosen by the server) and stops the server after.
# -noreset: by default the server resets when its last client disconnects,
# and a program connecting during that reset fails to open the display (one
# test's program ending just before the next one starts).
# Usage: scripts/with-xvfb.sh COMMAND [ARGS...]
set -u
fifo=$(mktemp -u /tmp/tw-xvfb.XXXXXX)
mkfifo "$fifo"
Xvfb -screen 0 1024x768x24 -r -noreset -nolisten tcp -displayfd 3 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r -t 20 display <"$fifo"
rm -f "$fifo"
if [ -z "${display:-}" ]; then
  echo "with-xvfb: Xvfb did not start" >&2
  kill "$xvfb_pid" 2>/dev/null
  exit 1
fi
export DISPLAY=":$display"
"$@"
status=$?
kill "$xvfb_pid" 2>/dev/null
wait "$xvfb_pid" 2>/dev/null
exit $status
