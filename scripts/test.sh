#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and runs every test, in stages:
#   fresh-machine the README's play command, ./scripts/play.sh, on a bare Debian
#                 12 made by debootstrap (build-fresh/), with only what that
#                 command installs, and the portable archive on a second bare
#                 Debian with only the packages the README names for it; needs
#                 root (otherwise skipped: shown, never counted as passed, and
#                 the run does not fail for it);
#   full          every suite (display and end-to-end tests each inside their own Xvfb);
#   web           the page for web browsers (scripts/build-web.sh --testing, in
#                 build-web-test/) played in headless Chromium and Firefox ESR by the browser
#                 tests of tests/web/ (node, puppeteer-core from its lock
#                 file): the title frames pixel for pixel against the desktop
#                 build's (made in build-test/), whole games by keys and by a
#                 scripted pad, the scores in the page's storage, a hidden or
#                 unfocused page, the sound switch, and the page's words when
#                 a file is damaged or WebGL is missing; then the runtime's
#                 suites compiled to wasm under Node (scripts/web-suites.sh).
#                 It prints the page's gzip'd size, the time to its first
#                 frame and the browser's CPU time over ten seconds of play,
#                 as figures, not checks;
#   package       the Debian package: lintian and its contents; installed, played
#                 by an ordinary user and removed when run as root (otherwise that
#                 case shows as skipped);
#   heap-checked  the collector's invariants checked after every step: runtime,
#                 framework, game and the whole program;
#   stress        a full collection cycle at every step: runtime and framework;
#   clang         every suite built with clang;
#   sanitizers    everything under ASan and UBSan, every TW_ASSERT contract checked;
#   i386          the whole program and every suite built for 32-bit x86;
#   fuzz-replay   every fuzz harness over each input of its corpus (fuzz/corpus).
# Each stage has its own build folder (never play's build/), configured with
# the tests on and its options forced on every run, so nothing an earlier
# configure left in a cache can switch suites off. Every stage but
# fresh-machine goes through run_stage (scripts/stages.sh), which counts what
# actually ran; a stage fails when a build, a test or its closing check fails,
# or when it ran no suite at all. fresh-machine (fresh_machine_stage) counts
# the machines it set up as suites and its checks on them as cases.
#
# Usage: scripts/test.sh [STAGE...]   (default: every stage, in this order)
#
# Adding a stage: one line,
#   run_stage NAME BUILD_DIR "TARGETS" [CMAKE_OPTIONS...] -- [CTEST_ARGS...]
# TARGETS is "all" or a list of targets (tw_tests_<label> builds the suites of
# one label); the CMake options come after the forced ones and override them.
set -u
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 1
# shellcheck source=scripts/stages.sh
. scripts/stages.sh

all_stages=(fresh-machine full web package heap-checked stress clang sanitizers i386 fuzz-replay)
stages=("${@:-${all_stages[@]}}")
for stage in "${stages[@]}"; do
  [[ " ${all_stages[*]} " == *" $stage "* ]] || { echo "no stage $stage (stages: ${all_stages[*]})"; exit 2; }
done
wanted() { [[ " ${stages[*]} " == *" $1 "* ]]; }

fuzz_build() { fuzz/build.sh "$1"; }

# The README's commands on bare Debian machines (scripts/fresh-machine.sh,
# through fresh_machine_stage in scripts/stages/fresh-machine.sh).
wanted fresh-machine && fresh_machine_stage build-fresh

wanted full && run_stage full build-test all -- --timeout 600

# The browser build and its tests (web_stage, scripts/stages/web.sh).
wanted web && web_stage build-web-test build-test

# The Debian package, made from a build of its own in the Debian layout (the
# prefix /usr): only the program and the package suite are built.
wanted package && run_stage package build-package "tumblewick tw_tests_package" \
  -DCMAKE_INSTALL_PREFIX=/usr -DTW_DEBIAN_LAYOUT=ON -- -L package --timeout 900

wanted heap-checked && run_stage heap-checked build-check \
  "tumblewick tw_tests_runtime tw_tests_framework tw_tests_game tw_tests_e2e" \
  -DTW_GC_CHECK=ON -- -L 'runtime|framework|game|e2e' --timeout 900

wanted stress && run_stage stress build-stress "tw_tests_runtime tw_tests_framework" \
  -DTW_GC_CHECK=ON -DTW_GC_STRESS=ON -- -L 'runtime|framework'

# The same sources built with clang: every suite.
wanted clang && CC=clang CXX=clang++ run_stage clang build-clang all -- --timeout 600

# Everything under AddressSanitizer and UndefinedBehaviorSanitizer with every
# contract checked; any sanitizer report fails it.
wanted sanitizers && sanitizer_stage build-sanitize

# The whole program and every suite for 32-bit x86, compared with the full
# stage's 64-bit build.
wanted i386 && i386_stage build-i386 build-test

# Every fuzz harness once over each input of its corpus (clang, ASan, UBSan).
wanted fuzz-replay && STAGE_BUILD=fuzz_build run_stage fuzz-replay build-fuzz all -- -L fuzz

print_summary
exit "$failed"
