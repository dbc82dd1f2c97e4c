#!/usr/bin/env bash
# Builds the fuzz harnesses (fuzz/build.sh) and runs each for SECONDS
# (default 600), two at a time at the lowest priority, then prints per
# target the executions, the coverage reached and the findings.
#
# Each harness starts from its corpus in fuzz/corpus/<target>/ and keeps what
# it discovers in build-fuzz/work/<target>/ (the repository's corpus stays
# small). A finding (crash, leak, timeout, out-of-memory) is saved in
# build-fuzz/findings/<target>/ and the harness goes on for the rest of its
# time; copy a finding into fuzz/corpus/<target>/ once it is fixed, so the
# test command replays it from then on. Inputs that took over 10 s without
# failing are kept there too (slow-unit-*) and counted apart: an image of a
# few bytes may declare the largest size the reader accepts.
# Usage: scripts/fuzz.sh [SECONDS] [TARGET...]
set -eu
cd "$(dirname "$0")/.."
seconds=${1:-600}
shift || true
targets=${*:-"wav ogg image font scores text number stream pack"}
scripts/install-deps.sh fuzz
fuzz/build.sh build-fuzz
root=$(pwd)/build-fuzz

run_target() {  # target seconds
  local t=$1 left=$2 work="$root/work/$1" found="$root/findings/$1" log="$root/logs/$1.log"
  mkdir -p "$work" "$found" "$root/logs"
  : >"$log"
  local end=$(($(date +%s) + left))
  while [ "$left" -gt 0 ]; do
    # A finding ends a run: record it and go on with the time that is left.
    # The timeout leaves room for the largest image the reader accepts (a
    # few bytes can declare 67 million pixels; under ASan that is seconds).
    nice -n 19 "$root/${t}_fuzzer" -max_total_time="$left" -timeout=60 -rss_limit_mb=2048 \
      -print_final_stats=1 -artifact_prefix="$found/" "$work" "fuzz/corpus/$t" >>"$log" 2>&1 || true
    left=$((end - $(date +%s)))
  done
}
export -f run_target
export root
# The harnesses' scratch files, in memory where possible; a timed libFuzzer
# run exits without removing its own.
TMPDIR=$(mktemp -d /dev/shm/tw-fuzz-run.XXXXXX 2>/dev/null || mktemp -d)
export TMPDIR
trap 'rm -rf "$TMPDIR"' EXIT

start=$(date +%s)
printf '%s\n' $targets | xargs -P 2 -I{} bash -c "run_target {} $seconds"

printf '\n%-8s %14s %8s %9s %5s  %s\n' target executions coverage findings slow seconds
status=0
for t in $targets; do
  log="$root/logs/$t.log"
  execs=$(grep -ah '^stat::number_of_executed_units:' "$log" | awk '{s += $2} END {print s + 0}')
  cov=$(grep -aho ' cov: [0-9]*' "$log" | tail -1 | awk '{print $2}')
  findings=$(find "$root/findings/$t" -type f ! -name 'slow-unit-*' | wc -l)
  slow=$(find "$root/findings/$t" -type f -name 'slow-unit-*' | wc -l)
  [ "$findings" -eq 0 ] || status=1
  printf '%-8s %14s %8s %9s %5s  %s\n' "$t" "$execs" "${cov:-0}" "$findings" "$slow" "$seconds"
done
echo "total time: $(($(date +%s) - start)) s; findings in $root/findings/<target>/, logs in $root/logs/"
exit $status
