#!/usr/bin/env bash
# Soak: the heap-checked program (the collector's invariants checked after
# every step) played with random keys for a long time inside its own Xvfb,
# silent (OpenAL Soft's null backend). Prints the crashes (must be 0), the
# program's resident memory (from /proc) and the collector's live bytes at
# the start, every 5 minutes and at the end. A figure, not a test: memory
# should stay flat.
# Usage: bench/soak.sh [BUILD_DIR] [MINUTES]   (defaults: build-check, 30)
# The build folder is configured with -DTW_GC_CHECK=ON and the program built
# if needed. Keys: arrows, space, letters, digits, enter and backspace, held
# for random short times, and now and then the focus taken away and given back.
set -u
cd "$(dirname "$0")/.."
if [ "${1:-}" != --inside-xvfb ]; then
  dir=${1:-build-check}
  minutes=${2:-30}
  cmake -S . -B "$dir" -DTW_GC_CHECK=ON -DTW_BENCH=OFF >/dev/null || exit 1
  cmake --build "$dir" -j"$(nproc)" --target tumblewick tw_assets || exit 1
  exec scripts/with-xvfb.sh "$0" --inside-xvfb "$dir" "$minutes"
fi
dir=$2
minutes=$3
title='^Tumblewick v1.0$'
report_every=300

# A private copy: the score files the random names write stay out of the build.
work=$(mktemp -d /tmp/tw-soak.XXXXXX)
cp "$dir/tumblewick" "$work/" && cp -r "$dir/data" "$work/" || exit 1
game_pid=""
window=""
crashes=0
presses=0
focus_changes=0
stop() {
  [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null && wait "$game_pid" 2>/dev/null
  rm -rf "$work"
}
trap stop EXIT

start_game() {
  (cd "$work" && ALSOFT_DRIVERS=null exec ./tumblewick >>"$work/stdout.txt" 2>>"$work/stderr.txt") &
  game_pid=$!
  window=$(xdotool search --sync --onlyvisible --name "$title" | head -n 1)
  xdotool windowfocus --sync "$window"
}

# The program ended: a crash (nothing here asks it to close). Start it again.
check_alive() {
  kill -0 "$game_pid" 2>/dev/null && return 0
  wait "$game_pid"
  local status=$?
  crashes=$((crashes + 1))
  echo "CRASH: the program ended with status $status; its last output:"
  tail -n 5 "$work/stdout.txt" "$work/stderr.txt"
  start_game
}

# "minute  resident KiB  live bytes  peak live bytes  bytes since last cycle"
# Live bytes count everything allocated since the last full cycle, garbage
# included; a full cycle comes only after 8 MB of allocation.
report() {
  local rss live
  rss=$(awk '/^VmRSS:/ { print $2 }' "/proc/$game_pid/status" 2>/dev/null)
  local before
  before=$(grep -c '^gc live bytes' "$work/stderr.txt")
  kill -USR1 "$game_pid"
  for _ in $(seq 50); do
    [ "$(grep -c '^gc live bytes' "$work/stderr.txt")" -gt "$before" ] && break
    sleep 0.1
  done
  live=$(grep '^gc live bytes' "$work/stderr.txt" | tail -n 1 | awk '{ print $4, $6, $9 }')
  printf '%6s %14s %14s %16s %18s\n' "$1" "${rss:-?}" ${live:-? ? ?}
}

keys=(Left Right Down Up space space Return BackSpace a b c x y z 1 0 Left Right Down)
RANDOM=11  # the same key sequence every run
root=$(xwininfo -root | awk '/Window id:/ { print $4 }')
start_game
echo "soak: $minutes minutes of random keys, heap-checked program from $dir"
printf '%6s %14s %14s %16s %18s\n' minute "resident KiB" "live bytes" "peak live bytes" "since last cycle"
report 0
start=$SECONDS
next_report=$report_every
while [ $((SECONDS - start)) -lt $((minutes * 60)) ]; do
  check_alive
  if [ $((RANDOM % 60)) -eq 0 ]; then
    # Focus away to the root window for a moment, then back.
    xdotool windowfocus "$root" 2>/dev/null
    sleep "0.$((RANDOM % 9 + 1))"
    xdotool windowfocus --sync "$window" 2>/dev/null
    focus_changes=$((focus_changes + 1))
    continue
  fi
  key=${keys[RANDOM % ${#keys[@]}]}
  xdotool keydown "$key"
  sleep "0.$((RANDOM % 4))$((RANDOM % 10))"
  xdotool keyup "$key"
  presses=$((presses + 1))
  if [ $((SECONDS - start)) -ge "$next_report" ]; then
    report $((next_report / 60))
    next_report=$((next_report + report_every))
  fi
done
check_alive
report "$minutes"
echo "keys pressed: $presses, focus changes: $focus_changes"
echo "crashes: $crashes"
[ "$crashes" -eq 0 ]
