#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and runs every test:
#   1. the full build: every suite (display tests each inside their own Xvfb);
#   2. the heap-checked build: the collector's invariants checked after every
#      step, for the runtime, framework, game and end-to-end suites;
#   3. the runtime and framework in stress mode (a full cycle at every step);
#   4. the runtime under AddressSanitizer and UndefinedBehaviorSanitizer;
#   5. the whole program and every suite built for 32-bit x86, run natively
#      or under qemu-i386 (scripts/test-i386.sh).
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh test
jobs=$(nproc)
export CTEST_OUTPUT_ON_FAILURE=1
# The display and end-to-end tests drive real programs in real time on a
# shared machine; a test that fails is run once more before it counts.
retry="--repeat until-pass:2"

step() { printf '\n==== %s\n' "$*"; }

configure_build() {  # dir, cmake options...
  local dir=$1; shift
  cmake -S . -B "$dir" "$@" >/dev/null
  cmake --build "$dir" -j"$jobs"
}

configure_build_targets() {  # dir, "targets", cmake options...
  local dir=$1 targets=$2; shift 2
  cmake -S . -B "$dir" "$@" >/dev/null
  # shellcheck disable=SC2086
  cmake --build "$dir" -j"$jobs" --target $targets
}

step "full build and all tests"
configure_build build
ctest --test-dir build -j"$jobs" --timeout 600 $retry

step "heap-checked build: runtime, framework, game and the whole program"
configure_build_targets build-check "tumblewick tw_tests_runtime tw_tests_framework tw_tests_game tw_tests_e2e" \
  -DTW_GC_CHECK=ON -DTW_BENCH=OFF
ctest --test-dir build-check -j"$jobs" -L 'runtime|framework|game|e2e' --timeout 900 $retry

step "stress build (a full cycle at every step): runtime and framework"
configure_build_targets build-stress "tw_tests_runtime tw_tests_framework" \
  -DTW_GC_CHECK=ON -DTW_GC_STRESS=ON -DTW_BENCH=OFF
ctest --test-dir build-stress -j"$jobs" -L 'runtime|framework' $retry

step "runtime under AddressSanitizer and UndefinedBehaviorSanitizer"
configure_build build-asan -DTW_RUNTIME_ONLY=ON -DTW_SANITIZE=ON -DTW_BENCH=OFF
ctest --test-dir build-asan -j"$jobs"

step "32-bit x86: the whole program and every suite"
scripts/test-i386.sh build-i386 build

step "all tests passed"
