// [SECTION] State
// [SECTION] Objects
// [SECTION] Lists
// [SECTION] Allocation and release
// [SECTION] Marking
// [SECTION] Sweeping and the collection step
// [SECTION] Roots
// [SECTION] Heap checker
#include "runtime/gc.h"

#include <cstdio>
#include <cstdlib>

#include "runtime/assert.h"
#include "runtime/errors.h"
#include "runtime/sanitizers.h"
#include "runtime/string.h"

// ---- [SECTION] State

int32_t gcWhiteColour = 1;
gc_object gcWhiteList{gc_object::SentinelTag{}, &gcWhiteList};
gc_object gcGreyQueue{gc_object::SentinelTag{}, &gcGreyQueue};
gc_object gcBlackList{gc_object::SentinelTag{}, &gcBlackList};
gc_object gcDeadList{gc_object::SentinelTag{}, &gcDeadList};
gc_object* gcPools[8];
GcPendingHeader gcPendingHeader;

int32_t gcBytesSinceCycle;
int32_t gcLiveBytes;
int32_t gcPeakLiveBytes;
int32_t gcBlackBytes;
int32_t gcDeadBytes;
std::atomic<int32_t> gcExternalBytes{0};
void (*gcExternalReadHook)() = nullptr;

namespace {
constexpr int32_t LargestPooled = 63;  // sizes up to 56 round into pools 1..7
GcRoot* rootChain = nullptr;            // constant-initialised chain head
}  // namespace

// ---- [SECTION] Objects

void gc_object::DestroyingRelease() {
  int32_t size = StorageSize();
  this->~gc_object();
  GcReleaseStorage(this, size);
}

void gc_object::TraceRefs() {}

bool Object::IsSame(Object* other) { return other == this; }

int32_t Object::CompareTo(Object* other) {
  uintptr_t diff = reinterpret_cast<uintptr_t>(this) - reinterpret_cast<uintptr_t>(other);
  return static_cast<int32_t>(static_cast<uint32_t>(diff));
}

String Object::DebugText() { return String::FromText("+Object\n"); }

// ---- [SECTION] Lists

namespace {
bool ListEmpty(const gc_object& list) { return list.listNext == &list; }

void Unlink(gc_object* x) {
  x->listPrev->listNext = x->listNext;
  x->listNext->listPrev = x->listPrev;
}

void AppendTo(gc_object& list, gc_object* x) {
  gc_object* tail = list.listPrev;
  x->listPrev = tail;
  x->listNext = &list;
  tail->listNext = x;
  list.listPrev = x;
}

// Dead and grey objects are taken from the head long after they were last
// touched, so each take would wait for memory twice: for the head and for the
// neighbour whose link it rewrites. Unlinking has just brought the new head
// into the cache; fetching its successor now overlaps the next take's wait
// with the work in between. A hint only: no list changes.
inline void PrefetchAfterHead(const gc_object& list) {
  const gc_object* head = list.listNext;
  if (head != &list) __builtin_prefetch(head->listNext, 1);
}

void MakeEmpty(gc_object& list) { list.listNext = list.listPrev = &list; }

// Moves the objects of `from` from its head up to `last` (one of them) to
// the tail of `to`, in order.
void SpliceHeadRun(gc_object& from, gc_object* last, gc_object& to) {
  gc_object* first = from.listNext;
  gc_object* rest = last->listNext;
  from.listNext = rest;
  rest->listPrev = &from;
  gc_object* tail = to.listPrev;
  tail->listNext = first;
  first->listPrev = tail;
  last->listNext = &to;
  to.listPrev = last;
}

// Moves every object of `from` to the tail of `to`, in order; `from` ends empty.
void SpliceAll(gc_object& from, gc_object& to) {
  if (!ListEmpty(from)) SpliceHeadRun(from, from.listPrev, to);
}

// The collector does not recover from exhaustion: the fatal report (which
// allocates nothing itself) ends the process.
void* SystemAllocate(size_t size) {
  void* p = std::malloc(size);
  if (!p) ReportFatal("Out of memory");
  return p;
}

// Fresh storage for the pooled sizes is cut from chunks of the system
// allocator, one after the other: a malloc per object would cost a few
// hundred instructions and 8 to 16 bytes of its own bookkeeping, and spread
// objects that are made together (and traced together) apart. Pooled storage
// is never given back to the system, so chunks are never freed either.
// Under AddressSanitizer every object keeps a block of its own, so that an
// overrun of one object is still reported.
#if TW_ADDRESS_SANITIZER
void* SmallAllocate(int32_t size) { return SystemAllocate(static_cast<size_t>(size)); }
#else
constexpr size_t ChunkBytes = 64 * 1024;
char* chunkNext = nullptr;
char* chunkEnd = nullptr;

void* SmallAllocate(int32_t size) {
  if (chunkEnd - chunkNext < size) {
    // The unused tail of the old chunk (less than one object) is left.
    chunkNext = static_cast<char*>(SystemAllocate(ChunkBytes));
    chunkEnd = chunkNext + ChunkBytes;
  }
  void* storage = chunkNext;
  chunkNext += size;
  return storage;
}
#endif

// The node of a list (its sentinel included) whose link (listNext or
// listPrev) points at target, walking along that link; target itself is
// never entered. Null when no node does.
gc_object* FindLinkTo(gc_object& list, gc_object* gc_object::*link, const void* target) {
  gc_object* y = &list;
  do {
    if (y->*link == target) return y;
    y = y->*link;
  } while (y != &list);
  return nullptr;
}

}  // namespace

