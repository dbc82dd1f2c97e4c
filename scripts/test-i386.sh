#!/usr/bin/env bash
# Builds the whole program and every suite for 32-bit x86 from the same
# sources (cmake/i386-linux-gnu.cmake, Debian's i386 packages) and runs them
# (under qemu-i386 where this machine cannot run 32-bit programs), then checks
# that the 32-bit build makes what the 64-bit build makes: the test command's
# i386 stage (scripts/stages/i386.sh), on folders of your choice.
#
# Usage: scripts/test-i386.sh [BUILD_DIR [BUILD_DIR_64]]
#   BUILD_DIR     the 32-bit build folder (default build-i386)
#   BUILD_DIR_64  a 64-bit build folder to compare with (default build-test,
#                 the test command's); it is configured with the tests on
#                 and only the assets and the title-frames suite are built
set -u
cd "$(dirname "$0")/.."
scripts/install-deps.sh test || exit 1
# shellcheck source=scripts/stages.sh
. scripts/stages.sh
i386_stage "${1:-build-i386}" "${2:-build-test}"
print_summary
exit "$failed"
