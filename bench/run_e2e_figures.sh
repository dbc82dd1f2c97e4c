#!/usr/bin/env bash
# Prints the program's figures beside a bare GLFW + OpenGL + OpenAL program
# that opens the same window and does nothing (the floor), as ratios:
# start-up time to the first frame, peak resident memory, and CPU use over a
# stretch on the title screen and while playing.
# Usage: bench/run_e2e_figures.sh [BUILD_DIR] [SECONDS]   (default build, 60)
# Needs a display; run it as scripts/with-xvfb.sh bench/run_e2e_figures.sh.
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
export ALSOFT_DRIVERS=null
for program in "$build/tumblewick" "$build/floor_program"; do
  [ -x "$program" ] || { echo "no $program: build the tumblewick and floor_program targets" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/tumblewick" "$work/" && cp -r "$build/data" "$work/"

now() { date +%s.%N; }
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks

# Seconds from start until the window shows a frame that is not all black.
first_frame() {  # pid title start
  while kill -0 "$1" 2>/dev/null; do
    wid=$(xdotool search --onlyvisible --name "^$2\$" 2>/dev/null | head -n1)
    if [ -n "$wid" ]; then
      max=$(xwd -id "$wid" -silent 2>/dev/null | convert xwd:- -format '%[fx:maxima]' info: 2>/dev/null)
      if [ -n "$max" ] && awk "BEGIN{exit !($max > 0)}"; then
        echo "$(now) - $3" | bc -l
        return
      fi
    fi
    sleep 0.01
  done
  echo "nan"
}

measure() {  # label program title play
  local start pid ff t0 t1 hz rss
  start=$(now)
  "$2" >/dev/null 2>&1 &
  pid=$!
  ff=$(first_frame "$pid" "$3" "$start")
  wid=$(xdotool search --onlyvisible --name "^$3\$" | head -n1)
  xdotool windowfocus --sync "$wid" 2>/dev/null
  hz=$(getconf CLK_TCK)
  t0=$(ticks "$pid")
  sleep "$seconds"
  t1=$(ticks "$pid")
  idle=$(echo "($t1 - $t0) / $hz / $seconds * 100" | bc -l)
  play="nan"
  if [ "$4" = play ]; then
    t0=$(ticks "$pid")
    end=$(( $(date +%s) + seconds ))
    while [ "$(date +%s)" -lt "$end" ]; do  # start games, cycle and drop pieces
      xdotool key space; xdotool keydown Down; sleep 0.5; xdotool keyup Down
      xdotool key Left; sleep 0.2; xdotool key Right; sleep 0.2
    done
    t1=$(ticks "$pid")
    play=$(echo "($t1 - $t0) / $hz / $seconds * 100" | bc -l)
  fi
  rss=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null
  printf '%s %s %s %s %s\n' "$1" "$ff" "$rss" "$idle" "$play"
}

floor_line=$(measure floor "$build/floor_program" "Floor v1.0" idle)
game_line=$(measure game "$work/tumblewick" "Tumblewick v1.0" play)
read -r _ f_ff f_rss f_idle _ <<<"$floor_line"
read -r _ g_ff g_rss g_idle g_play <<<"$game_line"
ratio() { echo "scale=2; $1 / $2" | bc -l 2>/dev/null || echo nan; }
printf '%-28s %12s %12s %8s\n' figure tumblewick floor ratio
printf '%-28s %12.3f %12.3f %8s\n' "start-up to first frame (s)" "$g_ff" "$f_ff" "$(ratio "$g_ff" "$f_ff")"
printf '%-28s %12d %12d %8s\n' "peak resident memory (KiB)" "$g_rss" "$f_rss" "$(ratio "$g_rss" "$f_rss")"
printf '%-28s %12.2f %12.2f %8s\n' "CPU on title screen (%)" "$g_idle" "$f_idle" "$(ratio "$g_idle" "$f_idle")"
printf '%-28s %12.2f %12.2f %8s\n' "CPU while playing (%)" "$g_play" "$f_idle" "$(ratio "$g_play" "$f_idle")"
