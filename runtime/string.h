// String: the immutable, reference-counted UTF-16 text type of the program.
//
// A String is one pointer to a StringRep and is never null. Copies share the
// record and raise its count; the last release frees it. The bytes a record
// takes are counted in gcBytesSinceCycle when it is made and taken back when
// it is freed, so text-heavy work drives the collector too. The units of an
// existing record never change: every operation returns one of its inputs
// (shared) or a new record. Units are never validated.
#pragma once

#include <cstdint>
#include <string>

template <class E>
class Array;

struct StringRep {
  int32_t refCount;
  int32_t unitCount;
  uint16_t units[1];  // unitCount units follow; no terminator

  static constexpr int32_t HeaderBytes = 8;
  static int32_t BytesFor(int32_t n) { return HeaderBytes + 2 * n; }
};

// The one static empty record. Its refCount means nothing; it is never freed.
extern StringRep emptyStringRep;

class String {
 public:
  String() : rep_(&emptyStringRep) {}
  String(const String& s) : rep_(s.rep_) { Retain(rep_); }
  String(String&& s) noexcept : rep_(s.rep_) { s.rep_ = &emptyStringRep; }
  // Literal convenience: a 7-bit text, one unit per byte (FromText).
  String(const char* text);
  ~String() { Release(rep_); }
  String& operator=(const String& s);
  String& operator=(String&& s) noexcept;

  // ---- [SECTION] Construction
  static String FromUnits(const uint16_t* units, int32_t n);
  static String FromText(const char* text);
  static String FromInt(int32_t value);
  static String FromUnit(int32_t code);
  // A new record of n units that the caller fills (MutableUnits) before use.
  static String WithLength(int32_t n);
  // Convenience for native code: UTF-8 bytes decoded (DecodeText rules).
  static String FromUtf8(const std::string& bytes);

  // ---- [SECTION] Queries
  int32_t UnitCount() const { return rep_->unitCount; }
  int32_t UnitAt(int32_t i) const { return rep_->units[i]; }
  const uint16_t* Units() const { return rep_->units; }
  uint16_t* MutableUnits() { return rep_->units; }  // only after WithLength
  bool IsEmpty() const { return rep_->unitCount == 0; }
  StringRep* Rep() const { return rep_; }

  static String Concat(const String& a, const String& b);
  static bool SameText(const String& a, const String& b);
  bool HasPrefix(const String& p) const;
  int32_t IndexOf(const String& sub, int32_t start = 0) const;
  int32_t LastIndexOf(const String& sub) const;
  String SubRange(int32_t from, int32_t to) const;
  String SubRange(int32_t from) const { return SubRange(from, UnitCount()); }
  String StripBlanks() const;
  Array<String> SplitOn(const String& separator) const;
  String ReplaceEvery(const String& find, const String& with) const;
  String Lowered() const;
  int32_t ParseInt() const;
  // Each unit narrowed to its low byte, NUL-terminated.
  std::string ToNarrow() const;
  // The UTF-8 encoding, unit by unit (surrogates encoded as 3-byte forms).
  std::string ToUtf8() const;
  Array<int32_t> ToUnitArray() const;

  friend String operator+(const String& a, const String& b) { return Concat(a, b); }
  friend bool operator==(const String& a, const String& b) { return SameText(a, b); }
  friend bool operator!=(const String& a, const String& b) { return !SameText(a, b); }

 private:
  explicit String(StringRep* rep) : rep_(rep) {}  // adopts one reference
  static StringRep* NewRep(int32_t n);
  // The count of emptyStringRep is raised by every copy and never lowered;
  // counting in unsigned arithmetic lets it wrap harmlessly instead of
  // overflowing a signed integer after 2^31 copies.
  static void Retain(StringRep* rep) {
    rep->refCount = static_cast<int32_t>(static_cast<uint32_t>(rep->refCount) + 1u);
  }
  static void Release(StringRep* rep) {
    if (rep != &emptyStringRep && --rep->refCount == 0) Free(rep);
  }
  static void Free(StringRep* rep);

  StringRep* rep_;
};
