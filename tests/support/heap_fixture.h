// A GoogleTest fixture for code that allocates collected objects, and small
// helpers that drive the collector the way the host does.
//
// Every test starts on a swept heap: the collector is started once per
// process (as the program entry does), then two full cycles and the
// destruction of everything dead leave only what registered globals reach.
// At tear-down the heap checker verifies the collector's invariants, so a
// test that breaks one (a store without its barrier, a corrupted list)
// fails where it ran.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>

#include "runtime/gc.h"

namespace twtest {

// GcInit and GcEnqueueGlobals, once per process; later calls do nothing
// (re-initialising would orphan live objects).
void StartCollector();

// One collection step that is certainly a full cycle: the bytes since the
// last cycle are raised just past the threshold first.
void FullCycle();

// Two full cycles: the first declares the unreachable dead, the second (with
// the allocations around it) reuses their storage, so a reference the
// collector could not see turns into garbage quickly.
void FullCycles();

// Allocates and drops n small objects, so that freed storage is reused.
template <class T, class... Args>
void Churn(int n, Args... args) {
  for (int i = 0; i < n; ++i) GcNew<T>(args...);
}

// Destroys every object on gcDeadList, oldest first, the way allocations do,
// without allocating anything new.
void DestroyAllDead();

// Two full cycles and DestroyAllDead: afterwards only objects reachable from
// registered globals are on the lists (white or, for the roots, grey).
void ResetHeap();

// Objects on a collector list (a sentinel such as gcWhiteList).
int64_t ListCount(const gc_object& list);
bool ListContains(const gc_object& list, const void* object);
// Number of blocks in a size pool.
int64_t PoolCount(int index);
bool PoolContains(int index, const void* block);

// The fixture: a swept heap at set-up, the heap checker at tear-down.
class HeapTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
};

}  // namespace twtest
