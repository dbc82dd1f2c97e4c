#!/usr/bin/env bash
# The runtime's suites compiled to WebAssembly (wasm32: a third architecture
# for the collector, strings and conversions, beside x86-64 and i386) and run
# under Node.js. A WebAssembly program here starts no process, takes no signal
# and has no threads, so the tests that run a child process (fatal reports,
# exit statuses, fault signals) or a thread are left out by name; the script
# lists them and counts them as skipped. Prints "suites P/R cases P/R skipped S" last; fails when a suite
# fails or none ran.
# Usage: scripts/web-suites.sh [BUILD_DIR]   (default build-web-suites)
set -u
cd "$(dirname "$0")/.."
dir=${1:-build-web-suites}
mkdir -p "$dir"
export NODE_PATH=/usr/share/nodejs
node=$(command -v node) || { echo "web-suites: no node"; exit 1; }
if ! emcmake cmake -S . -B "$dir" -DTW_RUNTIME_ONLY=ON -DTW_TESTS=ON -DTW_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >"$dir/configure.log" 2>&1; then
  cat "$dir/configure.log"
  exit 1
fi
stems=()
for source in tests/runtime/*_test.cpp; do stems+=("runtime_$(basename "$source" .cpp)"); done
cmake --build "$dir" -j"$(nproc)" --target "${stems[@]}" || exit 1

report="$dir/report"
rm -rf "$report"
mkdir -p "$report"
suites=0 suites_ok=0
for source in tests/runtime/*_test.cpp; do
  stem="runtime_$(basename "$source" .cpp)"
  left_out=$(python3 scripts/wasm-excluded-tests.py "$source")
  filter="*"
  if [ -n "$left_out" ]; then
    filter="-$left_out"
    echo "$stem: left out (child processes or threads): ${left_out//:/ }"
  fi
  suites=$((suites + 1))
  if (cd "$dir" && TW_SOURCE_DIR="$PWD/.." "$node" --no-experimental-fetch "./$stem.js" \
      --gtest_filter="$filter" --gtest_output="xml:$PWD/../$report/$stem.xml" >"../$report/$stem.log" 2>&1); then
    suites_ok=$((suites_ok + 1))
  else
    echo "---- $stem failed:"
    tail -40 "$report/$stem.log"
  fi
done
# Cases from GoogleTest's reports; a left-out case counts as skipped.
read -r cases cases_ok < <(cat "$report"/*.xml 2>/dev/null | awk '
  /<testcase / { n++; open = 1; bad = 0; if ($0 ~ /\/>[ \t]*$/) { ok++; open = 0 } next }
  open && /<failure/ { bad = 1 }
  open && /<\/testcase>/ { if (!bad) ok++; open = 0 }
  END { printf "%d %d\n", n, ok }')
skipped=0
for source in tests/runtime/*_test.cpp; do
  left=$(python3 scripts/wasm-excluded-tests.py "$source")
  [ -n "$left" ] && skipped=$((skipped + $(echo "$left" | tr ':' '\n' | wc -l)))
done
echo "suites $suites_ok/$suites cases $cases_ok/$cases skipped $skipped"
[ "$suites" -gt 0 ] && [ "$suites_ok" -eq "$suites" ] && [ "$cases" -gt 0 ] && [ "$cases_ok" -eq "$cases" ]