void GcInit() {
  MakeEmpty(gcWhiteList);
  MakeEmpty(gcGreyQueue);
  MakeEmpty(gcBlackList);
  MakeEmpty(gcDeadList);
}

// ---- [SECTION] Allocation and release
//
// GcAllocate itself is inline in gc.h; these are its out-of-line parts.

void GcAllocationTooLarge() { ReportFatal("Out of memory"); }

// Storage that GcAllocate returned and nobody constructed an object in gets
// a bare header, so that it is an object the lists may link to and read.
void GcSettlePendingHeader() {
  GcPendingHeader& h = gcPendingHeader;
  if (!h.storage) return;
  auto* x = ::new (h.storage) gc_object(gc_object::FreeTag{}, &gcWhiteList, h.sizeColour);
  x->listPrev = h.listPrev;
  h.storage = nullptr;
}

// Destroys dead objects, oldest first, until gcDeadBytes has dropped by size
// or the list is empty.
void GcDestroyDead(int32_t size) {
  const int32_t limit = gcDeadBytes > size ? gcDeadBytes - size : 0;
  gc_object* x = gcDeadList.listNext;
  while (x != &gcDeadList && gcDeadBytes > limit) {
    gc_object* next = x->listNext;  // x is the head: its listPrev is the sentinel
    gcDeadList.listNext = next;
    next->listPrev = &gcDeadList;
    PrefetchAfterHead(gcDeadList);
    x->DestroyingRelease();
    x = next;
  }
}

// Storage for a size the pools cannot give: from the system for large
// sizes, cut from a chunk for an empty pool.
void* GcFreshStorage(int32_t size) {
  TW_ASSERT(size > 0 && size % 8 == 0);
  if (size > LargestPooled) return SystemAllocate(static_cast<size_t>(size));
  return SmallAllocate(size);
}

void GcHeaderMissing() {
  ReportFatal("A collected object was made outside GcNew");
}

void GcReleaseStorage(void* storage, int32_t size) {
  TW_ASSERT(storage != nullptr && size > 0 && size % 8 == 0);
  gcDeadBytes -= size;
  if (size > LargestPooled) {
    std::free(storage);
    return;
  }
  gcPools[size / 8] = ::new (storage) gc_object(gc_object::FreeTag{}, gcPools[size / 8], size);
}

void GcAbandonStorage(void* storage, int32_t n) {
  const int32_t size = (n + 7) & ~7;
  if (gcPendingHeader.storage == storage) gcPendingHeader.storage = nullptr;
  // Its neighbours still point at it, sentinels included; the list they are
  // on tells its colour (a constructor that stored `this` somewhere may have
  // greyed or blackened it).
  gc_object* previous = nullptr;
  gc_object* next = nullptr;
  gc_object* holder = nullptr;
  for (gc_object* list : {&gcWhiteList, &gcGreyQueue, &gcBlackList}) {
    previous = FindLinkTo(*list, &gc_object::listNext, storage);
    if (previous) {
      holder = list;
      next = FindLinkTo(*list, &gc_object::listPrev, storage);
      break;
    }
  }
  if (!previous || !next) GcHeaderMissing();
  previous->listNext = next;
  next->listPrev = previous;
  if (holder == &gcBlackList) gcBlackBytes -= size;
  gcLiveBytes -= size;
  gcDeadBytes += size;  // GcReleaseStorage takes it off again
  GcReleaseStorage(storage, size);
}

