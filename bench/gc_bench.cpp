// The collector against plain new/delete and the Boehm collector (stop-the-
// world and incremental), side by side in one run:
//
//   Churn/<system>/<ring>   one simulated frame per iteration: 5000 small
//                           objects replace random members of a live ring of
//                           20k or 100k objects, each new object pointing at
//                           another ring member; our collector then runs one
//                           GcCollectStep, as the host does after each event.
//   Trees/<system>          a GCBench-style binary-tree run: a stretch tree of
//                           depth 18, a long-lived tree of depth 16 and an
//                           array of 500k floats, then trees of depth 4 to 16
//                           built top-down and bottom-up; our collector steps
//                           after each tree (when only globals hold live data).
//   Pauses/<ring>           GcCollectStep pause times over 2000 churn frames
//                           (p50, p99, max in microseconds of thread CPU
//                           time; steps never block) and peak memory:
//                           gcPeakLiveBytes and the peak of live + dead bytes,
//                           each divided by the bytes the ring really keeps.
//
// Object sizes: a collected object carries the collector header and a vptr,
// so the smallest with one reference field is 40 bytes with 8-byte pointers.
// Churn allocates 40, 48 and 56 bytes in turn for every system ("same bytes");
// the peers also run with those sizes less our 24 header bytes ("payload").
// bench/run_gc_bench.sh prints the ratios.
#include <benchmark/benchmark.h>
#include <gc/gc.h>

#include <algorithm>
#include <ctime>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

#include "runtime/array.h"
#include "runtime/gc.h"

namespace {

constexpr int FrameAllocations = 5000;
constexpr int SegmentLength = 1000;  // ring members per array segment

// ---- [SECTION] Boehm set-up: incremental mode, once switched on, stays on, so the
// incremental benchmarks are registered (and run) after the others.
void BoehmInit(bool incremental) {
  static bool started = false;
  static bool isIncremental = false;
  if (!started) {
    GC_INIT();
    started = true;
  }
  if (incremental && !isIncremental) {
    GC_enable_incremental();
    isIncremental = true;
  }
}

// A tiny deterministic generator, the same sequence for every system.
struct Lcg {
  uint32_t state = 12345;
  uint32_t Next() {
    state = state * 1664525u + 1013904223u;
    return state >> 8;
  }
};

int32_t SizeFor(int i, int32_t less) { return 40 + 8 * (i % 3) - less; }

// ---- [SECTION] Our collector: the ring is a chain of segments, each holding an array
// of SegmentLength members, so that marking the ring spreads over several steps
// (an array marks its elements at once when it is traced).

class ChurnObj : public Object {
 public:
  // A constructor initialising its own new object's field needs no barrier.
  explicit ChurnObj(ChurnObj* n = nullptr) : next(n) {}
  void TraceRefs() override { next.Trace(); }
  Ref<ChurnObj> next;
};

class Segment : public Object {
 public:
  void TraceRefs() override {
    next.Trace();
    members.Trace();
  }
  Ref<Segment> next;
  ArrayRef<ChurnObj*> members;
};

GlobalRef<Segment> ringHead;

struct GcRing {
  std::vector<Array<ChurnObj*>> segments;  // shortcuts to the segment arrays
  int32_t size = 0;

