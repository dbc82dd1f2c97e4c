#!/usr/bin/env bash
# Runs the collector benchmark and prints it as ratios against its peers:
# "x faster" is the peer's CPU time divided by ours (above 1: we are faster).
# CPU time, not wall time, so that other processes on a shared machine do
# not count. Usage: bench/run_gc_bench.sh [build dir] [extra benchmark flags]
#
# With --profile first, it instead runs our collector's churn and tree
# workloads for a fixed number of iterations under callgrind and prints the
# instructions of each with its top functions: counts that repeat exactly
# from run to run, for comparing two builds on a busy machine.
set -eu
profile=0
if [ "${1:-}" = --profile ]; then profile=1; shift; fi
build=${1:-build}
shift || true
bin="$build/gc_bench"
[ -x "$bin" ] || { echo "no $bin: build the gc_bench target first" >&2; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
if [ "$profile" = 1 ]; then
  for workload in Churn_Collector/20000 Churn_Collector/100000 Trees_Collector; do
    valgrind --tool=callgrind --callgrind-out-file="$dir/cg.out" "$bin" \
      --benchmark_filter="^Profile_$workload(/|\$)" >/dev/null 2>&1
    total=$(callgrind_annotate --inclusive=yes "$dir/cg.out" | grep -m1 '_Collector(benchmark::State' | awk '{print $1}')
    echo "== $workload: $total instructions in the workload; top functions (self):"
    callgrind_annotate "$dir/cg.out" | sed -n '/file:function/,$p' | sed -n '3,10p' | cut -c1-150
  done
  exit 0
fi
# One process per family: each starts on a fresh heap (the pools and the
# free blocks left by one family would otherwise shape the next one's timing).
for family in Churn Trees Pauses; do
  "$bin" --benchmark_filter="^$family" --benchmark_format=json \
    --benchmark_out="$dir/$family.json" --benchmark_out_format=json "$@" >/dev/null
done
python3 - "$dir"/*.json <<'PY'
import json, sys
runs = {}
for path in sys.argv[1:]:
    runs.update({b["name"]: b for b in json.load(open(path))["benchmarks"] if b.get("run_type") != "aggregate"})
def cpu(name):
    b = runs.get(name)
    return b and b["cpu_time"]
def ratio(peer, ours):
    p, o = cpu(peer), cpu(ours)
    return f"{p / o:6.2f}x" if p and o else "   n/a"
print("Churn: 5000 allocations a frame, one GcCollectStep a frame (CPU time per frame)")
for ring in (20000, 100000):
    ours = f"Churn_Collector/{ring}"
    print(f"  ring {ring:6}: ours {cpu(ours) / 1e3:8.1f} us/frame;"
          f" vs new/delete {ratio(f'Churn_NewDelete/{ring}', ours)}"
          f" (payload sizes {ratio(f'Churn_NewDelete_Payload/{ring}', ours)}),"
          f" vs Boehm {ratio(f'Churn_Boehm/{ring}', ours)} (payload {ratio(f'Churn_Boehm_Payload/{ring}', ours)}),"
          f" vs Boehm incremental {ratio(f'Churn_BoehmIncremental/{ring}', ours)}"
          f" (payload {ratio(f'Churn_BoehmIncremental_Payload/{ring}', ours)})")
t = cpu("Trees_Collector")
if t:
    print("Trees (GCBench-style, one whole run)")
    print(f"  ours {t:8.0f} ms; vs new/delete {ratio('Trees_NewDelete', 'Trees_Collector')},"
          f" vs Boehm {ratio('Trees_Boehm', 'Trees_Collector')},"
          f" vs Boehm incremental {ratio('Trees_BoehmIncremental', 'Trees_Collector')}")
for name, b in runs.items():
    if name.startswith("Pauses/"):
        print(f"GcCollectStep pauses, ring {name.split('/')[1]}: p50 {b['p50_us']:.0f} us, p99 {b['p99_us']:.0f} us,"
              f" max {b['max_us']:.0f} us; ring holds {b['live_MB']:.2f} MB,"
              f" peak gcLiveBytes {b['peak_live_per_live']:.1f}x that, peak live+dead {b['peak_live_dead_per_live']:.1f}x")
        if "mark_MB_per_s" in b:
          print(f"  marking: the step at p99 blackened {b['p99_step_marked_KB']:.0f} KB, the slowest"
                f" {b['max_step_marked_KB']:.0f} KB; {b['mark_MB_per_s']:.0f} MB blackened per second of step")
PY