// ---- [SECTION] Marking
//
// Marking is bound by memory, not by instructions: a reference traced leads
// to an object anywhere in the heap, and greying it rewrites the links of
// its two list neighbours, anywhere again. Three things keep a drain from
// waiting on each of those in turn, while the lists come out exactly as
// they would object by object:
//
// - A reference traced (GcTrace) waits in a short queue with its header
//   prefetched; its colour is read PipelineDepth references later, in order.
//   Anything else that reads a colour during a drain (GcEnqueue, GcMarkNow,
//   the drain's end) first works the queue off, so every colour is read
//   when the plain algorithm would read it, as far as the lists can tell.
// - Greying during a drain is a short pipeline too. The colour flips at once
//   (so the object is queued once), its neighbours are prefetched, and the
//   move to the grey queue's tail happens PipelineDepth greyings later, in the
//   same order. Taking an object out of one list and appending objects to
//   another give the same lists whatever the interleaving, as long as each
//   list receives its appends in order.
// - The traced objects at the grey queue's head are not moved to the black
//   list one by one: the drain walks along the queue and splices the whole
//   traced run onto the black list's tail in one go. Whatever reaches the
//   black list meanwhile (GcMarkNow, from an array's tracing) must come after
//   the objects traced before it, so it splices the run first.

namespace {
constexpr uint32_t PipelineDepth = 8;  // a power of two: the ring's indices wrap by mask
gc_object* tracing[PipelineDepth];  // references traced, colour not yet read: a ring
uint32_t tracingFirst = 0;      // counts references taken out of the ring
uint32_t tracingEnd = 0;        // counts references put in
gc_object* greying[PipelineDepth];  // objects greyed, not yet moved: a ring
uint32_t greyingFirst = 0;
uint32_t greyingEnd = 0;
gc_object* tracedLast = nullptr;  // end of the traced run at the queue's head

void MoveToGrey(gc_object* x) {
  Unlink(x);
  AppendTo(gcGreyQueue, x);
}

void FinishGreying() {
  while (greyingFirst != greyingEnd) MoveToGrey(greying[greyingFirst++ % PipelineDepth]);
}

// Greys a white object inside a drain: the colour now, the move later.
void GreyInDrain(gc_object* x) {
  x->Reach();
  __builtin_prefetch(x->listPrev, 1);
  __builtin_prefetch(x->listNext, 1);
  if (greyingEnd - greyingFirst == PipelineDepth) MoveToGrey(greying[greyingFirst++ % PipelineDepth]);
  greying[greyingEnd++ % PipelineDepth] = x;
}

void TraceOne(gc_object* x) {
  if (x->Colour() == gcWhiteColour) GreyInDrain(x);
}

// Reads the colour of every traced reference still waiting, in order.
void FinishTracing() {
  while (tracingFirst != tracingEnd) TraceOne(tracing[tracingFirst++ % PipelineDepth]);
}

// Moves the traced run, gcGreyQueue's head up to tracedLast, to the tail of
// gcBlackList in one splice.
void FinishTracedRun() {
  if (!tracedLast) return;
  SpliceHeadRun(gcGreyQueue, tracedLast, gcBlackList);
  tracedLast = nullptr;
}
}  // namespace

bool gcDraining = false;

void GcTraceQueued(gc_object* x) {
  __builtin_prefetch(x);
  if (tracingEnd - tracingFirst == PipelineDepth) TraceOne(tracing[tracingFirst++ % PipelineDepth]);
  tracing[tracingEnd++ % PipelineDepth] = x;
}