  explicit GcRing(int32_t n) : size(n) {
    Segment* previous = nullptr;
    for (int32_t at = 0; at < n; at += SegmentLength) {
      Segment* s = GcNew<Segment>();
      s->members = Array<ChurnObj*>::NewArray(std::min(SegmentLength, n - at));
      if (previous) {
        previous->next = s;
      } else {
        ringHead = s;
      }
      previous = s;
      segments.push_back(s->members);
    }
    for (int32_t i = 0; i < n; ++i) Slot(i) = New(i);
  }
  ~GcRing() {
    ringHead = nullptr;
    for (int i = 0; i < 3; ++i) {
      gcBytesSinceCycle = GcCycleThreshold + 1;
      GcCollectStep();
    }
  }
  Ref<ChurnObj>& Slot(int32_t i) { return segments[i / SegmentLength][i % SegmentLength]; }
  ChurnObj* New(int i, ChurnObj* next = nullptr) { return ::new (GcAllocate(SizeFor(i, 0))) ChurnObj(next); }
  void Frame(Lcg& rng) {
    for (int i = 0; i < FrameAllocations; ++i) {
      ChurnObj* x = New(i, Slot(rng.Next() % size));
      Slot(rng.Next() % size) = x;  // an element store: the barrier greys x
    }
  }
};

void Churn_Collector(benchmark::State& state) {
  GcRing ring(static_cast<int32_t>(state.range(0)));
  Lcg rng;
  for (auto _ : state) {
    ring.Frame(rng);
    GcCollectStep();
  }
  state.SetItemsProcessed(state.iterations() * FrameAllocations);
}

// ---- [SECTION] Plain new/delete

struct PlainObj {
  PlainObj* next;
};

void ChurnPlain(benchmark::State& state, int32_t less) {
  const int32_t n = static_cast<int32_t>(state.range(0));
  std::vector<PlainObj*> ring(n);
  for (int32_t i = 0; i < n; ++i) ring[i] = static_cast<PlainObj*>(::operator new(SizeFor(i, less)));
  Lcg rng;
  for (auto _ : state) {
    for (int i = 0; i < FrameAllocations; ++i) {
      auto* x = static_cast<PlainObj*>(::operator new(SizeFor(i, less)));
      x->next = ring[rng.Next() % n];  // may dangle later; never followed
      PlainObj*& slot = ring[rng.Next() % n];
      ::operator delete(slot);
      slot = x;
    }
    benchmark::ClobberMemory();
  }
  for (PlainObj* x : ring) ::operator delete(x);
  state.SetItemsProcessed(state.iterations() * FrameAllocations);
}
void Churn_NewDelete(benchmark::State& state) { ChurnPlain(state, 0); }
void Churn_NewDelete_Payload(benchmark::State& state) { ChurnPlain(state, 24); }

// ---- [SECTION] Boehm

PlainObj** boehmRing = nullptr;  // in static data: a root for Boehm

void ChurnBoehm(benchmark::State& state, bool incremental, int32_t less) {
  BoehmInit(incremental);
  const int32_t n = static_cast<int32_t>(state.range(0));
  boehmRing = static_cast<PlainObj**>(GC_MALLOC(sizeof(PlainObj*) * n));
  for (int32_t i = 0; i < n; ++i) boehmRing[i] = static_cast<PlainObj*>(GC_MALLOC(SizeFor(i, less)));
  Lcg rng;
  for (auto _ : state) {
    for (int i = 0; i < FrameAllocations; ++i) {
      auto* x = static_cast<PlainObj*>(GC_MALLOC(SizeFor(i, less)));
      x->next = boehmRing[rng.Next() % n];
      boehmRing[rng.Next() % n] = x;
    }
    benchmark::ClobberMemory();
  }
  boehmRing = nullptr;
  GC_gcollect();
  state.SetItemsProcessed(state.iterations() * FrameAllocations);
}
void Churn_Boehm(benchmark::State& state) { ChurnBoehm(state, false, 0); }
void Churn_Boehm_Payload(benchmark::State& state) { ChurnBoehm(state, false, 24); }
void Churn_BoehmIncremental(benchmark::State& state) { ChurnBoehm(state, true, 0); }
void Churn_BoehmIncremental_Payload(benchmark::State& state) { ChurnBoehm(state, true, 24); }

// ---- [SECTION] GCBench-style trees

constexpr int StretchDepth = 18;
constexpr int LongLivedDepth = 16;
constexpr int ArraySize = 500000;
constexpr int MinDepth = 4;
constexpr int MaxDepth = 16;

int TreeSize(int depth) { return (1 << (depth + 1)) - 1; }
int NumIters(int depth) { return 2 * TreeSize(StretchDepth) / TreeSize(depth); }

// Each system supplies New, Link and, for new/delete, Free.
struct GcTrees {
  class Node : public Object {
   public:
    Node() {}
    // The bottom-up constructor: initialising its own fields needs no barrier.
    Node(Node* l, Node* r) : left(l), right(r) {}
    void TraceRefs() override {
      left.Trace();
      right.Trace();
    }
    int32_t i = 0, j = 0;
    Ref<Node> left, right;
  };
  static Node* New() { return GcNew<Node>(); }
  static Node* New(Node* l, Node* r) { return GcNew<Node>(l, r); }
  static void Free(Node*) {}
  static void Step() { GcCollectStep(); }
};
GlobalRef<GcTrees::Node> longLivedTree;
GlobalArray<float> longLivedArray;

struct PlainNode {
  PlainNode* left = nullptr;
  PlainNode* right = nullptr;
  int32_t i = 0, j = 0;
};

struct PlainTrees {
  using Node = PlainNode;
  static Node* New() { return new Node(); }
  static Node* New(Node* l, Node* r) { return new Node{l, r, 0, 0}; }
  static void Free(Node* n) {
    if (!n) return;
    Free(n->left);
    Free(n->right);
    delete n;
  }
  static void Step() {}
};

struct BoehmTrees {
  using Node = PlainNode;
  static Node* New() { return ::new (GC_MALLOC(sizeof(Node))) Node(); }
  static Node* New(Node* l, Node* r) { return ::new (GC_MALLOC(sizeof(Node))) Node{l, r, 0, 0}; }
  static void Free(Node*) {}
  static void Step() {}
};
PlainNode* boehmLongLived = nullptr;

// Grows a tree top-down to the given depth with the system S's allocator.
template <class S>
void Populate(int depth, typename S::Node* node) {
  if (depth <= 0) return;
  node->left = S::New();
  node->right = S::New();
  Populate<S>(depth - 1, node->left);
  Populate<S>(depth - 1, node->right);
}
float* boehmArray = nullptr;

template <class S>
typename S::Node* MakeTree(int depth) {
  if (depth <= 0) return S::New();
  return S::New(MakeTree<S>(depth - 1), MakeTree<S>(depth - 1));
}

template <class S>
void TimeConstruction(int depth) {
  const int iterations = NumIters(depth);
  for (int i = 0; i < iterations; ++i) {
    typename S::Node* temp = S::New();
    Populate<S>(depth, temp);
    benchmark::DoNotOptimize(temp);
    S::Free(temp);
    S::Step();
  }
  for (int i = 0; i < iterations; ++i) {
    typename S::Node* temp = MakeTree<S>(depth);
    benchmark::DoNotOptimize(temp);
    S::Free(temp);
    S::Step();
  }
}

// One whole GCBench run; `keep` stores the long-lived data in the system's roots.
template <class S, class Keep, class Drop>
void RunTrees(Keep keep, Drop drop) {
  typename S::Node* stretch = MakeTree<S>(StretchDepth);
  benchmark::DoNotOptimize(stretch);
  S::Free(stretch);
  S::Step();
  typename S::Node* longLived = S::New();
  Populate<S>(LongLivedDepth, longLived);
  keep(longLived);
  S::Step();
  for (int d = MinDepth; d <= MaxDepth; d += 2) TimeConstruction<S>(d);
  drop(longLived);
  S::Step();
}

void Trees_Collector(benchmark::State& state) {
  for (auto _ : state) {
    RunTrees<GcTrees>(
        [](GcTrees::Node* n) {
          longLivedTree = n;
          longLivedArray = Array<float>::NewArray(ArraySize);
          for (int i = 0; i < ArraySize / 2; ++i) longLivedArray[i] = 1.0f / static_cast<float>(i + 1);
        },
        [](GcTrees::Node*) {
          longLivedTree = nullptr;
          longLivedArray = Array<float>();
        });
  }
}

void Trees_NewDelete(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<float>* array = nullptr;
    RunTrees<PlainTrees>(
        [&](PlainNode*) {
          array = new std::vector<float>(ArraySize);
          for (int i = 0; i < ArraySize / 2; ++i) (*array)[i] = 1.0f / static_cast<float>(i + 1);
        },
        [&](PlainNode* n) {
          PlainTrees::Free(n);
          delete array;
        });
  }
}

