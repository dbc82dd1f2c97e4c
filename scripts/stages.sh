# shellcheck shell=bash
# Test stages: one way to configure, build, run and count a stage, shared by
# scripts/test.sh (every stage), scripts/sanitize-all.sh and
# scripts/test-i386.sh (one stage each). Sourced from the project root, not
# run. This file is the runner; the report (what a stage counted, and the
# summary table) and each stage's own hooks are files of their own in
# scripts/stages/, sourced below, so a caller sources this file alone.
#
#   run_stage NAME DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
#
# configures DIR with the forced options below and then the given ones,
# builds TARGETS ("all", or targets such as tw_tests_<label>, which builds
# the suites of one label), runs ctest there and records the stage's line
# for print_summary. Hooks, set for one call as VAR=value run_stage ...:
#   STAGE_BUILD   a function NAME DIR "TARGETS" OPTIONS... that builds
#                 instead of build_tree (fuzz-replay builds with its own
#                 script);
#   STAGE_BEFORE  a function DIR run after the build, before ctest; it may
#                 add to the array stage_ctest_args (i386 leaves out the
#                 real-time suites under an emulator);
#   STAGE_ENV     words "NAME=value ..." put in ctest's environment;
#   STAGE_AFTER   a function DIR run after ctest; when it fails, so does the
#                 stage (the sanitizer reports, the 32-bit build's pictures).
# Counts always come from ctest's JUnit report and the GoogleTest programs'
# XML reports, so every stage, a failed one included, shows what ran.
# Stages that do not go through run_stage (fresh-machine, web) count in
# their own way and record through the same report.

# shellcheck source=scripts/stages/report.sh
. scripts/stages/report.sh
# shellcheck source=scripts/stages/fresh-machine.sh
. scripts/stages/fresh-machine.sh
# shellcheck source=scripts/stages/sanitizers.sh
. scripts/stages/sanitizers.sh
# shellcheck source=scripts/stages/i386.sh
. scripts/stages/i386.sh
# shellcheck source=scripts/stages/web.sh
. scripts/stages/web.sh

# Every configure states these, so a folder's cache never decides them.
forced_options=(-DTW_TESTS=ON -DTW_BENCH=OFF -DTW_RUNTIME_ONLY=OFF -DTW_GC_CHECK=OFF
  -DTW_GC_STRESS=OFF -DTW_SANITIZE=OFF -DTW_ASSERTS=OFF)

jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
step() { printf '\n==== %s\n' "$*"; }

# build_tree DIR "TARGETS" CMAKE_OPTIONS...: configures DIR with the forced
# options, then the given ones, and builds the targets.
build_tree() {
  local dir=$1 targets=$2; shift 2
  mkdir -p "$dir"
  cmake -S . -B "$dir" "${forced_options[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets
}

# test_tree NAME DIR START CTEST_ARGS...: runs ctest in DIR with counting on
# (and STAGE_ENV in its environment), runs STAGE_AFTER, then records the
# stage (START is its starting time in seconds).
test_tree() {
  local name=$1 dir=$2 start=$3; shift 3
  local report
  report="$(cd "$dir" && pwd)/test-report"
  rm -rf "$report"
  mkdir -p "$report/gtest"
  local status=ok
  # shellcheck disable=SC2086
  env ${STAGE_ENV:-} GTEST_OUTPUT="xml:$report/gtest/" ctest --test-dir "$dir" --no-tests=error \
    -j"$jobs" --output-junit "$report/ctest.xml" "$@" || status=FAILED
  if [ -n "${STAGE_AFTER:-}" ] && ! "$STAGE_AFTER" "$dir"; then
    echo "$name: the check after the suites failed"
    status=FAILED
  fi
  local counts=(0 0 0 0 0)
  [ -f "$report/ctest.xml" ] && read -r -a counts < <(count_cases "$report/ctest.xml" "$report/gtest")
  record_counts "$name" "$status" "$start" "${counts[@]}"
}

# run_stage NAME DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
run_stage() {
  local name=$1 dir=$2 targets=$3; shift 3
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local start=$SECONDS
  step "$name"
  if ! "${STAGE_BUILD:-build_tree}" "$dir" "$targets" "${options[@]}"; then
    record "$name" FAILED "build failed" "none ran" $((SECONDS - start))
    return
  fi
  stage_ctest_args=()
  if [ -n "${STAGE_BEFORE:-}" ] && ! "$STAGE_BEFORE" "$dir"; then
    record "$name" FAILED "set-up failed" "none ran" $((SECONDS - start))
    return
  fi
  test_tree "$name" "$dir" "$start" "$@" "${stage_ctest_args[@]}"
}
