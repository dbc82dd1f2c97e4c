// The framework's containers: ordered int-keyed maps (red-black trees) and a
// growable stack of object references.
//
//   c_IntMap<V>  (a c_Map<V>,  nodes c_Node<V>):   AddEntry keeps an existing value.
//   c_IntMap2<V> (a c_Map2<V>, nodes c_Node2<V>):  SetEntry replaces it.
//   c_Stack<T>:  PushItem grows the storage to 2 x count + 10; CopyToArray.
//
// V and T are collected classes (values are held in Ref<V>). The fonts keep
// glyphs in a c_IntMap<c_Glyph>; the display-mode list uses c_IntMap2 and
// c_Stack of c_DisplayMode.
//
// Invariants of every map: keys are unique; the tree is a red-black tree (the
// root is black, no red node has a red child, every root-to-leaf path holds
// the same number of black nodes); `parent` links mirror the child links.
// Entries are never removed. Maps, nodes and stacks are collected objects:
// every reference field is a Ref/ArrayRef, so stores carry the write barrier
// and TraceRefs reaches everything they hold.
#pragma once

#include <cstdint>

#include "runtime/array.h"
#include "runtime/gc.h"

// ---- [SECTION] Tree machinery shared by both map families. N is a node class with the
// fields key, right, left, value, colour and parent.
namespace containers_detail {

constexpr int32_t Red = -1;
constexpr int32_t Black = 1;

template <class N>
bool IsRed(N* n) {
  return n != nullptr && n->colour == Red;
}

// The new child of n's parent (or the new root) after r took n's place.
template <class N>
void ReplaceInParent(Ref<N>& root, N* n, N* r) {
  N* p = n->parent;
  if (p == nullptr) {
    root = r;
  } else if (n == p->left) {
    p->left = r;
  } else {
    p->right = r;
  }
}

// The two sides of a node are named by member pointers, Near and Far (left
// and right, or right and left): each rotation and fix-up case is written
// once for one side and serves its mirror image with the two swapped.

// Rotates n down toward its Near side: its Far child takes its place and n
// becomes that child's Near child (Near = left: a left rotation).
template <auto Near, auto Far, class N>
void Rotate(Ref<N>& root, N* n) {
  N* r = n->*Far;
  n->*Far = (r->*Near).get();
  if (r->*Near) (r->*Near)->parent = n;
  r->parent = n->parent.get();
  ReplaceInParent(root, n, r);
  r->*Near = n;
  n->parent = r;
}

// One step of the fix-up below for a red x whose red parent is its
// grandparent's Near child; returns the node to continue from.
template <auto Near, auto Far, class N>
N* InsertFixupStep(Ref<N>& root, N* x) {
  N* g = x->parent->parent;
  N* u = g->*Far;
  if (IsRed(u)) {
    x->parent->colour = Black;
    u->colour = Black;
    g->colour = Red;
    return g;
  }
  if (x == (x->parent->*Far).get()) {
    x = x->parent;
    Rotate<Near, Far>(root, x);
  }
  x->parent->colour = Black;
  x->parent->parent->colour = Red;
  Rotate<Far, Near>(root, x->parent->parent.get());
  return x;
}

// Restores the red-black rules after the red node x was linked in.
template <class N>
void InsertFixup(Ref<N>& root, N* x) {
  while (IsRed<N>(x->parent) && x->parent->parent) {
    N* g = x->parent->parent;
    if (x->parent.get() == g->left.get()) {
      x = InsertFixupStep<&N::left, &N::right>(root, x);
    } else {
      x = InsertFixupStep<&N::right, &N::left>(root, x);
    }
  }
  root->colour = Black;
}

// The node holding key, or null. `map` supplies CompareKeys.
template <class N, class M>
N* FindIn(M* map, N* node, int32_t key) {
  while (node) {
    int32_t c = map->CompareKeys(key, node->key);
    if (c > 0) {
      node = node->right;
    } else if (c < 0) {
      node = node->left;
    } else {
      return node;
    }
  }
  return nullptr;
}

// Inserts key -> value when the key is absent (returns true). When present,
// returns false and leaves the node to the caller through *existing.
template <class N, class M, class V>
bool InsertIn(M* map, Ref<N>& root, int32_t key, V* value, N** existing) {
  N* parent = nullptr;
  int32_t c = 0;
  for (N* node = root; node;) {
    parent = node;
    c = map->CompareKeys(key, node->key);
    if (c == 0) {
      *existing = node;
      return false;
    }
    node = c > 0 ? node->right.get() : node->left.get();
  }
  N* x = GcNew<N>(key, value, parent);
  if (parent == nullptr) {
    root = x;
  } else if (c > 0) {
    parent->right = x;
  } else {
    parent->left = x;
  }
  InsertFixup(root, x);
  return true;
}

}  // namespace containers_detail