void GcEnqueueSlow(gc_object* x) {
  TW_ASSERT(x != nullptr && x->Colour() == gcWhiteColour);
  if (!gcDraining) {
    x->Reach();
    MoveToGrey(x);
    return;
  }
  FinishTracing();  // a reference traced earlier may have greyed x already
  TraceOne(x);
}

void GcMarkNowSlow(gc_object* x) {
  TW_ASSERT(x != nullptr && x->Colour() == gcWhiteColour);
  if (gcDraining) {
    FinishTracing();
    if (x->Colour() != gcWhiteColour) return;
  }
  FinishTracedRun();
  x->Reach();
  Unlink(x);
  AppendTo(gcBlackList, x);
  gcBlackBytes += x->StorageSize();
  x->TraceRefs();
}

void GcDrain(int32_t target) {
  TW_ASSERT(!gcDraining);  // a TraceRefs never starts a drain of its own
  gcDraining = true;
  gc_object* last = &gcGreyQueue;  // the last object traced, or the queue's head
  while (gcBlackBytes < target) {
    gc_object* x = last->listNext;
    if (x == &gcGreyQueue) {
      FinishTracing();
      FinishGreying();
      x = last->listNext;
      if (x == &gcGreyQueue) break;
    }
    // The next object to trace is fetched while this one is traced.
    __builtin_prefetch(x->listNext);
    gcBlackBytes += x->StorageSize();
    tracedLast = x;
    x->TraceRefs();
    // A GcMarkNow during the tracing has moved the run, x with it.
    last = tracedLast ? x : &gcGreyQueue;
  }
  FinishTracing();
  FinishGreying();
  FinishTracedRun();
  gcDraining = false;
}

// ---- [SECTION] Sweeping and the collection step

void GcSweep() {
  TW_ASSERT(!gcDraining && ListEmpty(gcGreyQueue));
  if (gcLiveBytes != gcBlackBytes) {
    SpliceAll(gcWhiteList, gcDeadList);
    gcDeadBytes += gcLiveBytes - gcBlackBytes;
  }
  MakeEmpty(gcWhiteList);
  SpliceAll(gcBlackList, gcWhiteList);
  gcWhiteColour ^= GcReachFlip;  // the reached become white, the white dead
  gcLiveBytes = gcBlackBytes;
  gcBlackBytes = 0;
}

void GcCollectStep() {
  int32_t n = gcBytesSinceCycle;
  int32_t e = gcExternalBytes.load(std::memory_order_relaxed);
#ifdef TW_GC_STRESS
  const bool fullCycle = true;
#else
  const bool fullCycle = static_cast<int64_t>(n) + e > GcCycleThreshold;
#endif
  if (!fullCycle) {
    // All in 64 bits: far below zero (much text freed since the last cycle)
    // the target leaves the 32-bit range, and a wrapped value could turn a
    // step that must mark nothing into a full drain. Clamped, not wrapped.
    int64_t target = n + (int64_t{n} * (int64_t{gcLiveBytes} - n)) / GcCycleThreshold;
    if (target > 0) GcDrain(target > INT32_MAX ? INT32_MAX : static_cast<int32_t>(target));
  } else {
    if (gcExternalReadHook) gcExternalReadHook();
    gcExternalBytes.fetch_sub(e);
    GcDrain(INT32_MAX);
    GcSweep();
    GcEnqueueGlobals();
    gcBytesSinceCycle = 0;
  }
#ifdef TW_GC_CHECK
  GcCheckHeap("GcCollectStep");
#endif
}

void GcAddExternalBytes(int32_t n) { gcExternalBytes.fetch_add(n); }

bool GcIsLiveObject(const void* p) {
  if (!p) return false;
  for (gc_object* list : {&gcWhiteList, &gcGreyQueue, &gcBlackList})
    for (gc_object* x = list->listNext; x != list; x = x->listNext)
      if (x == p) return true;
  return false;
}

// ---- [SECTION] Roots

GcRoot::GcRoot() : nextRoot(rootChain) { rootChain = this; }

GcRoot::~GcRoot() {
  for (GcRoot** link = &rootChain; *link; link = &(*link)->nextRoot) {
    if (*link == this) {
      *link = nextRoot;
      return;
    }
  }
}

void GcEnqueueGlobals() {
  for (GcRoot* root = rootChain; root; root = root->nextRoot) root->EnqueueRoot();
}

