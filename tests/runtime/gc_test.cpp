// The collector, observed through its lists and counters: allocation and the
// size pools, deferred destruction, the write barrier, incremental steps and
// full cycles, external bytes, roots, and the heap checker itself.
#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <list>
#include <map>
#include <new>
#include <random>
#include <thread>
#include <vector>

#include "runtime/array.h"
#include "runtime/gc.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"

namespace {

using twtest::DestroyAllDead;
using twtest::FullCycle;
using twtest::ListContains;
using twtest::ListCount;

// Records the order in which destructors run.
std::vector<int>* destroyedLog = nullptr;

class Node : public Object {
 public:
  explicit Node(int id = 0) : id(id) {}
  ~Node() override {
    if (destroyedLog) destroyedLog->push_back(id);
  }
  void TraceRefs() override {
    Object::TraceRefs();
    next.Trace();
    items.Trace();
  }
  int id;
  Ref<Node> next;
  ArrayRef<Node*> items;
};

// Holds a reference the collector is told about but that is stored without
// the barrier: the fault the heap checker exists to find.
class RawHolder : public Object {
 public:
  void TraceRefs() override { GcEnqueue(raw); }
  Object* raw = nullptr;
};

// Throws from its constructor: in the body, in the body after a black
// holder took `this` (so the object is grey when it is given back), or while
// its argument is converted, before the gc_object part exists.
struct ThrowingArgument {
  ThrowingArgument(const char*) { throw 42; }  // implicit on purpose
};
GlobalRef<Node> throwerHolder;
class Thrower : public Object {
 public:
  explicit Thrower(int greyFirst) {
    if (greyFirst) throwerHolder->next = reinterpret_cast<Node*>(this);
    throw 42;
  }
  explicit Thrower(ThrowingArgument) {}
  Ref<Node> field;
};

// A class whose first field may sit in the tail padding of the header.
class Padded : public Object {
 public:
  int32_t first;
  int32_t second;
};

class GcTest : public twtest::HeapTest {
 protected:
  void SetUp() override {
    HeapTest::SetUp();
    destroyedLog = &log;
  }
  void TearDown() override {
    destroyedLog = nullptr;
    HeapTest::TearDown();
  }
  std::vector<int> log;
};

int32_t StorageOf(const void* p) { return static_cast<const gc_object*>(p)->StorageSize(); }

// ---- [SECTION] Allocation and the size pools

TEST_F(GcTest, HeaderIsThreePointerWidthsPlusTheVptr) {
  // 24 header bytes with 8-byte pointers, 12 with 4-byte ones.
  EXPECT_EQ(sizeof(gc_object), 4 * sizeof(void*));
  EXPECT_EQ(sizeof(Object), 4 * sizeof(void*));
}

TEST_F(GcTest, AllocationRoundsUpAndChoosesPoolOrSystemStorage) {
  struct Case {
    int32_t request;
    int32_t size;
  };
  const int32_t smallest = static_cast<int32_t>(sizeof(Object));
  const Case cases[] = {{smallest, smallest}, {41, 48}, {49, 56}, {55, 56}, {56, 56},
                        {57, 64},             {63, 64}, {64, 64}, {100, 104}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.request);
    int32_t liveBefore = gcLiveBytes, sinceBefore = gcBytesSinceCycle;
    void* p = GcAllocate(c.request);
    ::new (p) Object;
    EXPECT_EQ(StorageOf(p), c.size);
    EXPECT_EQ(static_cast<gc_object*>(p)->Colour(), gcWhiteColour);
    EXPECT_EQ(gcWhiteList.listPrev, p) << "new objects go to the tail of the white list";
    EXPECT_EQ(gcLiveBytes - liveBefore, c.size);
    EXPECT_EQ(gcBytesSinceCycle - sinceBefore, c.size);

    FullCycle();  // unreachable: dead, storage not yet released
    ASSERT_TRUE(ListContains(gcDeadList, p));
    DestroyAllDead();
    const bool pooled = c.size <= 56;
    if (pooled) {
      EXPECT_EQ(gcPools[c.size / 8], p) << "released storage is pushed on its pool";
    }
    for (int i = 1; i < 8; ++i) EXPECT_EQ(twtest::PoolContains(i, p), pooled && i == c.size / 8);

    int64_t poolBefore[8];
    for (int i = 1; i < 8; ++i) poolBefore[i] = twtest::PoolCount(i);
    void* again = GcAllocate(c.request);
    ::new (again) Object;
    if (pooled) {
      EXPECT_EQ(again, p) << "a pooled size reuses the pool's first block";
    }
    for (int i = 1; i < 8; ++i)
      EXPECT_EQ(twtest::PoolCount(i), poolBefore[i] - (pooled && i == c.size / 8 ? 1 : 0));
  }
}

