#!/usr/bin/env bash
# Builds Tumblewick for web browsers: a folder of static files any web server
# can serve, DIR/site/ (index.html, tumblewick.js, tumblewick.wasm and
# tumblewick.data, the preloaded data folder; the manifest and its icons,
# the favicon and the home-screen icon; sw.js, the service worker that keeps
# the page for offline play). The pictures and sounds are the desktop
# build's generator's, made in DIR/native (its web-data folder: the sounds
# as IMA ADPCM), copied into DIR/data with the pictures deflated tightly
# (scripts/deflate-pictures.py); the icons are the same generator's,
# deflated the same way.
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
cmake --build "$native" -j"$jobs" --target tw_web_assets tw_assets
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
# The page itself: what the game needs to start and play.
page=(index.html tumblewick.js tumblewick.wasm tumblewick.data manifest.webmanifest)
cp "$wasm"/tumblewick.js "$wasm"/tumblewick.wasm "$wasm"/tumblewick.data data/web/index.html \
  data/web/manifest.webmanifest "$site"/
icons=(icon-32.png icon-192.png icon-512.png maskable-192.png maskable-512.png apple-touch-icon.png)
for icon in "${icons[@]}"; do cp "$native/icons/$icon" "$site/"; done
# A browser downloads some icons on every visit and the others when it
# installs the page, so they are deflated as tightly as the pictures.
python3 scripts/deflate-pictures.py "${icons[@]/#/$site/}"
# The service worker keeps every file of the page under a cache named by the
# page's version: the digest of those files, so any change to any of them
# makes a new version that replaces the old copy on a player's next visit.
# It fetches at once what the game needs to start and play, and the icons a
# browser fetches on every visit (the favicon; Chromium's install check
# takes the 192-pixel icon, Firefox the home-screen one); the other icons
# only when the browser asks for them, as it does when it installs the page.
shell=("${page[@]}" icon-32.png icon-192.png apple-touch-icon.png)
files=("${page[@]}" "${icons[@]}")
version=$(cd "$site" && cat "${files[@]}" | sha256sum | cut -c1-16)
quoted() { local list="" file; for file in "$@"; do list="$list${list:+, }'$file'"; done; echo "$list"; }
# The folder's own address ('./') is kept as it is visited, not fetched again.
sed -e "s/@VERSION@/$version/" -e "s|@FILES@|'./', $(quoted "${files[@]}")|" \
  -e "s|@INSTALLED@|$(quoted "${shell[@]}")|" data/web/sw.js >"$site/sw.js"
echo "The page is in $site: serve that folder with any static web server."
