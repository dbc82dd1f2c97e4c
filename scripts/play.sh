#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and starts it. Without a display
# the game runs inside a virtual X server (Xvfb), and this script says so.
set -eu
cd "$(dirname "$0")/.."
scripts/install-deps.sh build
cmake -S . -B build -DTW_TESTS=OFF -DTW_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: running Tumblewick inside Xvfb (nothing will be visible)."
  exec scripts/with-xvfb.sh build/tumblewick
fi
exec build/tumblewick