TEST_F(GcTest, FreshSmallStorageIsAlignedAndNeverOverlaps) {
  // Enough objects of the pooled sizes to run through several chunks of
  // fresh storage; every block must be 8-byte aligned and its own.
  struct Block {
    uintptr_t begin, end;
  };
  std::vector<Block> blocks;
  for (int i = 0; i < 6000; ++i) {
    const int32_t size = 32 + 8 * (i % 4);  // 32, 40, 48, 56
    void* p = GcAllocate(size);
    ::new (p) Object;
    const auto at = reinterpret_cast<uintptr_t>(p);
    EXPECT_EQ(at % 8, 0u);
    blocks.push_back({at, at + static_cast<uintptr_t>(StorageOf(p))});
  }
  std::sort(blocks.begin(), blocks.end(), [](const Block& a, const Block& b) { return a.begin < b.begin; });
  for (size_t i = 1; i < blocks.size(); ++i) ASSERT_LE(blocks[i - 1].end, blocks[i].begin) << i;
}

TEST_F(GcTest, AllocationDestroysDeadObjectsBeforeTakingStorage) {
  Node* dead = GcNew<Node>(1);
  FullCycle();
  ASSERT_TRUE(ListContains(gcDeadList, dead));
  EXPECT_EQ(gcDeadBytes, StorageOf(dead));
  // The dead object's block is released first and is then the pool's head.
  Node* fresh = GcNew<Node>(2);
  EXPECT_EQ(fresh, dead);
  EXPECT_EQ(log, std::vector<int>{1});
  EXPECT_EQ(gcDeadBytes, 0);
}

