#!/usr/bin/env bash
# Builds the whole program (runtime, host, graphics, audio, framework, game,
# the executable, the asset generator and every test) with AddressSanitizer
# and UndefinedBehaviorSanitizer, with every TW_ASSERT contract checked, and
# runs every suite: the display suites each in their own Xvfb, the end-to-end
# suite driving the sanitized program. Any sanitizer report, wherever it came
# from, fails the run (scripts/stages/sanitizers.sh says how they are
# gathered); this is the test command's sanitizers stage, on a folder of your
# choice.
#
# Usage: scripts/sanitize-all.sh [BUILD_DIR]     (default: build-sanitize)
# The compiler comes from CC and CXX (default gcc and g++), e.g.
#   CC=clang CXX=clang++ scripts/sanitize-all.sh build-sanitize-clang
# A build folder keeps the compiler it was first configured with.
set -u
cd "$(dirname "$0")/.."
export CC=${CC:-gcc} CXX=${CXX:-g++}
scripts/install-deps.sh test || exit 1
# shellcheck source=scripts/stages.sh
. scripts/stages.sh
sanitizer_stage "${1:-build-sanitize}"
print_summary
exit "$failed"
