#!/usr/bin/env bash
# Configures and builds the fuzz harnesses with clang in BUILD_DIR (default
# build-fuzz): the harnesses and the libraries they link, nothing else. The
# Ogg Vorbis decoder is compiled from Debian's sources when they can be
# fetched (fuzz/fetch-decoders.sh), and linked prebuilt otherwise.
# Usage: fuzz/build.sh [BUILD_DIR]
set -eu
cd "$(dirname "$0")/.."
dir=${1:-build-fuzz}
mkdir -p "$dir"
dir=$(cd "$dir" && pwd)
sources="$dir/decoder-src"
if ! fuzz/fetch-decoders.sh "$sources" >"$dir/fetch-decoders.log" 2>&1; then
  echo "fuzz: Debian's decoder sources could not be fetched (see $dir/fetch-decoders.log);" \
    "the Ogg harness links the prebuilt, uninstrumented libvorbisfile" >&2
  sources=""
fi
launcher=()
if command -v ccache >/dev/null; then
  launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
CC=clang CXX=clang++ cmake -S . -B "$dir" -DTW_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTW_DECODER_SOURCES="$sources" "${launcher[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" --target tw_fuzzers
