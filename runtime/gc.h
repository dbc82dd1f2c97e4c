// Collected objects and the incremental garbage collector.
//
// Every framework, game and native device object lives in storage owned by one
// tri-colour, non-moving, incremental mark-and-sweep collector with deferred
// destruction. The invariant the whole design rests on:
//
//     a black object never refers to a white one.
//
// It is kept by the write barrier: every store of a reference into a field, a
// global or an array element first greys (GcEnqueue) or blackens (GcMarkNow)
// the stored value. Code never calls the barrier by hand; it stores through
// the wrapper types below (Ref<T>, GlobalRef<T>, and the array slots of
// array.h), whose assignment operators apply it.
//
// Marking runs only in GcCollectStep, which the host calls after each event it
// delivers; locals are never roots. Roots are the registered globals (queued
// at the start of each cycle) and the host's delegate (marked at each step).
// Unreachable objects wait on gcDeadList and are destroyed a few at a time by
// later allocations, oldest first.
//
// Collected objects are made with GcNew<T>(args...), never with plain new.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

class String;

// The root of every collected class. The three header fields belong to the
// collector; constructors must not touch them. Storage becomes an object only
// when its constructor runs, so the header is written by that construction:
// GcAllocate links the storage into the white list and leaves the header's
// values in gcPendingHeader, and the default constructor below takes them
// over. Nothing writes into the storage before the object exists.
class gc_object {
 public:
  gc_object* listNext;  // next in its list, or next free block while pooled
  gc_object* listPrev;  // previous in its list
  int32_t sizeColour;   // storage size and colour: see "Colours" below

  inline gc_object();  // takes the header GcAllocate left for this storage
  gc_object(const gc_object&) = delete;
  gc_object& operator=(const gc_object&) = delete;

  inline virtual ~gc_object();
  // Runs the destructor, then gives the storage back (GcReleaseStorage).
  virtual void DestroyingRelease();
  // Greys every collected object and array this object references.
  virtual void TraceRefs();

  inline int32_t StorageSize() const;
  inline int32_t Colour() const;
  // Makes a white object reached (grey or black by the list it then joins).
  inline void Reach();

  // For static records: the permanent empty arrays (in no list).
  struct PermanentTag {};
  constexpr explicit gc_object(PermanentTag);
  // For the list sentinels: constant-initialised as empty lists, so the
  // collector is usable even before GcInit runs.
  struct SentinelTag {};
  constexpr gc_object(SentinelTag, gc_object* self);
  // For released storage waiting in a size pool: a bare header that keeps
  // the block's size and links to the pool's next block.
  struct FreeTag {};
  gc_object(FreeTag, gc_object* nextFree, int32_t size) : listNext(nextFree), sizeColour(size) {}
};

// The base of every framework, game and native class.
class Object : public gc_object {
 public:
  virtual bool IsSame(Object* other);
  virtual int32_t CompareTo(Object* other);
  virtual String DebugText();
};

// ---- [SECTION] Colours
//
// An object's header word sizeColour holds its storage size (a multiple of
// 8) in bits 3..31, a zero in bit 2, and its colour in bits 0..1:
// - white is gcWhiteColour, 0 or 1; every sweep flips it, so the survivors
//   of a cycle, reached in it, are white for the next without a pass over
//   them;
// - reached is the other of 0 and 1, gcWhiteColour ^ GcReachFlip. Grey and
//   black share it and differ by list: grey objects wait in gcGreyQueue,
//   black ones, already traced, sit in gcBlackList;
// - GcPermanentColour, 3, marks records the collector never frees and that
//   sit in no list (the permanent empty arrays, the list sentinels). It is
//   never white, so the barrier passes over them.
// A new object is white; only the collector changes colours.

constexpr int32_t GcColourBits = 3;
constexpr int32_t GcSizeBits = ~7;
constexpr int32_t GcReachFlip = 1;
constexpr int32_t GcPermanentColour = 3;

extern int32_t gcWhiteColour;

inline int32_t gc_object::StorageSize() const { return sizeColour & GcSizeBits; }
inline int32_t gc_object::Colour() const { return sizeColour & GcColourBits; }
inline void gc_object::Reach() { sizeColour ^= GcReachFlip; }
constexpr gc_object::gc_object(PermanentTag)
    : listNext(nullptr), listPrev(nullptr), sizeColour(GcPermanentColour) {}
constexpr gc_object::gc_object(SentinelTag, gc_object* self)
    : listNext(self), listPrev(self), sizeColour(GcPermanentColour) {}

// ---- [SECTION] Collector state, exposed so that tests and the heap checker can read it

constexpr int32_t GcCycleThreshold = 8388608;

