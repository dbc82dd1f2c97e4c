#!/usr/bin/env bash
# Builds the whole program (runtime, host, graphics, audio, framework, game,
# the executable, the asset generator and every test) with AddressSanitizer
# and UndefinedBehaviorSanitizer, with every TW_ASSERT contract checked, and
# runs every suite: the display suites each in their own Xvfb, the end-to-end
# suite driving the sanitized program.
#
# Any sanitizer report fails the run, wherever it came from: a test, a
# child run whose exit status the test does not look at, the program started by
# the end-to-end suite, or the asset generator the build runs. Every report
# goes to a log file in BUILD_DIR/sanitizer-reports (log_path), and the run
# fails when that folder is not empty at the end. Leaks are checked at every
# exit; the only leaks let through are those inside Mesa, OpenAL and the X
# libraries listed, each with its reason, in tests/sanitizer/lsan.supp.
#
# Usage: scripts/sanitize-all.sh [BUILD_DIR]     (default: build-sanitize)
# The compiler comes from CC and CXX (default gcc and g++), e.g.
#   CC=clang CXX=clang++ scripts/sanitize-all.sh build-sanitize-clang
# A build folder keeps the compiler it was first configured with. TW_JOBS
# sets the parallel jobs (default: the number of processors).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
jobs=${TW_JOBS:-$(nproc)}
export CC=${CC:-gcc} CXX=${CXX:-g++}
scripts/install-deps.sh test

mkdir -p "${1:-build-sanitize}"
dir=$(cd "${1:-build-sanitize}" && pwd)
reports=$dir/sanitizer-reports
results=$dir/gtest-results  # one file per GoogleTest program, for the counts
log=$dir/sanitize-ctest.log
rm -rf "$reports" "$results"
mkdir -p "$reports" "$results"

# halt_on_error: the first fault ends the process, so no suite can pass after
# one. Returns from functions and initialisation order are checked too.
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:log_path=$reports/asan:\
detect_stack_use_after_return=1:check_initialization_order=1:strict_init_order=1"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:log_path=$reports/ubsan"
export LSAN_OPTIONS="suppressions=$root/tests/sanitizer/lsan.supp:print_suppressions=0"

start=$(date +%s)
printf '==== configuring %s with %s and %s\n' "$dir" "$CC" "$CXX"
cmake -S . -B "$dir" -DTW_SANITIZE=ON -DTW_ASSERTS=ON -DTW_TESTS=ON -DTW_RUNTIME_ONLY=OFF -DTW_BENCH=OFF \
  -DTW_GC_CHECK=OFF -DTW_GC_STRESS=OFF >/dev/null
printf '==== building\n'
cmake --build "$dir" -j"$jobs"
built=$(date +%s)

# The program ends by terminating GLFW, which closes its X display, and Mesa
# then unloads its software GL driver. Blocks the driver still points to from
# its own static data look leaked once that data is unmapped, and no frame of
# theirs can be named (the code is gone), so no suppression can match them.
# Loaded into every test process from the start, the driver stays mapped to
# the end: that memory stays reachable, and a real leak inside the driver
# would name swrast_dri.so, which lsan.supp can then match. (GCC's ASan
# runtime wants to be the first library loaded; the driver has no symbol it
# intercepts, so that check is switched off.)
driver=/usr/lib/$(gcc -print-multiarch 2>/dev/null || true)/dri/swrast_dri.so
keep_driver=""
if [ -f "$driver" ]; then
  keep_driver="LD_PRELOAD=$driver"
  export ASAN_OPTIONS="$ASAN_OPTIONS:verify_asan_link_order=0"
fi

printf '==== running every suite\n'
status=0
if ! env $keep_driver GTEST_OUTPUT="xml:$results/" CTEST_OUTPUT_ON_FAILURE=1 \
    ctest --test-dir "$dir" --no-tests=error -j"$jobs" --timeout 900 2>&1 | tee "$log"; then
  status=1
fi
finished=$(date +%s)

# A child forked from a program with threads (OpenAL's mixer) inherits a
# thread list whose threads it does not have; LeakSanitizer warns about each
# at the child's exit and then checks as usual. Those warnings alone are no
# report; anything else in the file is.
not_suspended='^==[0-9]+==Running thread [0-9]+ was not suspended. False leaks are possible.$'
found=""
for f in $(find "$reports" -type f | sort); do
  if grep -qvE "$not_suspended" "$f"; then found="$found $f"; fi
done
if [ -n "$found" ]; then
  status=1
  printf '\n==== sanitizer reports: %d\n' "$(echo $found | wc -w)"
  for f in $found; do
    printf -- '---- %s\n' "$f"
    head -80 "$f"
  done
fi

suites=$(sed -n 's/.* tests failed out of \([0-9]*\)$/\1/p' "$log" | tail -1)
# Cases that ran: the programs' totals less the disabled and skipped ones.
totals=$(cat "$results"/*.xml 2>/dev/null | grep -o '^<testsuites tests="[0-9]*"' |
  grep -o '[0-9]*' | awk '{n += $1} END {print n + 0}')
disabled=$(cat "$results"/*.xml 2>/dev/null | grep '^<testsuites ' |
  sed -n 's/.* disabled="\([0-9]*\)".*/\1/p' | awk '{n += $1} END {print n + 0}')
skipped=$(cat "$results"/*.xml 2>/dev/null | grep -c 'result="skipped"' || true)
cases=$((totals - disabled - skipped))
printf '\n==== sanitizers (%s): build %ds, tests %ds: %s suites, %d test cases (%d skipped)' \
  "$CXX" $((built - start)) $((finished - built)) "${suites:-0}" "$cases" "$skipped"
if [ $status -eq 0 ]; then
  printf ' passed, no sanitizer report\n'
else
  printf '; FAILED (see above and %s)\n' "$log"
fi
exit $status