void TreesBoehm(benchmark::State& state, bool incremental) {
  BoehmInit(incremental);
  for (auto _ : state) {
    RunTrees<BoehmTrees>(
        [](PlainNode* n) {
          boehmLongLived = n;
          boehmArray = static_cast<float*>(GC_MALLOC_ATOMIC(sizeof(float) * ArraySize));
          for (int i = 0; i < ArraySize / 2; ++i) boehmArray[i] = 1.0f / static_cast<float>(i + 1);
        },
        [](PlainNode*) {
          boehmLongLived = nullptr;
          boehmArray = nullptr;
        });
  }
  state.counters["heap_MB"] = static_cast<double>(GC_get_heap_size()) / (1 << 20);
}
void Trees_Boehm(benchmark::State& state) { TreesBoehm(state, false); }
void Trees_BoehmIncremental(benchmark::State& state) { TreesBoehm(state, true); }

// ---- [SECTION] Pause times and peak memory of our collector under churn

// Pauses are timed in the thread's CPU time: on a shared machine the wall
// clock also counts the time other processes held the core.
double ThreadCpuMicros() {
  timespec ts;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) * 1e6 + static_cast<double>(ts.tv_nsec) / 1e3;
}

double Percentile(std::vector<double>& v, double p) {
  std::sort(v.begin(), v.end());
  size_t at = static_cast<size_t>(p * static_cast<double>(v.size() - 1));
  return v[at];
}

