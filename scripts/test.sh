#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and runs every test, in stages:
#   full          every suite (display and end-to-end tests each inside their own Xvfb);
#   heap-checked  the collector's invariants checked after every step: runtime,
#                 framework, game and the whole program;
#   stress        a full collection cycle at every step: runtime and framework;
#   clang         every suite built with clang;
#   sanitizers    everything under ASan and UBSan;
#   i386          the whole program and every suite built for 32-bit x86;
#   fuzz-replay   every fuzz harness over each input of its corpus (fuzz/corpus);
#   package       the Debian package: lintian and its contents; installed, played
#                 by an ordinary user and removed when run as root (otherwise that
#                 case shows as skipped).
# Each stage has its own build folder (never play's build/), configured with
# the tests on and its options forced on every run, so nothing an earlier
# configure left in a cache can switch suites off. The summary counts what
# actually ran; a stage fails when a build or a test fails or when it ran no
# suite at all. Usage: scripts/test.sh
#
# Adding a stage: one line,
#   run_stage NAME BUILD_DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
# TARGETS is "all" or a list of targets (tw_tests_<label> builds the suites of
# one label); the CMake options come after the defaults below and override them.
set -u
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 1
jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1

# Every configure states these, so a folder's cache never decides them.
base_options=(-DTW_TESTS=ON -DTW_BENCH=OFF -DTW_RUNTIME_ONLY=OFF -DTW_GC_CHECK=OFF -DTW_GC_STRESS=OFF
  -DTW_SANITIZE=OFF)

summary=()  # one line per stage: name, status, suites, cases, seconds
failed=0

step() { printf '\n==== %s\n' "$*"; }

# build_tree DIR "TARGETS" CMAKE_OPTIONS...: configures DIR with the base
# options, then the given ones, and builds the targets.
build_tree() {
  local dir=$1 targets=$2; shift 2
  mkdir -p "$dir"
  cmake -S . -B "$dir" "${base_options[@]}" "$@" >"$dir/configure.log" 2>&1 ||
    { cat "$dir/configure.log"; return 1; }
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets
}

# count_cases JUNIT XML_DIR: prints "suites_run suites_passed cases_run
# cases_passed cases_skipped". Suites come from ctest's JUnit report; cases
# from each GoogleTest program's XML report (named after the test), and a
# test that wrote none counts as one case that passed or failed with it.
count_cases() {
  local junit=$1 xml=$2
  awk -v xml="$xml" '
    function attr(line, key,   m) {
      if (match(line, key "=\"[^\"]*\"")) return substr(line, RSTART + length(key) + 2, RLENGTH - length(key) - 3)
      return ""
    }
    # Reads one GoogleTest report; sets g_run, g_passed, g_skipped.
    function gtest(file,   line, open, failing, skipped) {
      g_run = g_passed = g_skipped = 0; open = 0
      while ((getline line < file) > 0) {
        if (line ~ /<testcase /) {
          if (open) close_case(failing, skipped)
          open = 1; failing = 0
          skipped = attr(line, "status") == "notrun" || attr(line, "result") == "skipped" ||
                    attr(line, "result") == "suppressed"
          if (line ~ /\/>[ \t]*$/) { close_case(failing, skipped); open = 0 }
        } else if (open && line ~ /<failure/) {
          failing = 1
        } else if (open && line ~ /<\/testcase>/) {
          close_case(failing, skipped); open = 0
        }
      }
      if (open) close_case(failing, skipped)
      close(file)
      return g_run + g_skipped > 0
    }
    function close_case(failing, skipped) {
      if (skipped) { g_skipped++; return }
      g_run++
      if (!failing) g_passed++
    }
    /<testcase / {
      status = attr($0, "status")
      if (status == "disabled") next
      suites++
      ok = status == "run"
      # ctest marks a failing test with a <failure> child; look ahead for it.
      name = attr($0, "name")
      pending[name] = ok
      order[suites] = name
    }
    /<failure/ && name != "" { pending[name] = 0 }
    END {
      for (i = 1; i <= suites; i++) {
        n = order[i]; ok = pending[n]
        passed_suites += ok
        if (gtest(xml "/" n ".xml")) {
          cases += g_run; passed_cases += g_passed; skipped += g_skipped
        } else {
          cases++; passed_cases += ok
        }
      }
      printf "%d %d %d %d %d\n", suites, passed_suites, cases, passed_cases, skipped
    }' "$junit"
}

# record NAME STATUS SUITES CASES SECONDS
record() {
  summary+=("$(printf '%-14s %-7s %-17s %-19s %6ss' "$1" "$2" "$3" "$4" "$5")")
  [ "$2" = ok ] || failed=1
}

