#!/usr/bin/env bash
# Builds the whole program and every suite for 32-bit x86 from the same
# sources (cmake/i386-linux-gnu.cmake, Debian's i386 packages) and runs them:
#   - where this machine runs 32-bit programs, natively: every suite, the
#     display and end-to-end ones included;
#   - elsewhere through qemu-i386: every suite but the end-to-end and install
#     ones, which start the real game and play it in real time beside it (an
#     emulated game is too slow for that, and an emulated test cannot start a
#     32-bit program).
# Then it checks that the 32-bit build makes what the 64-bit build makes: the
# generated pictures and sounds byte for byte, and the title screen pixel for
# pixel over its first hundred updates (tests/game/title_frames_display_test).
#
# Usage: scripts/test-i386.sh [BUILD_DIR [BUILD_DIR_64]]
#   BUILD_DIR     the 32-bit build folder (default build-i386)
#   BUILD_DIR_64  a 64-bit build of these sources to compare with (default
#                 build); only the pieces compared are built there.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-i386}
ref=${2:-build}
scripts/install-deps.sh test
jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
toolchain=cmake/i386-linux-gnu.cmake
started=$SECONDS

# A folder configured for another machine keeps its compiler: start it afresh.
if [ -f "$dir/CMakeCache.txt" ] && ! grep -q "^CMAKE_TOOLCHAIN_FILE:.*/$toolchain\$" "$dir/CMakeCache.txt"; then
  echo "$dir was configured without $toolchain: configuring it afresh"
  rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
fi
cmake -S . -B "$dir" --toolchain "$PWD/$toolchain" -DTW_TESTS=ON -DTW_BENCH=OFF >/dev/null
emulator=$(sed -n 's/^CMAKE_CROSSCOMPILING_EMULATOR:[A-Z]*=//p' "$dir/CMakeCache.txt")
cmake --build "$dir" -j"$jobs"
built=$SECONDS

skip=()
if [ -n "$emulator" ]; then
  mode="under $(basename "${emulator%%;*}")"
  skip=(-LE 'e2e|install')
  echo "32-bit programs do not run natively here: every suite but e2e and install runs $mode"
else
  mode="natively"
fi
frames=$(mktemp -d /tmp/tw-i386-frames.XXXXXX)
trap 'rm -rf "$frames"' EXIT
mkdir "$frames/32" "$frames/64"
results="$(cd "$dir" && pwd)/test-results"  # the tests run in folders of their own
rm -rf "$results"
GTEST_OUTPUT="xml:$results/" TW_TITLE_FRAMES_DIR="$frames/32" \
  ctest --test-dir "$dir" -j"$jobs" --no-tests=error --timeout 900 "${skip[@]}" | tee "$dir/ctest.log"
suites=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$dir/ctest.log")
cases=$(cat "$results"/*.xml | grep -c '<testcase .*status="run" result="completed"' || true)
tested=$SECONDS

# The same pieces from the 64-bit build.
cmake -S . -B "$ref" -DTW_TESTS=ON >/dev/null
cmake --build "$ref" -j"$jobs" --target tw_assets game_title_frames_display_test
TW_TITLE_FRAMES_DIR="$frames/64" ctest --test-dir "$ref" --no-tests=error -R '^game_title_frames_display_test$'

differ=0
assets=0
for file in "$dir"/data/*.png "$dir"/data/*.wav; do
  assets=$((assets + 1))
  cmp "$file" "$ref/data/$(basename "$file")" || differ=1
done
shots=0
for shot in "$frames"/64/*.png; do
  shots=$((shots + 1))
  pixels=$(compare -metric AE "$shot" "$frames/32/$(basename "$shot")" null: 2>&1) || true
  if [ "$pixels" != 0 ]; then
    echo "title frame $(basename "$shot"): $pixels pixels differ between the 64-bit and 32-bit builds"
    differ=1
  fi
done
if [ "$differ" -ne 0 ] || [ "$shots" -eq 0 ] || [ "$assets" -eq 0 ]; then
  echo "i386: the 32-bit build does not make what the 64-bit build makes"
  exit 1
fi
echo "i386 ($mode): $suites suites, $cases test cases passed; $assets assets and $shots title frames" \
  "identical to the 64-bit build's; build $((built - started)) s, tests $((tested - built)) s"
