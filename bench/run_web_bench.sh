#!/usr/bin/env bash
# The page against the desktop program, side by side in one run:
#   - first frame: the desktop program's (start to a window that is not all
#     black) and the page's (navigation to its first frame, a fresh browser
#     each time: headless Chromium, or Firefox ESR with TW_BROWSER=firefox),
#     alternately, RUNS times each; the medians and
#     their ratio (the goal: the page within 2 times the desktop's); then the
#     page's in one browser already running, as a player's usually is, each
#     run a first visit (the fresh browser's figure also counts the start of
#     its graphics process, which the page's WebGL context waits for); in
#     Chromium, the page's again on DevTools' "Slow 4G" network profile, its
#     files compressed as a real host sends them (the goal: under 3 s);
#   - CPU over SECONDS, the whole browser's process tree: an empty page that
#     only asks for animation frames, the game's idle title, a game in play
#     and the help card over a paused game (a still picture, which the page
#     draws once); the ratios to the empty page (the goal: within 1.5 times).
# Figures only on a quiet machine (load below 1.5); the script prints the
# load before it starts.
# Usage: scripts/with-xvfb.sh bench/run_web_bench.sh [DESKTOP_BUILD] [SITE] [RUNS] [SECONDS]
#   (default build, build-web-test/site, 5, 10; the site from scripts/build-web.sh
#   --testing, whose probe tells when a game is in play, and the tests' page
#   modules from tests/web's npm ci)
set -u
cd "$(dirname "$0")/.."
build=$(cd "${1:-build}" && pwd)
site=$(cd "${2:-build-web-test/site}" && pwd)
runs=${3:-5}
seconds=${4:-10}
engine=${TW_BROWSER:-chromium}
export ALSOFT_DRIVERS=null
[ -x "$build/tumblewick" ] || { echo "no $build/tumblewick: build the game" >&2; exit 1; }
[ -f "$site/tumblewick.wasm" ] || { echo "no page in $site: run scripts/build-web.sh --testing" >&2; exit 1; }
# shellcheck source=bench/first_frame.sh
. bench/first_frame.sh
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build/tumblewick" "$work/" && cp -r "$build/data" "$work/"
echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"

desktop_first_frame() {
  local start pid ff
  start=$(now)
  (cd "$work" && exec ./tumblewick >/dev/null 2>&1) &
  pid=$!
  ff=$(first_frame "$pid" "Tumblewick v1.0" "$start")
  kill "$pid"; wait "$pid" 2>/dev/null
  echo "$ff * 1000" | bc -l
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

desktop=() page=()
for ((i = 0; i < runs; ++i)); do
  desktop+=("$(desktop_first_frame)")
  page+=("$(node bench/web_figures.mjs first-frame "$site")")
done
d=$(printf '%s\n' "${desktop[@]}" | median)
p=$(printf '%s\n' "${page[@]}" | median)
printf 'first frame (ms, median of %d): desktop %.0f, page in %s %.0f, page / desktop %.2f\n' "$runs" "$d" "$engine" "$p" \
  "$(echo "$p / $d" | bc -l)"
printf '  desktop runs: %s\n  page runs:    %s\n' "$(printf '%.0f ' "${desktop[@]}")" "$(printf '%.0f ' "${page[@]}")"
read -r -a running < <(node bench/web_figures.mjs first-frame-running "$site" "$runs")
r=$(printf '%s\n' "${running[@]}" | median)
printf 'first frame in a browser already running (ms, median of %d): page in %s %.0f, page / desktop %.2f (runs: %s)\n' \
  "$runs" "$engine" "$r" "$(echo "$r / $d" | bc -l)" "${running[*]}"
if [ "$engine" = chromium ]; then
  slow=()
  for ((i = 0; i < runs; ++i)); do slow+=("$(node bench/web_figures.mjs first-frame "$site" 'Slow 4G')"); done
  printf 'first frame on Slow 4G (ms, median of %d): page in %s %.0f (runs: %s)\n' "$runs" "$engine" \
    "$(printf '%s\n' "${slow[@]}" | median)" "$(printf '%.0f ' "${slow[@]}")"
fi

read -r empty title play still title_passes play_passes still_passes < <(node bench/web_figures.mjs cpu "$site" "$seconds") ||
  { echo "the browser's CPU could not be measured" >&2; exit 1; }
ratio() { echo "$1 / $empty" | bc -l; }
printf '%s CPU over %d s (s): empty animation page %.2f, idle title %.2f (%.2fx, %d passes), play %.2f (%.2fx, %d passes), still picture %.2f (%.2fx, %d passes)\n' \
  "$engine" "$seconds" "$empty" "$title" "$(ratio "$title")" "$title_passes" "$play" "$(ratio "$play")" "$play_passes" \
  "$still" "$(ratio "$still")" "$still_passes"