// ---- [SECTION] Node and map bases shared by both families

namespace containers_detail {

// The fields of a tree node; Self is the node class itself.
template <class Self, class V>
class NodeBase : public Object {
 public:
  int32_t key;
  Ref<Self> right;
  Ref<Self> left;
  Ref<V> value;
  int32_t colour;  // -1 red, 1 black
  Ref<Self> parent;

  NodeBase(int32_t k, V* v, Self* p) : key(k), value(v), colour(Red), parent(p) {}
  void TraceRefs() override {
    Object::TraceRefs();
    right.Trace();
    left.Trace();
    value.Trace();
    parent.Trace();
  }
};

// Lookup shared by both map families; the insertion rule is the family's own.
template <class N, class V>
class MapBase : public Object {
 public:
  using Node = N;
  Ref<Node> root;

  // Negative: a sorts first; zero: equal keys.
  virtual int32_t CompareKeys(int32_t a, int32_t b) = 0;

  Node* FindNode(int32_t key) { return FindIn<Node>(this, root, key); }
  V* ValueOf(int32_t key) {
    Node* n = FindNode(key);
    return n ? n->value.get() : nullptr;
  }
  bool HasKey(int32_t key) { return FindNode(key) != nullptr; }

  void TraceRefs() override {
    Object::TraceRefs();
    root.Trace();
  }
};

// a - b with 32-bit wrap-around, as the key order of every int map.
inline int32_t CompareIntKeys(int32_t a, int32_t b) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) - static_cast<uint32_t>(b));
}

}  // namespace containers_detail

// ---- [SECTION] Maps that keep existing entries

template <class V = Object>
class c_Node : public containers_detail::NodeBase<c_Node<V>, V> {
 public:
  using containers_detail::NodeBase<c_Node<V>, V>::NodeBase;
};

template <class V = Object>
class c_Map : public containers_detail::MapBase<c_Node<V>, V> {
 public:
  // Inserts when absent (true); a present key keeps its value (false).
  bool AddEntry(int32_t key, V* value) {
    c_Node<V>* existing = nullptr;
    return containers_detail::InsertIn(this, this->root, key, value, &existing);
  }
};

template <class V = Object>
class c_IntMap : public c_Map<V> {
 public:
  int32_t CompareKeys(int32_t a, int32_t b) override { return containers_detail::CompareIntKeys(a, b); }
};

// ---- [SECTION] Maps that replace existing entries

template <class V = Object>
class c_Node2 : public containers_detail::NodeBase<c_Node2<V>, V> {
 public:
  using containers_detail::NodeBase<c_Node2<V>, V>::NodeBase;
};

template <class V = Object>
class c_Map2 : public containers_detail::MapBase<c_Node2<V>, V> {
 public:
  // Inserts when absent (true); a present key gets the new value (false).
  bool SetEntry(int32_t key, V* value) {
    c_Node2<V>* existing = nullptr;
    if (containers_detail::InsertIn(this, this->root, key, value, &existing)) return true;
    existing->value = value;
    return false;
  }
};

template <class V = Object>
class c_IntMap2 : public c_Map2<V> {
 public:
  int32_t CompareKeys(int32_t a, int32_t b) override { return containers_detail::CompareIntKeys(a, b); }
};

// ---- [SECTION] Stack

// A growable stack of references. `items` is the storage (its length is the
// capacity, starting as the permanent empty array); `count` slots are in use.
template <class T = Object>
class c_Stack : public Object {
 public:
  ArrayRef<T*> items;
  int32_t count = 0;

  // Appends v; a full stack grows to 2 x count + 10 (10, 30, 70, 150, ...).
  void PushItem(T* v) {
    if (count == items.Length()) items = items.get().Resized(count * 2 + 10);
    items[count] = v;
    count += 1;
  }
  // A new array of exactly count elements in push order (the permanent
  // empty array when the stack is empty).
  Array<T*> CopyToArray() {
    Array<T*> result = Array<T*>::NewArray(count);
    for (int32_t i = 0; i < count; ++i) result[i] = items[i];
    return result;
  }

  void TraceRefs() override {
    Object::TraceRefs();
    items.Trace();
  }
};