extern gc_object gcWhiteList;  // sentinels of the four circular lists
extern gc_object gcGreyQueue;
extern gc_object gcBlackList;
extern gc_object gcDeadList;
extern gc_object* gcPools[8];  // free blocks by size / 8; index 0 unused

extern int32_t gcBytesSinceCycle;
extern int32_t gcLiveBytes;
extern int32_t gcPeakLiveBytes;
extern int32_t gcBlackBytes;
extern int32_t gcDeadBytes;
extern std::atomic<int32_t> gcExternalBytes;

// The header of the storage GcAllocate returned last, until the object made
// in it takes the header over (storage is then null again). New storage is
// always linked last, so its listNext is always &gcWhiteList.
struct GcPendingHeader {
  void* storage;
  gc_object* listPrev;
  int32_t sizeColour;
};
extern GcPendingHeader gcPendingHeader;

// Test seam: when set, a full cycle calls it right after reading
// gcExternalBytes and before subtracting what it read, so a test can add
// bytes in that window the way a loader thread might. Null in the program.
extern void (*gcExternalReadHook)();

// ---- [SECTION] Collector operations

// Storage of n bytes (rounded up to 8), linked white at the tail of
// gcWhiteList; the object constructed in it takes over the header from
// gcPendingHeader. Storage left unconstructed until the next GcAllocate gets
// a bare header then. Destroys dead objects worth that many bytes first.
// Ends the process with the runtime's fatal report when memory runs out.
// Inline (below), so that the size arithmetic of a GcNew folds away.
inline void* GcAllocate(int32_t n);
// Gives the storage of a destroyed object back to its pool or the system.
// The size is read before the destructor runs: a destroyed object's header
// may no longer be read. The storage is not null and the size is a positive
// multiple of 8, as GcAllocate made it.
void GcReleaseStorage(void* storage, int32_t size);
// The out-of-line parts of GcAllocate: a request no int32_t size can hold
// (fatal), a bare header for storage left unconstructed, destroying dead
// objects worth size bytes, and storage from outside the pools.
[[noreturn]] void GcAllocationTooLarge();
void GcSettlePendingHeader();
void GcDestroyDead(int32_t size);
void* GcFreshStorage(int32_t size);
// A collected object's construction began on storage GcAllocate did not just
// return (plain new, a stack object, or an allocation nested between
// GcAllocate and the constructor): ends the process with a fatal report.
[[noreturn]] void GcHeaderMissing();
// Takes back the storage of GcAllocate(n) whose constructor threw: it leaves
// whatever list it is on, the counters forget it, and the storage is reused.
// The unwinding has destroyed the half-built object, so its header may not be
// read: the storage's list neighbours are found by walking the lists, which
// costs time in proportion to the live objects, on this error path only.
void GcAbandonStorage(void* storage, int32_t n);
void GcMarkNowSlow(gc_object* x);
void GcEnqueueSlow(gc_object* x);
// Traces grey objects until gcBlackBytes >= target or the queue is empty.
void GcDrain(int32_t target);
// Ends a cycle: white objects become dead, black ones white again.
void GcSweep();
// One collection step: incremental marking, or a full cycle past the threshold.
void GcCollectStep();
// Atomically adds n to gcExternalBytes; safe from any thread.
void GcAddExternalBytes(int32_t n);
// Makes the four lists empty. Called once at start-up.
void GcInit();
// Greys every registered global that holds a collected reference.
void GcEnqueueGlobals();
// True when p is the address of an object on the white, grey or black list.
// Walks the lists; dereferences nothing but list nodes.
bool GcIsLiveObject(const void* p);
// Checks the collector's invariants and aborts with a message naming the
// breach. Runs after every step in builds configured with TW_GC_CHECK.
void GcCheckHeap(const char* where);

// The barrier test is inline; the rare slow path lives in gc.cpp.
inline void GcEnqueue(gc_object* x) {
  if (x && x->Colour() == gcWhiteColour) GcEnqueueSlow(x);
}

// GcEnqueue as a TraceRefs does it (Ref::Trace, ArrayRef::Trace). Inside a
// drain the referent's colour is not read at once: the reference joins a
// short queue and its header is prefetched, so that the drain waits for
// several referents at a time instead of one after another. The queue is
// worked through in order before anything else reads a colour, so the
// outcome is that of GcEnqueue.
extern bool gcDraining;
void GcTraceQueued(gc_object* x);
inline void GcTrace(gc_object* x) {
  if (gcDraining) {
    if (x) GcTraceQueued(x);
  } else {
    GcEnqueue(x);
  }
}
inline void GcMarkNow(gc_object* x) {
  if (x && x->Colour() == gcWhiteColour) GcMarkNowSlow(x);
}

