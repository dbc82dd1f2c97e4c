// Red-black maps and the reference stack, checked against the tree rules and
// against the collector (the containers stay intact across full cycles).
#include <gtest/gtest.h>

#include <map>
#include <random>

#include "framework/containers.h"
#include "runtime/array.h"
#include "runtime/gc.h"
#include "tests/support/heap_fixture.h"

namespace {

class Tag : public Object {
 public:
  explicit Tag(int32_t v) : id(v) {}
  int32_t id;
};

GlobalRef<c_IntMap<Tag>> keptMap;
GlobalRef<c_IntMap2<Tag>> replacingMap;
GlobalRef<c_Stack<Tag>> tagStack;

// Full cycles, then allocations that reuse whatever was freed: a value the
// containers lost would now read as -7.
void FullCycles() {
  twtest::FullCycles();
  twtest::Churn<Tag>(300, -7);
}

// Black height of the subtree at n; fails the test on a red-red edge, a
// broken parent link or unequal black heights.
template <class N>
int BlackHeight(N* n, N* parent) {
  if (n == nullptr) return 1;
  EXPECT_EQ(n->parent.get(), parent) << "parent link of key " << n->key;
  EXPECT_TRUE(n->colour == -1 || n->colour == 1);
  if (n->colour == -1) {
    EXPECT_FALSE(n->left && n->left->colour == -1) << "red under red at key " << n->key;
    EXPECT_FALSE(n->right && n->right->colour == -1) << "red under red at key " << n->key;
  }
  int left = BlackHeight<N>(n->left, n);
  int right = BlackHeight<N>(n->right, n);
  EXPECT_EQ(left, right) << "black heights differ below key " << n->key;
  return left + (n->colour == 1 ? 1 : 0);
}

// In-order keys must ascend strictly.
template <class N>
void InOrder(N* n, std::vector<int32_t>& out) {
  if (!n) return;
  InOrder<N>(n->left, out);
  out.push_back(n->key);
  InOrder<N>(n->right, out);
}

class ContainersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    twtest::StartCollector();
    keptMap = GcNew<c_IntMap<Tag>>();
    replacingMap = GcNew<c_IntMap2<Tag>>();
    tagStack = GcNew<c_Stack<Tag>>();
  }
  void TearDown() override {
    keptMap = nullptr;
    replacingMap = nullptr;
    tagStack = nullptr;
  }
};

TEST_F(ContainersTest, RandomInsertionsKeepTheRedBlackRules) {
  for (uint32_t seed : {1u, 7u, 1234u}) {
    keptMap = GcNew<c_IntMap<Tag>>();
    std::mt19937 random(seed);
    std::map<int32_t, int32_t> model;
    for (int i = 0; i < 2000; ++i) {
      // Repeated keys on purpose: about a third of the insertions hit a
      // present key and must leave the first value.
      int32_t key = static_cast<int32_t>(random() % 600) - 300;
      bool added = keptMap->AddEntry(key, GcNew<Tag>(i));
      EXPECT_EQ(added, model.count(key) == 0);
      model.emplace(key, i);
      if (i % 250 == 0) GcCollectStep();
    }
    FullCycles();
    ASSERT_EQ(keptMap->root->colour, 1);
    BlackHeight<c_Node<Tag>>(keptMap->root, nullptr);
    std::vector<int32_t> keys;
    InOrder<c_Node<Tag>>(keptMap->root, keys);
    ASSERT_EQ(keys.size(), model.size());
    size_t i = 0;
    for (auto& [key, id] : model) {
      EXPECT_EQ(keys[i++], key);
      ASSERT_TRUE(keptMap->HasKey(key));
      EXPECT_EQ(keptMap->ValueOf(key)->id, id) << "first value kept for key " << key;
    }
    EXPECT_FALSE(keptMap->HasKey(301));
  }
}

