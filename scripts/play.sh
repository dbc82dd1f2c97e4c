#!/usr/bin/env bash
# Installs what is missing, builds Tumblewick and starts it. Without a display
# the game runs inside a virtual X server (Xvfb), and this script says so.
# With --web it builds the browser version instead (scripts/build-web.sh),
# serves it on this machine only (127.0.0.1) and prints the address.
# Usage: scripts/play.sh [--web [PORT]]
set -eu
cd "$(dirname "$0")/.."
if [ "${1:-}" = --web ]; then
  port=${2:-8000}
  scripts/build-web.sh
  echo "Tumblewick is served at http://127.0.0.1:$port/ (Ctrl+C stops the server)."
  exec python3 -m http.server "$port" --bind 127.0.0.1 --directory build-web/site
fi
scripts/install-deps.sh build
cmake -S . -B build -DTW_TESTS=OFF -DTW_BENCH=OFF >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ]; then
  echo "No display found: running Tumblewick inside Xvfb (nothing will be visible)."
  exec scripts/with-xvfb.sh build/tumblewick
fi
exec build/tumblewick
