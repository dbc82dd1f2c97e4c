#!/usr/bin/env bash
# The graphics device's figures, side by side with SDL2's "opengl" renderer.
#
#   bench/run_graphics_bench.sh [BUILD_DIR]      (default: build)
#
# 1. Instructions per frame (callgrind, inside a fresh Xvfb, Mesa rasterising
#    on the calling thread with LP_NUM_THREADS=0) for 300, 1000 and 10000
#    16 x 16 sprites in the 240 x 480 window: ours, SDL2's, and the ratio.
# 2. Instructions per quad of vertex generation (surface regions under the
#    identity, translated, rotated, scaled; whole surfaces and untextured
#    rectangles under the identity) against copying the finished vertices
#    (callgrind), and the same in nanoseconds with Google Benchmark.
# 3. Draw calls per 10000 sprites: one texture, four interleaved, four sorted.
# Slow: each callgrind run of a GL program takes a minute or more.
set -eu
here=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$here/build}" && pwd)
frames=${TW_BENCH_FRAMES:-3}

if [ "${TW_INSIDE_XVFB:-}" != 1 ]; then
  export TW_INSIDE_XVFB=1
  exec "$here/scripts/with-xvfb.sh" "$0" "$build"
fi

# Instructions collected by callgrind for one run (only between the
# program's own collection toggles).
collected() {
  LP_NUM_THREADS=0 valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file=/dev/null "$@" 2>&1 | sed -n 's/.*Collected : \([0-9]*\).*/\1/p' | tail -1
}

echo "== Instructions per frame ($frames measured frames, 16 x 16 sprites, 240 x 480)"
printf '%8s %14s %14s %8s\n' sprites ours sdl2-opengl ours/sdl
for n in 300 1000 10000; do
  ours=$(collected "$build/graphics_frame_bench" ours "$n" "$frames")
  sdl=$(collected "$build/graphics_frame_bench" sdl "$n" "$frames")
  printf '%8d %14d %14d %8.3f\n' "$n" $((ours / frames)) $((sdl / frames)) \
    "$(echo "$ours / $sdl" | bc -l)"
done

echo
echo "== Instructions per quad of vertex generation (256000 quads)"
quads=256000
copy=$(collected "$build/graphics_vertex_bench" --instructions copy-per-quad $quads)
printf '%-14s %10s %16s\n' variant instr/quad 'vs 80-byte copy'
printf '%-14s %10.1f %16s\n' copy-per-quad "$(echo "$copy / $quads" | bc -l)" 1.000
for v in identity translated rotated scaled blit rectangle; do
  c=$(collected "$build/graphics_vertex_bench" --instructions $v $quads)
  printf '%-14s %10.1f %16.2f\n' "$v" "$(echo "$c / $quads" | bc -l)" "$(echo "$c / $copy" | bc -l)"
done
echo "(identity etc. include the caller's loop and virtual call; valgrind replaces"
echo " memcpy, so the one-block copy is only timed below, not counted)"

echo
echo "== Nanoseconds per quad and draw calls (Google Benchmark)"
"$build/graphics_vertex_bench" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  2>/dev/null | grep -E 'median|Benchmark|^-'