TEST_F(ContainersTest, AscendingKeysOneToSevenGiveTheDescribedShape) {
  for (int32_t k = 1; k <= 7; ++k) keptMap->AddEntry(k, GcNew<Tag>(k));
  c_Node<Tag>* root = keptMap->root;
  EXPECT_EQ(root->key, 2);
  EXPECT_EQ(root->colour, 1);
  EXPECT_EQ(root->left->key, 1);
  EXPECT_EQ(root->left->colour, 1);
  EXPECT_EQ(root->right->key, 4);
  EXPECT_EQ(root->right->colour, -1);
  EXPECT_EQ(root->right->left->key, 3);
  EXPECT_EQ(root->right->right->key, 6);
  EXPECT_EQ(root->right->right->left->key, 5);
  EXPECT_EQ(root->right->right->right->key, 7);
  BlackHeight<c_Node<Tag>>(root, nullptr);
}

TEST_F(ContainersTest, DescendingKeysMirrorTheRotations) {
  for (int32_t k = 7; k >= 1; --k) replacingMap->SetEntry(k, GcNew<Tag>(k));
  c_Node2<Tag>* root = replacingMap->root;
  EXPECT_EQ(root->key, 6);
  EXPECT_EQ(root->right->key, 7);
  EXPECT_EQ(root->left->key, 4);
  BlackHeight<c_Node2<Tag>>(root, nullptr);
}

TEST_F(ContainersTest, AddEntryKeepsAndSetEntryReplaces) {
  EXPECT_EQ(keptMap->ValueOf(5), nullptr);
  EXPECT_FALSE(keptMap->HasKey(5));
  EXPECT_EQ(keptMap->FindNode(5), nullptr);

  EXPECT_TRUE(keptMap->AddEntry(5, GcNew<Tag>(1)));
  EXPECT_FALSE(keptMap->AddEntry(5, GcNew<Tag>(2)));
  EXPECT_TRUE(replacingMap->SetEntry(5, GcNew<Tag>(1)));
  EXPECT_FALSE(replacingMap->SetEntry(5, GcNew<Tag>(2)));
  FullCycles();
  // The replaced value was stored through the barrier: it survives the
  // cycles, and the discarded ones are not reachable from the maps.
  EXPECT_EQ(keptMap->ValueOf(5)->id, 1);
  EXPECT_EQ(replacingMap->ValueOf(5)->id, 2);
  EXPECT_TRUE(replacingMap->HasKey(5));
  EXPECT_EQ(replacingMap->FindNode(5)->key, 5);
}

TEST_F(ContainersTest, ReplacingIntoABlackNodeKeepsTheNewValueAlive) {
  replacingMap->SetEntry(1, GcNew<Tag>(1));
  // Blacken the map and its node, then store a fresh (white) value.
  GcMarkNow(replacingMap.get());
  GcDrain(INT32_MAX);
  replacingMap->SetEntry(1, GcNew<Tag>(99));
  FullCycles();
  EXPECT_EQ(replacingMap->ValueOf(1)->id, 99);
}

TEST_F(ContainersTest, StackGrowsByTwiceCountPlusTen) {
  EXPECT_EQ(tagStack->items.Length(), 0);
  std::vector<int> capacities;
  for (int32_t i = 0; i < 71; ++i) {
    tagStack->PushItem(GcNew<Tag>(i));
    if (capacities.empty() || capacities.back() != tagStack->items.Length())
      capacities.push_back(tagStack->items.Length());
    if (i % 20 == 0) FullCycles();
  }
  EXPECT_EQ(capacities, (std::vector<int>{10, 30, 70, 150}));
  FullCycles();
  Array<Tag*> copy = tagStack->CopyToArray();
  ASSERT_EQ(copy.Length(), 71);
  for (int32_t i = 0; i < 71; ++i) EXPECT_EQ(copy[i]->id, i);
}

TEST_F(ContainersTest, CopyOfAnEmptyStackIsThePermanentEmptyArray) {
  Array<Tag*> copy = tagStack->CopyToArray();
  EXPECT_TRUE(copy.IsEmptyRecord());
  EXPECT_EQ(copy.Length(), 0);
}

}  // namespace
