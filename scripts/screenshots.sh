#!/usr/bin/env bash
# Remakes the README's pictures (docs/*.png) by playing the real program
# through the end-to-end suite. Usage: scripts/screenshots.sh [BUILD_DIR].
set -eu
cd "$(dirname "$0")/.."
mkdir -p docs
build=${1:-build}
export TW_SCREENSHOT_DIR=$PWD/docs TW_BUILD_DIR=$PWD/$build
cmake -S . -B "$build" -DTW_TESTS=ON >/dev/null
cmake --build "$build" --target tumblewick e2e_start_display_test e2e_play_display_test
scripts/with-xvfb.sh "$build"/e2e_start_display_test
scripts/with-xvfb.sh "$build"/e2e_play_display_test --gtest_filter='*GamesEnd*'
ls docs