// ---- [SECTION] Heap checker
//
// Checks, after every collector step in checked builds: each live object sits
// in exactly one of the white, grey and black lists with that list's colour;
// the list sums equal gcLiveBytes, gcBlackBytes and gcDeadBytes; no black
// object refers to a white one; the pools hold blocks of their own size only.
// A breach stops the process with a message naming it.

namespace {
[[noreturn]] void HeapBreach(const char* where, const char* what) {
  std::fputs("Collector heap check failed after ", stderr);
  std::fputs(where, stderr);
  std::fputs(": ", stderr);
  std::fputs(what, stderr);
  std::fputc('\n', stderr);
  std::fflush(stderr);
  std::abort();
}

// Walks a list both ways; returns its byte sum and checks each colour.
int64_t CheckList(const char* where, const gc_object& list, int expectColour, const char* name) {
  int64_t bytes = 0;
  const gc_object* prev = &list;
  for (const gc_object* x = list.listNext; x != &list; prev = x, x = x->listNext) {
    if (x->listPrev != prev) HeapBreach(where, name);
    int32_t size = x->StorageSize();
    bool zeroBitSet = x->sizeColour & ~(GcSizeBits | GcColourBits);
    if (size <= 0 || zeroBitSet) HeapBreach(where, "object header holds a bad size");
    if (expectColour >= 0 && x->Colour() != expectColour) HeapBreach(where, name);
    bytes += size;
  }
  if (list.listPrev != prev) HeapBreach(where, name);
  return bytes;
}

// While black objects are traced, GcEnqueue must find nothing white: the
// invariant says a black object's references are all grey or black already.
// The check traces each black object with the queue redirected to a scratch
// list and looks for any object that left the white list.
void CheckNoBlackToWhite(const char* where) {
  int64_t whiteCount = 0;
  for (gc_object* x = gcWhiteList.listNext; x != &gcWhiteList; x = x->listNext) ++whiteCount;
  if (whiteCount == 0) return;
  int32_t savedBlackBytes = gcBlackBytes;
  for (gc_object* x = gcBlackList.listNext; x != &gcBlackList; x = x->listNext) {
    gc_object* greyTail = gcGreyQueue.listPrev;
    gc_object* blackTail = gcBlackList.listPrev;
    x->TraceRefs();
    if (gcGreyQueue.listPrev != greyTail || gcBlackList.listPrev != blackTail)
      HeapBreach(where, "a black object refers to a white one");
  }
  gcBlackBytes = savedBlackBytes;
}

// Each pooled block still carries the size it had as an object; a block of
// another size, or a chain that loops, is corruption. The loop test runs a
// second cursor at double speed.
void CheckPools(const char* where) {
  for (int i = 1; i < 8; ++i) {
    gc_object* fast = gcPools[i];
    for (gc_object* b = gcPools[i]; b; b = b->listNext) {
      if (b->StorageSize() != i * 8) HeapBreach(where, "a size pool holds a block of another size");
      for (int k = 0; k < 2 && fast; ++k) fast = fast->listNext;
      if (fast && fast == b->listNext) HeapBreach(where, "a size pool is cyclic");
    }
  }
}

}  // namespace

void GcCheckHeap(const char* where) {
  int32_t reached = gcWhiteColour ^ GcReachFlip;
  int64_t white = CheckList(where, gcWhiteList, gcWhiteColour, "white list broken or miscoloured");
  int64_t grey = CheckList(where, gcGreyQueue, reached, "grey queue broken or miscoloured");
  int64_t black = CheckList(where, gcBlackList, reached, "black list broken or miscoloured");
  int64_t dead = CheckList(where, gcDeadList, -1, "dead list broken");
  if (white + grey + black != gcLiveBytes) HeapBreach(where, "list sums differ from gcLiveBytes");
  if (black != gcBlackBytes) HeapBreach(where, "black list sum differs from gcBlackBytes");
  if (dead != gcDeadBytes) HeapBreach(where, "dead list sum differs from gcDeadBytes");
  if (gcPeakLiveBytes < gcLiveBytes) HeapBreach(where, "gcPeakLiveBytes below gcLiveBytes");
  CheckNoBlackToWhite(where);
  CheckPools(where);
}
