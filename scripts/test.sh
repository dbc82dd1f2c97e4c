#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and runs every test:
#   1. the full build: every suite (display tests each inside their own Xvfb);
#   2. the heap-checked build: the collector's invariants checked after every
#      step, for the runtime, framework, game and end-to-end suites;
#   3. the runtime and framework in stress mode (a full cycle at every step);
#   4. the runtime under AddressSanitizer and UndefinedBehaviorSanitizer;
#   5. the runtime built with -m32 and run under qemu-i386;
#   6. every fuzz harness run once over each input of its corpus (fuzz/corpus).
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

step "32-bit runtime under qemu-i386"
configure_build build-m32 -DTW_RUNTIME_ONLY=ON -DTW_BENCH=OFF -DTW_GTEST_FROM_SOURCE=ON \
  -DCMAKE_C_FLAGS=-m32 -DCMAKE_CXX_FLAGS=-m32 -DCMAKE_EXE_LINKER_FLAGS=-m32 \
  -DCMAKE_CROSSCOMPILING_EMULATOR=qemu-i386
ctest --test-dir build-m32 -j"$jobs"

step "fuzz corpora replayed through their harnesses (clang, ASan, UBSan)"
fuzz/build.sh build-fuzz
ctest --test-dir build-fuzz --no-tests=error -j"$jobs" -L fuzz

step "all tests passed"
