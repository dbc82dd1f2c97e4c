#!/usr/bin/env bash
# Runs the replay benchmark and prints what recording costs per update, as a
# share of the game's update handler and of the whole update event measured
# beside it, and a recording's bytes per minute of play. CPU time, the
# median of twelve repetitions run in random order (a difference of a few
# nanoseconds drowns otherwise in the order the variants run in). For the update as the real program runs it
# (a window, GLFW's joystick polling, the full heap), compare with the
# update time that bench/run_e2e_figures.sh prints.
# Usage: bench/run_replay_bench.sh [build dir]   (configured with -DTW_BENCH=ON)
set -eu
build=${1:-build}
bin="$build/replay_bench"
[ -x "$bin" ] || { echo "no $bin: build the replay_bench target first" >&2; exit 1; }
"$bin" --benchmark_filter='Handler|Event' --benchmark_repetitions=12 \
  --benchmark_enable_random_interleaving=true --benchmark_min_time=0.2 \
  --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null | awk -F, '
  $1 ~ /_median"$/ { name = $1; gsub(/"/, "", name); sub(/_median$/, "", name); cpu[name] = $4 }
  END {
    n = split("Handler Event", kinds, " ")
    for (i = 1; i <= n; ++i) {
      off = cpu[kinds[i] "/recording:0"]; on = cpu[kinds[i] "/recording:1"]
      printf "%-8s %7.1f ns without recording, %7.1f ns with: recording costs %5.1f ns, %.1f %% of it\n",
             kinds[i], off, on, on - off, (on - off) / off * 100
    }
  }'
"$bin" --benchmark_filter=BytesPerMinute 2>/dev/null | awk '/bytes_per_minute/ {
  for (i = 1; i <= NF; ++i) if ($i ~ /^bytes_per_minute=/) { sub(/bytes_per_minute=/, "", $i); print "recording: " $i " bytes per minute of play (its file, base64 included)" } }'
