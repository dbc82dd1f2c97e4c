#!/usr/bin/env bash
# Prints the program's figures side by side with two other programs that open
# the same 240 x 480 window: the anchor, SDL2's renderer drawing the same
# title frame from the same images at 12 updates a second, and the floor, a
# bare GLFW + OpenGL + OpenAL program that only clears. Figures: start-up time
# to the first frame, peak resident memory, CPU use over a stretch on the
# title screen (and, for the game, while playing), and for the game alone the
# CPU time of each update and render while playing (p50, p99, max) and its
# largest collector step then, from the game built with a timing host. Last,
# CPU while playing with the picture at scale 1, at scale 2 (a 192 dpi
# screen) and in full screen (scale 4), each on a 3840 x 2160 screen of its
# own; the aim is full screen at most 1.5 times scale 1.
# Usage: bench/run_e2e_figures.sh [BUILD_DIR] [SECONDS]   (default build, 60)
# Needs a display; run it as scripts/with-xvfb.sh bench/run_e2e_figures.sh.
set -u
build=$(cd "${1:-build}" && pwd)
seconds=${2:-60}
export ALSOFT_DRIVERS=null
for program in tumblewick floor_program sdl_title_anchor game_frame_probe; do
  [ -x "$build/$program" ] || { echo "no $build/$program: build the $program target" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/tumblewick" "$build/game_frame_probe" "$work/" && cp -r "$build/data" "$work/"

# shellcheck source=bench/first_frame.sh
. "$(dirname "$0")/first_frame.sh"
ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }  # user + system, clock ticks

play_keys() {  # start games, cycle and drop pieces
  xdotool key space; xdotool keydown Down; sleep 0.5; xdotool keyup Down
  xdotool key Left; sleep 0.2; xdotool key Right; sleep 0.2
}

measure() {  # label program title play
  local start pid ff t0 t1 hz rss
  start=$(now)
  (cd "$work" && exec "$2" >/dev/null 2>&1) &  # the data folder is beside it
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
    while [ "$(date +%s)" -lt "$end" ]; do play_keys; done
    t1=$(ticks "$pid")
    play=$(echo "($t1 - $t0) / $hz / $seconds * 100" | bc -l)
  fi
  rss=$(awk '/VmHWM/ {print $2}' "/proc/$pid/status")
  kill "$pid"; wait "$pid" 2>/dev/null
  printf '%s %s %s %s %s\n' "$1" "$ff" "$rss" "$idle" "$play"
}

# The game with its timing host, played until it has timed enough frames of
# play; Mesa rasterises on the main thread so that render time includes it.
probe() {
  local pid wid
  (cd "$work" && LP_NUM_THREADS=0 exec ./game_frame_probe "$1" >"$work/probe.txt" 2>/dev/null) &
  pid=$!
  first_frame "$pid" "Tumblewick v1.0" "$(now)" >/dev/null
  wid=$(xdotool search --onlyvisible --name "^Tumblewick v1.0\$" | head -n1)
  xdotool windowfocus --sync "$wid" 2>/dev/null
  while kill -0 "$pid" 2>/dev/null; do play_keys 2>/dev/null; done
  wait "$pid" 2>/dev/null
}

floor_line=$(measure floor "$build/floor_program" "Floor v1.0" idle)
anchor_line=$(measure anchor "$build/sdl_title_anchor" "Anchor v1.0" idle)
game_line=$(measure game "$work/tumblewick" "Tumblewick v1.0" play)
probe $((seconds * 12 / 2))
read -r _ f_ff f_rss f_idle _ <<<"$floor_line"
read -r _ a_ff a_rss a_idle _ <<<"$anchor_line"
read -r _ g_ff g_rss g_idle g_play <<<"$game_line"
ratio() { echo "scale=2; $1 / $2" | bc -l 2>/dev/null || echo nan; }
printf '%-30s %12s %12s %12s %10s %10s\n' figure tumblewick "sdl2 anchor" floor "vs anchor" "vs floor"
printf '%-30s %12.3f %12.3f %12.3f %10s %10s\n' "start-up to first frame (s)" "$g_ff" "$a_ff" "$f_ff" \
  "$(ratio "$g_ff" "$a_ff")" "$(ratio "$g_ff" "$f_ff")"
printf '%-30s %12d %12d %12d %10s %10s\n' "peak resident memory (KiB)" "$g_rss" "$a_rss" "$f_rss" \
  "$(ratio "$g_rss" "$a_rss")" "$(ratio "$g_rss" "$f_rss")"
printf '%-30s %12.2f %12.2f %12.2f %10s %10s\n' "CPU on title screen (%)" "$g_idle" "$a_idle" "$f_idle" \
  "$(ratio "$g_idle" "$a_idle")" "$(ratio "$g_idle" "$f_idle")"
printf '%-30s %12.2f %12s %12s\n' "CPU while playing (%)" "$g_play" - -
echo "The game alone while playing, thread CPU time per event (us):   p50      p99      max"
while read -r name p50 p99 max; do
  case $name in
    update_us) label="update handler" ;;
    render_us) label="render handler (with Mesa)" ;;
    step_us) label="collector step" ;;
    *) continue ;;
  esac
  printf '  %-60s %8s %8s %8s\n' "$label" "$p50" "$p99" "$max"
done <"$work/probe.txt"

# CPU while playing on a fresh 3840 x 2160 Xvfb: dpi 96 or 192, and "full"
# to switch to full screen (F11) before measuring.
big_screen_play() {  # dpi [full]
  local fifo xpid display pid wid t0 t1 hz end
  fifo=$(mktemp -u "$work/xvfb.XXXXXX")
  mkfifo "$fifo"
  Xvfb -screen 0 3840x2160x24 -r -noreset -nolisten tcp -displayfd 3 3>"$fifo" >/dev/null 2>&1 &
  xpid=$!
  read -r -t 20 display <"$fifo"
  rm -f "$fifo"
  [ -n "${display:-}" ] || { echo nan; kill "$xpid" 2>/dev/null; return; }
  (
    export DISPLAY=":$display"
    echo "Xft.dpi: $1" | xrdb -merge
    (cd "$work" && exec ./tumblewick >/dev/null 2>&1) &
    pid=$!
    first_frame "$pid" "Tumblewick v1.0" "$(now)" >/dev/null
    wid=$(xdotool search --onlyvisible --name "^Tumblewick v1.0\$" | head -n1)
    xdotool windowfocus --sync "$wid" 2>/dev/null
    if [ "${2:-}" = full ]; then xdotool key F11; sleep 1; fi
    hz=$(getconf CLK_TCK)
    t0=$(ticks "$pid")
    end=$(( $(date +%s) + seconds ))
    while [ "$(date +%s)" -lt "$end" ]; do play_keys; done
    t1=$(ticks "$pid")
    echo "($t1 - $t0) / $hz / $seconds * 100" | bc -l
    kill "$pid"; wait "$pid" 2>/dev/null
  )
  kill "$xpid"; wait "$xpid" 2>/dev/null
}

k1=$(big_screen_play 96)
k2=$(big_screen_play 192)
kf=$(big_screen_play 96 full)
echo "CPU while playing on a 3840 x 2160 screen (%):   scale 1   scale 2   full screen   full / scale 1"
printf '  %-46s %8.2f %9.2f %13.2f %16s\n' "" "$k1" "$k2" "$kf" "$(ratio "$kf" "$k1")"