TEST_F(GcTest, DeadObjectsAreDestroyedOldestFirstInProportionToAllocation) {
  for (int id = 1; id <= 4; ++id) GcNew<Node>(id);
  FullCycle();
  const int32_t size = static_cast<int32_t>((sizeof(Node) + 7) & ~size_t{7});
  ASSERT_EQ(gcDeadBytes, 4 * size);
  ::new (GcAllocate(size)) Object;  // worth one object
  EXPECT_EQ(log, (std::vector<int>{1}));
  ::new (GcAllocate(2 * size)) Object;  // worth two
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
  ::new (GcAllocate(8 * size)) Object;  // more than is left: the list empties
  EXPECT_EQ(log, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(ListCount(gcDeadList), 0);
  EXPECT_EQ(gcDeadBytes, 0);
}

TEST_F(GcTest, ObjectHeldOnlyByLocalsDiesAtTheNextFullCycle) {
  Node* local = GcNew<Node>(7);
  EXPECT_TRUE(ListContains(gcWhiteList, local));
#ifndef TW_GC_STRESS
  gcBytesSinceCycle = 4096;  // an incremental step does not sweep
  GcCollectStep();
  EXPECT_TRUE(ListContains(gcWhiteList, local));
#endif
  FullCycle();
  EXPECT_TRUE(ListContains(gcDeadList, local));
  EXPECT_FALSE(GcIsLiveObject(local));
  EXPECT_TRUE(log.empty()) << "destruction waits for a later allocation";
  GcNew<Node>(8);
  EXPECT_EQ(log, std::vector<int>{7});
}

TEST_F(GcTest, ThrowingConstructorGivesItsStorageBack) {
  const int32_t size = static_cast<int32_t>((sizeof(Thrower) + 7) & ~size_t{7});
  struct Case {
    const char* name;
    void (*make)();
  };
  const Case cases[] = {
      {"throw in the body", [] { GcNew<Thrower>(0); }},
      {"throw after being greyed", [] { GcNew<Thrower>(1); }},
      {"throw converting the argument", [] { GcNew<Thrower>("converted inside GcNew"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    throwerHolder = GcNew<Node>(1);
    GcMarkNow(throwerHolder);  // black, so a store into it greys the thrower
    const int64_t white = ListCount(gcWhiteList), grey = ListCount(gcGreyQueue);
    const int32_t live = gcLiveBytes, black = gcBlackBytes;
    const int64_t pool = twtest::PoolCount(size / 8);
    EXPECT_THROW(c.make(), int);
    EXPECT_EQ(ListCount(gcWhiteList), white);
    EXPECT_EQ(ListCount(gcGreyQueue), grey);
    EXPECT_EQ(gcLiveBytes, live);
    EXPECT_EQ(gcBlackBytes, black);
    EXPECT_EQ(gcDeadBytes, 0);
    if (size <= 56) {
      // The block went back: a pooled one to where it came from, a fresh
      // one onto the empty pool.
      EXPECT_EQ(twtest::PoolCount(size / 8), pool == 0 ? 1 : pool);
    }
    throwerHolder->next = nullptr;
    GcCheckHeap("throwing constructor");
    // The storage given back makes a sound object again.
    Node* next = GcNew<Node>(2);
    EXPECT_TRUE(ListContains(gcWhiteList, next));
    GcCheckHeap("allocation after a throwing constructor");
  }
  throwerHolder = nullptr;
}

TEST_F(GcTest, StorageLeftUnconstructedStaysSoundInTheLists) {
  // GcAllocate used on its own: the storage is linked white, and the next
  // allocation gives it a bare header before linking after it.
  void* bare = GcAllocate(40);
  Node* after = GcNew<Node>(3);
  EXPECT_EQ(StorageOf(bare), 40);
  EXPECT_EQ(static_cast<gc_object*>(bare)->Colour(), gcWhiteColour);
  EXPECT_EQ(static_cast<gc_object*>(bare)->listNext, after);
  EXPECT_EQ(after->listPrev, bare);
  GcCheckHeap("unconstructed storage");
}

TEST_F(GcTest, ObjectMadeOutsideGcNewIsAFatalError) {
  struct Case {
    const char* name;
    void (*make)();
  };
  const Case cases[] = {
      {"on the stack", [] { Object local; }},
      {"with plain new", [] { new Node(1); }},
      {"in storage allocated before another", [] {
         void* first = GcAllocate(static_cast<int32_t>(sizeof(Node)));
         GcNew<Node>(2);
         ::new (first) Node(1);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    twtest::ChildResult r = twtest::RunInChild(c.make);
    EXPECT_TRUE(r.exited);
    EXPECT_EQ(r.exitStatus, 255);
    EXPECT_EQ(twtest::FirstLine(r.out), "Kelvaran Runtime Error : A collected object was made outside GcNew\n");
  }
}

TEST_F(GcTest, NewObjectFieldsStartAtZeroOnReusedStorage) {
  Padded* dirty = GcNew<Padded>();
  dirty->first = 0x5A5A5A5A;
  dirty->second = 0x5A5A5A5A;
  FullCycle();
  DestroyAllDead();
  Padded* clean = GcNew<Padded>();
  ASSERT_EQ(clean, dirty) << "the test wants the dirty block back";
  EXPECT_EQ(clean->first, 0);
  EXPECT_EQ(clean->second, 0);
  EXPECT_TRUE(ListContains(gcWhiteList, clean));
}

TEST_F(GcTest, PeakLiveBytesKeepsTheHighestValue) {
  const int32_t before = gcLiveBytes;
  for (int i = 0; i < 100; ++i) GcNew<Node>();
  const int32_t high = gcLiveBytes;
  EXPECT_GE(gcPeakLiveBytes, high);
  FullCycle();
  EXPECT_EQ(gcLiveBytes, before);
  EXPECT_GE(gcPeakLiveBytes, high);
}

// ---- [SECTION] Marking, the barrier and cycles

TEST_F(GcTest, StoreIntoABlackObjectIsGreyedAndSurvivesTheCycle) {
  GlobalRef<Node> root;
  Node* holder = GcNew<Node>(1);
  GcMarkNow(holder);  // black (storing it first would only have greyed it)
  root = holder;
  ASSERT_TRUE(ListContains(gcBlackList, root.get()));
  Node* child = GcNew<Node>(2);
  ASSERT_TRUE(ListContains(gcWhiteList, child));
  root->next = child;
  EXPECT_TRUE(ListContains(gcGreyQueue, child));
  EXPECT_EQ(child->Colour(), gcWhiteColour ^ 1);
  FullCycle();
  EXPECT_TRUE(ListContains(gcWhiteList, child));
  FullCycle();
  EXPECT_TRUE(GcIsLiveObject(child));
  EXPECT_TRUE(log.empty());
}

TEST_F(GcTest, HeapCheckerCatchesAStoreWithoutItsBarrier) {
  twtest::ChildResult r = twtest::RunInChild([] {
    RawHolder* holder = GcNew<RawHolder>();
    GcMarkNow(holder);                 // black
    holder->raw = GcNew<Node>();       // white, stored without GcEnqueue
    GcCheckHeap("the probe");
  });
  EXPECT_FALSE(r.exited);
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(twtest::FirstLine(r.err), "Collector heap check failed after the probe: a black object refers to a white one\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(GcTest, HeapCheckerCatchesABrokenCounter) {
  twtest::ChildResult r = twtest::RunInChild([] {
    GcNew<Node>();
    gcLiveBytes += 8;
    GcCheckHeap("the probe");
  });
  EXPECT_EQ(r.signal, SIGABRT);
  EXPECT_EQ(twtest::FirstLine(r.err), "Collector heap check failed after the probe: list sums differ from gcLiveBytes\n");
}

TEST_F(GcTest, StoredArrayIsBlackenedAtOnceWithItsElements) {
  Array<Node*> images = Array<Node*>::NewArray(5);
  Node* nodes[3] = {GcNew<Node>(), GcNew<Node>(), GcNew<Node>()};
  images[0] = nodes[0];
  images[2] = nodes[1];
  images[4] = nodes[2];
  GlobalRef<Node> holder;
  holder = GcNew<Node>();
  holder->items = images;
  FullCycle();  // everything white again, the holder grey as a root
  ASSERT_TRUE(ListContains(gcWhiteList, images.GetRep()));
  const int32_t blackBefore = gcBlackBytes;
  holder->items = images;  // stored again: marks the array at once
  EXPECT_TRUE(ListContains(gcBlackList, images.GetRep()));
  int32_t expected = StorageOf(images.GetRep());
  for (Node* n : nodes) {
    EXPECT_TRUE(ListContains(gcBlackList, n));
    expected += StorageOf(n);
  }
  EXPECT_EQ(gcBlackBytes - blackBefore, expected);
}

TEST_F(GcTest, TracingAnArrayMarksItsElementsAtOnce) {
  GlobalArray<Node*> images;
  images = Array<Node*>::NewArray(5);
  Node* nodes[3] = {GcNew<Node>(), GcNew<Node>(), GcNew<Node>()};
  images[1] = nodes[0];
  images[2] = nodes[1];
  images[3] = nodes[2];
  FullCycle();  // the array is a grey root, its elements white
  Array<Node*> rep = images;
  ASSERT_TRUE(ListContains(gcGreyQueue, rep.GetRep()));
  for (Node* n : nodes) ASSERT_TRUE(ListContains(gcWhiteList, n));
  GcDrain(1);  // traces exactly the array
  int32_t expected = StorageOf(rep.GetRep());
  for (Node* n : nodes) {
    EXPECT_TRUE(ListContains(gcBlackList, n));
    expected += StorageOf(n);
  }
  EXPECT_EQ(gcBlackBytes, expected);
}

template <class E>
void ExpectEmptyRecordStaysPut(Node* holder) {
  using Rep = typename Array<E>::Rep;
  Rep* rep = Array<E>::NewArray(0).GetRep();
  EXPECT_EQ(rep, &Array<E>::emptyArrayRep);
  EXPECT_EQ(Array<E>().Resized(-5).GetRep(), rep);
  const int64_t counts[3] = {ListCount(gcWhiteList), ListCount(gcGreyQueue), ListCount(gcBlackList)};
  GlobalArray<E> global;
  global = Array<E>::NewArray(0);
  ArrayRef<E> field;
  field = Array<E>::NewArray(0);
  GcEnqueue(rep);
  GcMarkNow(rep);
  holder->items = Array<Node*>::NewArray(0);
  EXPECT_EQ(ListCount(gcWhiteList), counts[0]);
  EXPECT_EQ(ListCount(gcGreyQueue), counts[1]);
  EXPECT_EQ(ListCount(gcBlackList), counts[2]);
  FullCycle();
  FullCycle();
  EXPECT_EQ(rep->sizeColour, GcPermanentColour);
  EXPECT_EQ(rep->listNext, nullptr);
  EXPECT_EQ(rep->listPrev, nullptr);
  EXPECT_EQ(rep->elementCount, 0);
  EXPECT_FALSE(GcIsLiveObject(rep));
}

TEST_F(GcTest, StaticEmptyArrayRecordsNeverMove) {
  GlobalRef<Node> holder;
  holder = GcNew<Node>();
  ExpectEmptyRecordStaysPut<int32_t>(holder);
  ExpectEmptyRecordStaysPut<float>(holder);
  ExpectEmptyRecordStaysPut<bool>(holder);
  ExpectEmptyRecordStaysPut<String>(holder);
  ExpectEmptyRecordStaysPut<Node*>(holder);
  ExpectEmptyRecordStaysPut<Array<int32_t>>(holder);
}

#ifndef TW_GC_STRESS  // in stress mode every step is a full cycle

TEST_F(GcTest, NegativeBytesSinceCycleMarksNothing) {
  GlobalRef<Node> root;
  root = GcNew<Node>();
  String text = String::FromInt(123456);
  FullCycle();
  ASSERT_TRUE(ListContains(gcGreyQueue, root.get()));
  ASSERT_EQ(gcBytesSinceCycle, 0);
  text = String();  // the record is freed: more string bytes freed than made
  ASSERT_LT(gcBytesSinceCycle, 0);
  GcCollectStep();
  EXPECT_TRUE(ListContains(gcGreyQueue, root.get()));
  EXPECT_EQ(gcBlackBytes, 0);
  // Far below zero (hundreds of megabytes of text made before the last cycle
  // and freed since) the target lies outside 32 bits; it still marks nothing.
  const int32_t saved = gcBytesSinceCycle;
  for (int32_t n : {-150000000, -400000000, -1000000000, INT32_MIN + 1}) {
    SCOPED_TRACE(n);
    gcBytesSinceCycle = n;
    GcCollectStep();
    EXPECT_TRUE(ListContains(gcGreyQueue, root.get()));
    EXPECT_EQ(gcBlackBytes, 0);
  }
  gcBytesSinceCycle = saved;
}

TEST_F(GcTest, IncrementalStepTracesUntilItsTarget) {
  // A chain of nodes: each traced node greys the next one.
  GlobalRef<Node> root;
  root = GcNew<Node>(0);
  Node* tail = root;
  for (int i = 1; i < 40; ++i) {
    Node* n = GcNew<Node>(i);
    tail->next = n;
    tail = n;
  }
  const int32_t size = StorageOf(tail);
  const int32_t reachable = 40 * size;
  for (int32_t n : {1, size, 3 * size + 1, 10 * size, GcCycleThreshold / 2, GcCycleThreshold}) {
    SCOPED_TRACE(n);
    FullCycle();  // a new cycle: the root grey, the chain white
    ASSERT_EQ(gcBlackBytes, 0);
    const int64_t target = n + int64_t{n} * (gcLiveBytes - n) / GcCycleThreshold;
    gcBytesSinceCycle = n;
    GcCollectStep();
    if (target >= reachable) {
      EXPECT_EQ(gcBlackBytes, reachable);
      EXPECT_EQ(ListCount(gcGreyQueue), 0);
    } else {
      EXPECT_GE(gcBlackBytes, target);
      EXPECT_LT(gcBlackBytes - size, target) << "traced more than the target needs";
    }
    EXPECT_EQ(gcBytesSinceCycle, n) << "an incremental step keeps the byte count";
  }
}

#endif  // TW_GC_STRESS

TEST_F(GcTest, FullCycleWithEverythingReachedKillsNothing) {
  GlobalRef<Node> root;
  root = GcNew<Node>(0);
  root->next = GcNew<Node>(1);
  root->next->next = GcNew<Node>(2);
  FullCycle();
  const int32_t live = gcLiveBytes;
  const int32_t white = gcWhiteColour;
  FullCycle();
  EXPECT_EQ(gcWhiteColour, white ^ 1) << "each sweep swaps the meaning of the colours";
  EXPECT_EQ(ListCount(gcDeadList), 0);
  EXPECT_EQ(gcDeadBytes, 0);
  EXPECT_EQ(gcLiveBytes, live);
  EXPECT_EQ(gcBlackBytes, 0);
  EXPECT_EQ(gcBytesSinceCycle, 0);
  EXPECT_TRUE(ListContains(gcWhiteList, root->next->next.get()));
  EXPECT_EQ(root->next->Colour(), gcWhiteColour);
}

TEST_F(GcTest, SweepMovesTheWhiteListToTheDeadListInOrder) {
  std::vector<gc_object*> garbage;
  for (int i = 0; i < 5; ++i) garbage.push_back(GcNew<Node>(i));
  FullCycle();
  std::vector<gc_object*> dead;
  for (gc_object* x = gcDeadList.listNext; x != &gcDeadList; x = x->listNext) dead.push_back(x);
  EXPECT_EQ(dead, garbage);
}

// ---- [SECTION] Marking order
//
// The drain may batch its list work to overlap memory waits, but the lists
// must come out exactly as marking object by object leaves them: the black
// list's order becomes the white list's at the sweep, and so the order of
// destruction a cycle later. A model runs the plain algorithm on the same
// graph and the lists are compared after every drain and every store.

class MarkingModel {
 public:
  // Takes the real lists as they stand; `arrays` tells which objects are
  // array records (their tracing marks their elements at once).
  MarkingModel(const std::vector<Array<Node*>::Rep*>& arrays) {
    for (auto* rep : arrays) isArray_[rep] = true;
    Copy(gcWhiteList, white_);
    Copy(gcGreyQueue, grey_);
    Copy(gcBlackList, black_);
    blackBytes_ = gcBlackBytes;
  }
  void Enqueue(gc_object* x) {
    if (IsWhite(x)) Move(x, grey_);
  }
  void MarkNow(gc_object* x) {
    if (!IsWhite(x)) return;
    Move(x, black_);
    blackBytes_ += x->StorageSize();
    Trace(x);
  }
  void Drain(int32_t target) {
    while (blackBytes_ < target && !grey_.empty()) {
      gc_object* x = grey_.front();
      Move(x, black_);
      blackBytes_ += x->StorageSize();
      Trace(x);
    }
  }
  void ExpectSameAsTheCollector() const {
    EXPECT_EQ(Listed(gcWhiteList), white_) << "white list";
    EXPECT_EQ(Listed(gcGreyQueue), grey_) << "grey queue";
    EXPECT_EQ(Listed(gcBlackList), black_) << "black list";
    EXPECT_EQ(gcBlackBytes, blackBytes_);
  }

 private:
  using List = std::list<gc_object*>;
  static void Copy(const gc_object& list, List& to) {
    for (gc_object* x = list.listNext; x != &list; x = x->listNext) to.push_back(x);
  }
  static List Listed(const gc_object& list) {
    List out;
    Copy(list, out);
    return out;
  }
  bool IsWhite(gc_object* x) const {
    return x && std::find(white_.begin(), white_.end(), x) != white_.end();
  }
  void Move(gc_object* x, List& to) {
    white_.remove(x);
    grey_.remove(x);
    to.push_back(x);
  }
  void Trace(gc_object* x) {
    if (isArray_.count(x)) {
      auto* rep = static_cast<Array<Node*>::Rep*>(x);
      for (int32_t i = 0; i < rep->elementCount; ++i) MarkNow(rep->Elements()[i].get());
    } else {
      auto* node = static_cast<Node*>(x);
      Enqueue(node->next.get());
      Enqueue(Array<Node*>(node->items).GetRep());
    }
  }
  std::map<gc_object*, bool> isArray_;
  List white_, grey_, black_;
  int32_t blackBytes_ = 0;
};

TEST_F(GcTest, DrainLeavesTheListsInObjectByObjectOrder) {
  std::mt19937 rng(20261215);
  auto pick = [&rng](size_t n) { return static_cast<size_t>(rng() % n); };
  // A random graph: chains, shared nodes, cycles, arrays of nodes (some
  // slots empty), unreachable parts.
  std::vector<Node*> nodes;
  for (int i = 0; i < 300; ++i) nodes.push_back(GcNew<Node>(i));
  std::vector<Array<Node*>::Rep*> arrays;
  for (int i = 0; i < 40; ++i) {
    Array<Node*> a = Array<Node*>::NewArray(1 + static_cast<int32_t>(pick(30)));
    for (int32_t k = 0; k < a.Length(); ++k)
      if (pick(4)) a[k] = nodes[pick(nodes.size())];
    nodes[pick(nodes.size())]->items = a;
    arrays.push_back(a.GetRep());
  }
  for (Node* n : nodes)
    if (pick(5)) n->next = nodes[pick(nodes.size())];
  GlobalRef<Node> root;
  GlobalArray<Node*> rootArray;
  root = nodes[0];
  rootArray = Array<Node*>(arrays[0]);
  FullCycle();  // a new cycle: the roots grey, the survivors white

  MarkingModel model(arrays);
  model.ExpectSameAsTheCollector();
  for (int round = 0; round < 400 && !::testing::Test::HasFailure(); ++round) {
    SCOPED_TRACE(round);
    switch (pick(4)) {
      case 0: {  // a field store: the barrier greys the value
        Node* to = nodes[pick(nodes.size())];
        model.Enqueue(to);
        nodes[pick(nodes.size())]->next = to;
        break;
      }
      case 1: {  // an array stored into a field: blackened at once
        Array<Node*> a(arrays[pick(arrays.size())]);
        model.MarkNow(a.GetRep());
        nodes[pick(nodes.size())]->items = a;
        break;
      }
      default: {  // a drain of a few objects' worth, sometimes all
        const int32_t target = pick(10) ? gcBlackBytes + 1 + static_cast<int32_t>(pick(3000)) : INT32_MAX;
        model.Drain(target);
        GcDrain(target);
        break;
      }
    }
    model.ExpectSameAsTheCollector();
  }
  root = nullptr;
  rootArray = Array<Node*>();
}

TEST_F(GcTest, ExternalBytesTriggerAFullCycleAndLateAdditionsStayCounted) {
  gcExternalBytes.store(0);
  gcBytesSinceCycle = 0;
  GcNew<Node>(5);  // garbage that only a full cycle turns dead
  GcAddExternalBytes(GcCycleThreshold);
  gcExternalReadHook = [] { GcAddExternalBytes(4096); };  // a loader thread, mid-cycle
  GcCollectStep();
  gcExternalReadHook = nullptr;
  EXPECT_EQ(gcExternalBytes.load(), 4096);
  EXPECT_EQ(ListCount(gcDeadList), 1);
  EXPECT_EQ(gcBytesSinceCycle, 0);
  gcExternalBytes.store(0);
}

TEST_F(GcTest, ExternalBytesAreAddedAtomicallyFromOtherThreads) {
  gcExternalBytes.store(0);
  std::vector<std::thread> loaders;
  for (int t = 0; t < 4; ++t)
    loaders.emplace_back([] {
      for (int i = 0; i < 10000; ++i) GcAddExternalBytes(3);
    });
  for (std::thread& t : loaders) t.join();
  EXPECT_EQ(gcExternalBytes.load(), 4 * 10000 * 3);
  gcExternalBytes.store(0);
}

TEST_F(GcTest, RegisteredGlobalsAreQueuedAtTheStartOfEachCycle) {
  GlobalRef<Node> root;
  GlobalArray<int32_t> numbers;
  root = GcNew<Node>();
  numbers = Array<int32_t>::NewArray(4);
  FullCycle();
  EXPECT_TRUE(ListContains(gcGreyQueue, root.get()));
  EXPECT_TRUE(ListContains(gcGreyQueue, numbers.get().GetRep()));
  Node* was = root;
  {
    GlobalRef<Node> scoped;  // unregistered when it goes out of scope
    scoped = GcNew<Node>();
  }
  root = nullptr;
  FullCycle();
  FullCycle();
  EXPECT_FALSE(GcIsLiveObject(was));
}

TEST_F(GcTest, LiveObjectLookupComparesAddressesOnly) {
  GlobalRef<Node> root;
  root = GcNew<Node>();
  Node* white = GcNew<Node>();
  EXPECT_TRUE(GcIsLiveObject(root.get()));
  EXPECT_TRUE(GcIsLiveObject(white));
  int onTheStack = 0;
  EXPECT_FALSE(GcIsLiveObject(&onTheStack));
  EXPECT_FALSE(GcIsLiveObject(nullptr));
  EXPECT_FALSE(GcIsLiveObject(&gcWhiteList));
  EXPECT_FALSE(GcIsLiveObject(reinterpret_cast<char*>(white) + 8));
  FullCycle();
  EXPECT_FALSE(GcIsLiveObject(white));
}

TEST_F(GcTest, ObjectBaseOperations) {
  Node* a = GcNew<Node>();
  Node* b = GcNew<Node>();
  EXPECT_TRUE(a->IsSame(a));
  EXPECT_FALSE(a->IsSame(b));
  const intptr_t diff = reinterpret_cast<intptr_t>(a) - reinterpret_cast<intptr_t>(b);
  EXPECT_EQ(a->CompareTo(b), static_cast<int32_t>(static_cast<uint32_t>(diff)));
  EXPECT_EQ(a->CompareTo(a), 0);
  EXPECT_EQ(a->DebugText(), String("+Object\n"));
}

}  // namespace
