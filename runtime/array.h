// Array<E>: the runtime's fixed-length, collected array.
//
// An Array value is one pointer to a Rep, a collected object holding the
// element count and the elements; arrays are shared by reference and never
// null. Each element type has one permanent static empty Rep (GcPermanentColour), so
// creating an empty array never allocates and storing one changes no list.
//
// Element types and their slots:
//   int32_t, float, bool, String   stored plainly (Strings by refcount rules);
//   T* for a collected class T      stored in a Ref<T>: assignment greys;
//   Array<int32_t>                  stored in an ArrayRef: assignment marks.
// a[i] yields the slot, so `a[i] = v` applies the element's barrier; i must
// be in range, which checked builds assert (runtime/assert.h).
//
// An array of references or of arrays marks its elements at once when traced,
// so its reachable contents turn black together with it.
//
// Storing an Array into a field or global goes through ArrayRef<E> / GlobalArray<E>,
// which mark the Rep at once (GcMarkNow) before the store.
#pragma once

#include <cstring>
#include <type_traits>

#include "runtime/assert.h"
#include "runtime/errors.h"
#include "runtime/gc.h"
#include "runtime/string.h"

template <class E>
class Array;
template <class E>
class ArrayRef;

namespace array_detail {
template <class E>
struct Slot {
  using Type = E;
  static constexpr bool IsObject = false;
  static void Trace(const Type&) {}
};
template <class T>
struct Slot<T*> {
  using Type = Ref<T>;
  static constexpr bool IsObject = true;
  static void Trace(const Type& r) { r.Mark(); }
  static const void* Target(const Type& r) { return r.get(); }
};
template <class E>
struct Slot<Array<E>> {
  using Type = ArrayRef<E>;
  static constexpr bool IsObject = false;
  static void Trace(const Type& r);
};
}  // namespace array_detail

template <class E>
class Array {
 public:
  using SlotType = typename array_detail::Slot<E>::Type;

  class Rep : public gc_object {
   public:
    int32_t elementCount;

    explicit Rep(int32_t n) : elementCount(n) {
      for (int32_t i = 0; i < n; ++i) ::new (&Elements()[i]) SlotType();
    }
    ~Rep() override {
      for (int32_t i = 0; i < elementCount; ++i) Elements()[i].~SlotType();
    }
    void TraceRefs() override {
      using S = array_detail::Slot<E>;
      SlotType* e = Elements();
      for (int32_t i = 0; i < elementCount; ++i) {
        // Marking an element reads its header, somewhere in the heap: asking
        // for the header a few elements on now overlaps those waits.
        if constexpr (S::IsObject) {
          if (i + TraceAhead < elementCount) __builtin_prefetch(S::Target(e[i + TraceAhead]));
        }
        S::Trace(e[i]);
      }
    }
    static constexpr int32_t TraceAhead = 8;
    SlotType* Elements() {
      return reinterpret_cast<SlotType*>(reinterpret_cast<char*>(this) + ElementsOffset());
    }
    static constexpr size_t ElementsOffset() {
      return (sizeof(Rep) + alignof(SlotType) - 1) / alignof(SlotType) * alignof(SlotType);
    }
    constexpr explicit Rep(PermanentTag tag) : gc_object(tag), elementCount(0) {}
  };

  static Rep emptyArrayRep;

  Array() : rep_(&emptyArrayRep) {}
  explicit Array(Rep* rep) : rep_(rep) { TW_ASSERT(rep != nullptr); }

  static Array NewArray(int32_t n) {
    if (n <= 0) return Array();
    // A length whose storage does not fit a 32-bit byte count would wrap into
    // a short block that the elements then overrun: it is out of memory.
    constexpr size_t MaxBytes = static_cast<size_t>(INT32_MAX) - 7;
    if (static_cast<size_t>(n) > (MaxBytes - Rep::ElementsOffset()) / sizeof(SlotType))
      ReportFatal("Out of memory");
    size_t bytes = Rep::ElementsOffset() + sizeof(SlotType) * static_cast<size_t>(n);
    void* storage = GcAllocate(static_cast<int32_t>(bytes));
    return Array(::new (storage) Rep(n));
  }

  int32_t ElementCount() const { return rep_->elementCount; }
  int32_t Length() const { return rep_->elementCount; }
  // i must lie in 0 .. Length() - 1 (asserted in checked builds).
  SlotType& operator[](int32_t i) const {
    TW_ASSERT(i >= 0 && i < rep_->elementCount);
    return rep_->Elements()[i];
  }
  SlotType* begin() const { return rep_->Elements(); }
  SlotType* end() const { return rep_->Elements() + rep_->elementCount; }
  Rep* GetRep() const { return rep_; }
  bool IsEmptyRecord() const { return rep_ == &emptyArrayRep; }

  // A new array of n elements: the first min(n, old) copied, the rest initial.
  Array Resized(int32_t n) const {
    if (n <= 0) return Array();
    Array result = NewArray(n);
    int32_t keep = n < ElementCount() ? n : ElementCount();
    for (int32_t i = 0; i < keep; ++i) result[i] = (*this)[i];
    return result;
  }

 private:
  Rep* rep_;
};

template <class E>
typename Array<E>::Rep Array<E>::emptyArrayRep{gc_object::PermanentTag{}};

// An array-valued field: assignment marks the Rep at once, then stores.
template <class E>
class ArrayRef {
 public:
  ArrayRef() {}
  ArrayRef(const Array<E>& a) : value_(a) {}  // construction: no barrier
  ArrayRef(const ArrayRef& other) : value_(other.value_) {}
  ArrayRef& operator=(const Array<E>& a) {
    GcMarkNow(a.GetRep());
    value_ = a;
    return *this;
  }
  ArrayRef& operator=(const ArrayRef& other) { return *this = other.value_; }
  operator Array<E>() const { return value_; }
  const Array<E>& get() const { return value_; }
  typename Array<E>::SlotType& operator[](int32_t i) const { return value_[i]; }
  int32_t Length() const { return value_.Length(); }
  int32_t ElementCount() const { return value_.ElementCount(); }
  void Trace() const { GcTrace(value_.GetRep()); }
  void Mark() const { GcMarkNow(value_.GetRep()); }

 private:
  Array<E> value_;
};

// A global array: an ArrayRef that is also a collector root. A copy is a
// root of its own (a record of roots can be copied whole), made through the
// barrier like any store.
template <class E>
class GlobalArray : public GcRoot {
 public:
  GlobalArray() = default;
  GlobalArray(const GlobalArray& other) : GcRoot() { *this = other.value_; }
  GlobalArray& operator=(const GlobalArray& other) { return *this = other.value_; }
  GlobalArray& operator=(const Array<E>& a) {
    GcMarkNow(a.GetRep());
    value_ = a;
    return *this;
  }
  operator Array<E>() const { return value_; }
  const Array<E>& get() const { return value_; }
  typename Array<E>::SlotType& operator[](int32_t i) const { return value_[i]; }
  int32_t Length() const { return value_.Length(); }
  void EnqueueRoot() override { GcEnqueue(value_.GetRep()); }

 private:
  Array<E> value_;
};

template <class E>
void array_detail::Slot<Array<E>>::Trace(const ArrayRef<E>& r) {
  r.Mark();
}