inline void* GcAllocate(int32_t n) {
  if (n < 0 || n > INT32_MAX - 7) GcAllocationTooLarge();
  if (gcPendingHeader.storage) GcSettlePendingHeader();
  const int32_t size = (n + 7) & GcSizeBits;
  gcBytesSinceCycle += size;
  if (gcDeadBytes > 0) GcDestroyDead(size);
  gc_object* x;
  if (size <= 56 && gcPools[size / 8]) {
    x = gcPools[size / 8];
    gcPools[size / 8] = x->listNext;
  } else {
    x = static_cast<gc_object*>(GcFreshStorage(size));
  }
  // Linked at the tail of the white list; the storage's own header fields
  // are written by the object's constructor from gcPendingHeader.
  gc_object* tail = gcWhiteList.listPrev;
  gcPendingHeader.storage = x;
  gcPendingHeader.listPrev = tail;
  gcPendingHeader.sizeColour = size | gcWhiteColour;
  tail->listNext = x;
  gcWhiteList.listPrev = x;
  gcLiveBytes += size;
  if (gcLiveBytes > gcPeakLiveBytes) gcPeakLiveBytes = gcLiveBytes;
  return x;
}

inline gc_object::gc_object()
    : listNext(&gcWhiteList),
      listPrev(gcPendingHeader.listPrev),
      sizeColour(gcPendingHeader.sizeColour) {
  if (gcPendingHeader.storage != this) GcHeaderMissing();
  gcPendingHeader.storage = nullptr;
}

inline gc_object::~gc_object() {}

// Allocates and constructs a collected object of class T.
//
// With no arguments T is value-initialised, as `new T()` is: a class without a
// user-provided default constructor has its fields zeroed before its
// constructor runs, and the gc_object constructor then writes the header.
//
// If the constructor throws, the storage goes straight back: a half-built
// object must never reach the dead list, whose destruction would run its
// destructor.
template <class T, class... Args>
T* GcNew(Args&&... args) {
  static_assert(sizeof(T) >= sizeof(gc_object));
  static_assert(alignof(T) <= 8, "collected storage is 8-byte aligned");
  void* storage = GcAllocate(static_cast<int32_t>(sizeof(T)));
  try {
    return ::new (storage) T(std::forward<Args>(args)...);
  } catch (...) {
    GcAbandonStorage(storage, static_cast<int32_t>(sizeof(T)));
    throw;
  }
}

// ---- [SECTION] Barrier-carrying reference types

// A reference field of a collected object. Assignment greys the new value
// first, so a black holder never points at a white object. Constructors may
// initialise it directly (the holder is still white).
template <class T>
class Ref {
 public:
  Ref() : ptr_(nullptr) {}
  Ref(T* p) : ptr_(p) {}  // construction: no barrier needed
  Ref(const Ref& other) : ptr_(other.ptr_) {}
  Ref& operator=(T* p) {
    GcEnqueue(p);
    ptr_ = p;
    return *this;
  }
  Ref& operator=(const Ref& other) { return *this = other.ptr_; }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  operator T*() const { return ptr_; }
  T* get() const { return ptr_; }
  // For TraceRefs.
  void Trace() const { GcTrace(ptr_); }
  void Mark() const { GcMarkNow(ptr_); }

 private:
  T* ptr_;
};

// Registered roots. Each global holding a collected reference derives from
// this; GcEnqueueGlobals walks the chain. The chain head is constant-
// initialised, so registration order between translation units is harmless.
class GcRoot {
 public:
  GcRoot();
  GcRoot(const GcRoot&) = delete;
  GcRoot& operator=(const GcRoot&) = delete;
  virtual void EnqueueRoot() = 0;
  GcRoot* nextRoot;

 protected:
  ~GcRoot();
};

// A global object reference: a Ref that is also a root. A copy is a root of
// its own, made through the barrier like any store.
template <class T>
class GlobalRef : public GcRoot {
 public:
  GlobalRef() : ptr_(nullptr) {}
  GlobalRef(const GlobalRef& other) : GcRoot(), ptr_(nullptr) { *this = other.ptr_; }
  GlobalRef& operator=(const GlobalRef& other) { return *this = other.ptr_; }
  GlobalRef& operator=(T* p) {
    GcEnqueue(p);
    ptr_ = p;
    return *this;
  }
  T* operator->() const { return ptr_; }
  T& operator*() const { return *ptr_; }
  operator T*() const { return ptr_; }
  T* get() const { return ptr_; }
  void EnqueueRoot() override { GcEnqueue(ptr_); }

 private:
  T* ptr_;
};