void Pauses(benchmark::State& state) {
  const int frames = 2000;
  std::vector<double> pauses;
  std::vector<std::pair<double, int64_t>> stepMarks;  // pause, bytes blackened in it
  int64_t peakLiveDead = 0;
  int64_t ringBytes = 0;
  for (auto _ : state) {
    GcRing ring(static_cast<int32_t>(state.range(0)));
    Lcg rng;
    for (int i = 0; i < 60; ++i) {  // settle into the steady state first
      ring.Frame(rng);
      GcCollectStep();
    }
    gcPeakLiveBytes = gcLiveBytes;
    pauses.clear();
    stepMarks.clear();
    for (int f = 0; f < frames; ++f) {
      ring.Frame(rng);
      peakLiveDead = std::max<int64_t>(peakLiveDead, int64_t{gcLiveBytes} + gcDeadBytes);
      const int32_t blackBefore = gcBlackBytes;
      const double start = ThreadCpuMicros();
      GcCollectStep();
      pauses.push_back(ThreadCpuMicros() - start);
      // A full cycle ends with gcLiveBytes at the cycle's black bytes and
      // gcBytesSinceCycle at zero; an incremental step keeps the black ones.
      const int32_t blackAfter = gcBytesSinceCycle == 0 ? gcLiveBytes : gcBlackBytes;
      stepMarks.emplace_back(pauses.back(), int64_t{blackAfter} - blackBefore);
    }
    ringBytes = 0;
    for (int32_t i = 0; i < ring.size; ++i) ringBytes += ring.Slot(i)->StorageSize();
    for (auto& s : ring.segments) ringBytes += s.GetRep()->StorageSize() + ((sizeof(Segment) + 7) & ~size_t{7});
  }
  // How much marking the steps had to do, and how fast it went: the step
  // targets fix the first, so the pause goals rest on the second.
  double markedBytes = 0, markedMicros = 0;
  for (auto& [micros, bytes] : stepMarks) {
    markedBytes += static_cast<double>(bytes);
    markedMicros += micros;
  }
  std::sort(stepMarks.begin(), stepMarks.end());
  state.counters["max_step_marked_KB"] = static_cast<double>(stepMarks.back().second) / 1024;
  state.counters["p99_step_marked_KB"] =
      static_cast<double>(stepMarks[static_cast<size_t>(0.99 * static_cast<double>(stepMarks.size() - 1))].second) / 1024;
  state.counters["mark_MB_per_s"] = markedBytes / markedMicros;
  state.counters["p50_us"] = Percentile(pauses, 0.50);
  state.counters["p99_us"] = Percentile(pauses, 0.99);
  state.counters["max_us"] = pauses.back();
  state.counters["live_MB"] = static_cast<double>(ringBytes) / (1 << 20);
  state.counters["peak_live_per_live"] = static_cast<double>(gcPeakLiveBytes) / static_cast<double>(ringBytes);
  state.counters["peak_live_dead_per_live"] = static_cast<double>(peakLiveDead) / static_cast<double>(ringBytes);
}

}  // namespace

BENCHMARK(Churn_Collector)->Arg(20000)->Arg(100000);
BENCHMARK(Churn_NewDelete)->Arg(20000)->Arg(100000);
BENCHMARK(Churn_NewDelete_Payload)->Arg(20000)->Arg(100000);
BENCHMARK(Churn_Boehm)->Arg(20000)->Arg(100000);
BENCHMARK(Churn_Boehm_Payload)->Arg(20000)->Arg(100000);
BENCHMARK(Trees_Collector)->Unit(benchmark::kMillisecond);
BENCHMARK(Trees_NewDelete)->Unit(benchmark::kMillisecond);
BENCHMARK(Trees_Boehm)->Unit(benchmark::kMillisecond);
BENCHMARK(Pauses)->Arg(20000)->Arg(100000)->Iterations(1)->Unit(benchmark::kMillisecond);
// Fixed iteration counts for instruction profiles (callgrind), so that two
// builds are compared on the same work: bench/run_gc_bench.sh --profile.
BENCHMARK(Churn_Collector)->Name("Profile_Churn_Collector")->Arg(20000)->Arg(100000)->Iterations(300);
BENCHMARK(Trees_Collector)->Name("Profile_Trees_Collector")->Iterations(1)->Unit(benchmark::kMillisecond);
// Incremental Boehm last: once switched on it stays on for the process.
BENCHMARK(Churn_BoehmIncremental)->Arg(20000)->Arg(100000);
BENCHMARK(Churn_BoehmIncremental_Payload)->Arg(20000)->Arg(100000);
BENCHMARK(Trees_BoehmIncremental)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
