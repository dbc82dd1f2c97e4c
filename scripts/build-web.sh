#!/usr/bin/env bash
# Builds Tumblewick for web browsers: a folder of static files any web server
# can serve, DIR/site/ (index.html, tumblewick.js, tumblewick.wasm and
# tumblewick.data, the preloaded data folder). The pictures and sounds are
# the desktop build's generator's, made in DIR/native (its web-data folder:
# the sounds as IMA ADPCM), copied into DIR/data with the pictures deflated
# tightly (scripts/deflate-pictures.py).
# Usage: scripts/build-web.sh [--testing] [DIR]   (DIR: build-web by default;
# --testing builds the page the browser tests drive: a readable drawing
# buffer, the host's step mode and the tests' probe of the game)
set -eu
cd "$(dirname "$0")/.."
testing=OFF
if [ "${1:-}" = --testing ]; then
  testing=ON
  shift
fi
dir=${1:-build-web}
scripts/install-deps.sh web
jobs=$(nproc)
mkdir -p "$dir"
native=$dir/native
cmake -S . -B "$native" -DTW_TESTS=OFF -DTW_BENCH=OFF >"$native.log" 2>&1 || { cat "$native.log"; exit 1; }
cmake --build "$native" -j"$jobs" --target tw_web_assets
# The page's own copy of that folder, its pictures deflated tightly.
pictures=$dir/data
rm -rf "$pictures"
cp -r "$native/web-data" "$pictures"
python3 scripts/deflate-pictures.py "$pictures"/*.png
# Debian's emcc runs on the machine's Node.js with Debian's node modules.
export NODE_PATH=/usr/share/nodejs
wasm=$dir/wasm
emcmake cmake -S . -B "$wasm" -DTW_TESTS=OFF -DTW_BENCH=OFF -DCMAKE_BUILD_TYPE=MinSizeRel \
  -DTW_WEB_DATA="$PWD/$pictures" -DTW_WEB_TESTING="$testing" >"$wasm.log" 2>&1 || { cat "$wasm.log"; exit 1; }
cmake --build "$wasm" -j"$jobs" --target tumblewick
site=$dir/site
rm -rf "$site"
mkdir -p "$site"
cp "$wasm"/tumblewick.js "$wasm"/tumblewick.wasm "$wasm"/tumblewick.data data/web/index.html "$site"/
echo "The page is in $site: serve that folder with any static web server."