# test_tree NAME DIR START CTEST_ARGS...: runs ctest in DIR with counting on,
# then records the stage (START is its starting time in seconds).
test_tree() {
  local name=$1 dir=$2 start=$3; shift 3
  local report
  report="$(cd "$dir" && pwd)/test-report"
  rm -rf "$report"
  mkdir -p "$report/gtest"
  local status=ok
  GTEST_OUTPUT="xml:$report/gtest/" ctest --test-dir "$dir" --no-tests=error -j"$jobs" \
    --output-junit "$report/ctest.xml" "$@" || status=FAILED
  local counts=(0 0 0 0 0)
  [ -f "$report/ctest.xml" ] && read -r -a counts < <(count_cases "$report/ctest.xml" "$report/gtest")
  local suites=${counts[0]} suites_ok=${counts[1]} cases=${counts[2]} cases_ok=${counts[3]} skipped=${counts[4]}
  [ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases_ok" -eq "$cases" ] || status=FAILED
  local cases_text="$cases_ok/$cases"
  [ "$skipped" -gt 0 ] && cases_text="$cases_text +$skipped SKIPPED"
  record "$name" "$status" "$suites_ok/$suites" "$cases_text" $((SECONDS - start))
}

# run_stage NAME DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
run_stage() {
  local name=$1 dir=$2 targets=$3; shift 3
  local options=()
  while [ $# -gt 0 ] && [ "$1" != -- ]; do options+=("$1"); shift; done
  [ $# -gt 0 ] && shift
  local start=$SECONDS
  step "$name"
  if ! build_tree "$dir" "$targets" "${options[@]}"; then
    record "$name" FAILED "build failed" - $((SECONDS - start))
    return
  fi
  test_tree "$name" "$dir" "$start" "$@"
}

run_stage full build-test all -- --timeout 600

# The Debian package, made from a build of its own in the Debian layout (the
# prefix /usr): only the program and the package suite are built.
run_stage package build-package "tumblewick tw_tests_package" -DCMAKE_INSTALL_PREFIX=/usr \
  -DTW_DEBIAN_LAYOUT=ON -- -L package --timeout 900

run_stage heap-checked build-check "tumblewick tw_tests_runtime tw_tests_framework tw_tests_game tw_tests_e2e" \
  -DTW_GC_CHECK=ON -- -L 'runtime|framework|game|e2e' --timeout 900

run_stage stress build-stress "tw_tests_runtime tw_tests_framework" -DTW_GC_CHECK=ON -DTW_GC_STRESS=ON -- \
  -L 'runtime|framework'

# The same sources built with clang: every suite.
CC=clang CXX=clang++ run_stage clang build-clang all -- --timeout 600

# script_stage NAME DIR PATTERN COMMAND...: a stage run by a script of its own
# that builds DIR and runs its suites; PATTERN is a sed expression turning the
# script's closing line into "SUITES CASES". No such line is a failure.
script_stage() {
  local name=$1 dir=$2 pattern=$3; shift 3
  local start=$SECONDS status=ok counts
  step "$name"
  "$@" 2>&1 | tee "$name.log"
  [ "${PIPESTATUS[0]}" -eq 0 ] || status=FAILED  # the script's own status, not tee's
  counts=$(sed -n "$pattern" "$name.log")
  mkdir -p "$dir" && mv "$name.log" "$dir/test.log"
  [ -n "$counts" ] || { status=FAILED; counts="0 0"; }
  local suites cases
  read -r suites cases <<<"$counts"
  record "$name" "$status" "$suites/$suites" "$cases/$cases" $((SECONDS - start))
}

# Everything under AddressSanitizer and UndefinedBehaviorSanitizer; any
# sanitizer report fails it.
script_stage sanitizers build-sanitize \
  's/^==== sanitizers ([^)]*): .*: \([0-9]*\) suites, \([0-9]*\) test cases.*passed.*/\1 \2/p' \
  scripts/sanitize-all.sh build-sanitize

# The whole program and every suite for 32-bit x86 (natively where this
# machine runs 32-bit programs, otherwise under qemu-i386 without the
# real-time end-to-end and install suites), compared with the full stage's
# 64-bit build.
script_stage i386 build-i386 \
  's/^i386 ([^)]*): \([0-9]*\) suites, \([0-9]*\) test cases passed.*/\1 \2/p' \
  scripts/test-i386.sh build-i386 build-test

# Every fuzz harness once over each input of its corpus (clang, ASan, UBSan).
start=$SECONDS
step fuzz-replay
if fuzz/build.sh build-fuzz; then
  test_tree fuzz-replay build-fuzz "$start" -L fuzz
else
  record fuzz-replay FAILED "build failed" - $((SECONDS - start))
fi

step "summary (suites and test cases passed / run)"
printf '%-14s %-7s %-17s %-19s %7s\n' stage result suites cases time
printf '%s\n' "${summary[@]}"
printf 'total time %ss\n' "$SECONDS"
exit "$failed"
