#!/usr/bin/env bash
# Builds the whole program (runtime, host, graphics, audio, framework, game,
# the executable, the asset generator and every test) with AddressSanitizer
# and UndefinedBehaviorSanitizer, and runs every suite: the display suites
# each in their own Xvfb, the end-to-end suite driving the sanitized program.
#
# Any sanitizer report fails the run, wherever it came from: a test, a forked
# child whose exit status the test does not look at, the program started by
# the end-to-end suite, or the asset generator the build runs. Every report
# goes to a log file in BUILD_DIR/sanitizer-reports (log_path), and the run
# fails when that folder is not empty at the end. Leaks are checked at every
# exit; the only leaks let through are those inside Mesa, OpenAL and the X
# libraries listed, each with its reason, in tests/sanitizer/lsan.supp.
#
# Usage: scripts/sanitize-all.sh [BUILD_DIR]     (default: build-sanitize)
# The compiler comes from CC and CXX (default gcc/g++), e.g.
#   CC=clang CXX=clang++ scripts/sanitize-all.sh build-sanitize-clang
# A build folder keeps the compiler it was first configured with.
set -eu
cd "$(dirname "$0")/.."
root=$PWD
dir=${1:-build-sanitize}
jobs=${TW_JOBS:-$(nproc)}
export CC=${CC:-gcc} CXX=${CXX:-g++}
scripts/install-deps.sh test

reports="$root/$dir/sanitizer-reports"
[ "${dir#/}" != "$dir" ] && reports="$dir/sanitizer-reports"
mkdir -p "$reports"
rm -f "$reports"/*
# halt_on_error: the first fault ends the process, so a suite cannot pass
# after one. detect_stack_use_after_return and the initialisation-order checks
# are off by default; they cost little here.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan:\
detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1:\
strict_string_checks=1:detect_invalid_pointer_pairs=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

start=$(date +%s)
printf '==== configuring %s with %s / %s\n' "$dir" "$CC" "$CXX"
cmake -S . -B "$dir" -DTW_SANITIZE=ON -DTW_TESTS=ON -DTW_RUNTIME_ONLY=OFF -DTW_BENCH=OFF \
  -DTW_GC_CHECK=OFF -DTW_GC_STRESS=OFF >/dev/null
printf '==== building\n'
cmake --build "$dir" -j"$jobs"
built=$(date +%s)

printf '==== running every suite\n'
log="$root/$dir/sanitize-ctest.log"
# Each GoogleTest program writes its cases to a file here, for the count.
xml="$root/$dir/gtest-results"
rm -rf "$xml"
mkdir -p "$xml"
status=0
GTEST_OUTPUT="xml:$xml/" CTEST_OUTPUT_ON_FAILURE=1 ctest --test-dir "$dir" --no-tests=error -j"$jobs" --timeout 900 \
  2>&1 | tee "$log" || status=1
[ "${PIPESTATUS[0]}" -eq 0 ] || status=1
done=$(date +%s)

found=$(find "$reports" -type f | sort)
if [ -n "$found" ]; then
  status=1
  printf '\n==== sanitizer reports (%d files)\n' "$(echo "$found" | wc -l)"
  for f in $found; do
    printf -- '---- %s\n' "$f"
    head -60 "$f"
  done
fi

suites=$(sed -n 's/.*tests passed, [0-9]* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
# Cases run (skipped ones not counted) over every suite's result file.
cases=$(cat "$xml"/*.xml 2>/dev/null | sed -n 's/^<testsuites tests="\([0-9]*\)".* disabled="\([0-9]*\)".*/\1 \2/p' |
  awk '{n += $1 - $2} END {print n + 0}')
skipped=$(grep -ho 'result="skipped"' "$xml"/*.xml 2>/dev/null | wc -l)
printf '\n==== sanitizers (%s): build %ds, tests %ds; %s suites, %s test cases (%s skipped)' \
  "$CXX" $((built - start)) $((done - built)) "${suites:-0}" "$cases" "$skipped"
if [ $status -eq 0 ]; then
  printf ' passed, no sanitizer report\n'
else
  printf '; FAILED (see above and %s)\n' "$log"
fi
exit $status
