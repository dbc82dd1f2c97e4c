/*
 * Builds reference-counted UTF-16 texts and derives new ones from them. Each heap record is made
 * by NewRep and given back by Free, which keep the collector's byte count in balance between them.
 * A deriving method fills its fresh record before anyone else can hold it, and where nothing would
 * change it usually returns the input itself, sharing the record. IndexOf finds the matches for
 * SplitOn and ReplaceEvery, and SubRange does the cutting for SplitOn and StripBlanks.
 */
#include "runtime/string.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwctype>

#include "runtime/array.h"
#include "runtime/convert.h"
#include "runtime/errors.h"
#include "runtime/gc.h"

StringRep emptyStringRep = {1, 0, {0}};

namespace {
bool UnitsEqual(const uint16_t* a, const uint16_t* b, int32_t n) {
  return n == 0 || std::memcmp(a, b, sizeof(uint16_t) * static_cast<size_t>(n)) == 0;
}
}  // namespace

// ---- [SECTION] Records

StringRep* String::NewRep(int32_t n) {
  // Keeps BytesFor within int32_t: the largest n let through is 1073741819.
  if (n > (INT32_MAX - StringRep::HeaderBytes) / 2) ReportFatal("Out of memory");
  size_t bytes = static_cast<size_t>(StringRep::BytesFor(n));
  // Very short texts need fewer bytes than the padded struct (8 for no units, 10 for one), so the
  // request is raised to sizeof(StringRep).
  auto* rep = static_cast<StringRep*>(std::malloc(bytes < sizeof(StringRep) ? sizeof(StringRep) : bytes));
  if (!rep) ReportFatal("Out of memory");
  rep->refCount = 1;
  rep->unitCount = n;
  gcBytesSinceCycle += StringRep::BytesFor(n);
  return rep;
}

void String::Free(StringRep* rep) {
  // Must come before the free, since it reads the record, and must use the same formula as NewRep
  // or the collector's count would drift.
  gcBytesSinceCycle -= StringRep::BytesFor(rep->unitCount);
  std::free(rep);
}

String::String(const char* text) : String(FromText(text)) {}

String& String::operator=(const String& s) {
  Retain(s.rep_);  // before the release: s may share our record
  Release(rep_);
  rep_ = s.rep_;
  return *this;
}

String& String::operator=(String&& s) noexcept {
  // Without this test a self-move would release the record and end up empty.
  if (this != &s) {
    Release(rep_);
    rep_ = s.rep_;
    s.rep_ = &emptyStringRep;
  }
  return *this;
}

// ---- [SECTION] Construction

String String::FromUnits(const uint16_t* units, int32_t n) {
  if (n <= 0) return String();
  StringRep* rep = NewRep(n);
  std::memcpy(rep->units, units, sizeof(uint16_t) * static_cast<size_t>(n));
  return String(rep);
}

String String::FromText(const char* text) {
  int32_t n = static_cast<int32_t>(std::strlen(text));
  if (n == 0) return String();
  StringRep* rep = NewRep(n);
  // Going through uint8_t stops a signed char from being sign-extended: byte 0xE9 becomes unit
  // 0x00E9, not 0xFFE9.
  for (int32_t i = 0; i < n; ++i) rep->units[i] = static_cast<uint8_t>(text[i]);
  return String(rep);
}

String String::FromInt(int32_t value) {
  // Written out here rather than by snprintf, whose float formatting would
  // otherwise be linked into the page for this one integer.
  char text[12];
  // Digits are written backwards from the end. Twelve chars just hold "-2147483648" and its
  // terminator.
  char* at = text + sizeof text;
  *--at = 0;
  // Negating in unsigned arithmetic also works for INT32_MIN, whose magnitude 2147483648 has no
  // int32_t form.
  uint32_t magnitude = value < 0 ? 0u - static_cast<uint32_t>(value) : static_cast<uint32_t>(value);
  do {
    *--at = static_cast<char>('0' + magnitude % 10);
    magnitude /= 10;
  } while (magnitude != 0);
  if (value < 0) *--at = '-';
  return FromText(at);
}

String String::FromUnit(int32_t code) {
  // Only the low 16 bits survive: 0x10041 becomes 0x0041.
  uint16_t unit = static_cast<uint16_t>(code);
  return FromUnits(&unit, 1);
}

// Even n = 0 allocates a record here instead of sharing emptyStringRep.
String String::WithLength(int32_t n) { return String(NewRep(n < 0 ? 0 : n)); }

String String::FromUtf8(const std::string& bytes) {
  return DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
}

// ---- [SECTION] Queries and derived strings

String String::Concat(const String& a, const String& b) {
  if (b.IsEmpty()) return a;
  if (a.IsEmpty()) return b;
  int32_t na = a.UnitCount(), nb = b.UnitCount();
  // The sum cannot overflow, as NewRep caps each operand at 1073741819 units; NewRep then rejects
  // a total that is too large.
  StringRep* rep = NewRep(na + nb);
  std::memcpy(rep->units, a.Units(), sizeof(uint16_t) * static_cast<size_t>(na));
  std::memcpy(rep->units + na, b.Units(), sizeof(uint16_t) * static_cast<size_t>(nb));
  return String(rep);
}

bool String::SameText(const String& a, const String& b) {
  if (a.rep_ == b.rep_) return true;
  return a.UnitCount() == b.UnitCount() && UnitsEqual(a.Units(), b.Units(), a.UnitCount());
}

bool String::HasPrefix(const String& p) const {
  return UnitCount() >= p.UnitCount() && UnitsEqual(Units(), p.Units(), p.UnitCount());
}

int32_t String::IndexOf(const String& sub, int32_t start) const {
  if (start < 0) start = 0;
  // A sub longer than this text makes last negative, so the loop never runs. An empty sub matches
  // at start, if start is not past the end.
  int32_t n = sub.UnitCount(), last = UnitCount() - n;
  for (int32_t i = start; i <= last; ++i)
    if (UnitsEqual(Units() + i, sub.Units(), n)) return i;
  return -1;
}

int32_t String::LastIndexOf(const String& sub) const {
  int32_t n = sub.UnitCount();
  for (int32_t i = UnitCount() - n; i >= 0; --i)
    if (UnitsEqual(Units() + i, sub.Units(), n)) return i;
  return -1;
}

// Negative positions count from the end, and others are clamped to the length: on "hello", (-3,
// -1) becomes (2, 4) and gives "ll". A range that ends before it starts is empty.
String String::SubRange(int32_t from, int32_t to) const {
  int32_t length = UnitCount();
  if (from < 0) {
    from += length;
    if (from < 0) from = 0;
  } else if (from > length) {
    from = length;
  }
  if (to < 0) {
    to += length;
  } else if (to > length) {
    to = length;
  }
  if (to < from) return String();
  if (from == 0 && to == length) return *this;
  return FromUnits(Units() + from, to - from);
}

// Blank means any unit up to 32, so control characters go too, while a no-break space (160) stays.
String String::StripBlanks() const {
  int32_t from = 0, to = UnitCount();
  while (from < to && Units()[from] <= 32) ++from;
  while (to > from && Units()[to - 1] <= 32) --to;
  return SubRange(from, to);
}

Array<String> String::SplitOn(const String& separator) const {
  int32_t sepLength = separator.UnitCount();
  // An empty separator gives one piece per unit, so an empty text gives no pieces; with any other
  // separator it gives one empty piece.
  if (sepLength == 0) {
    Array<String> pieces = Array<String>::NewArray(UnitCount());
    for (int32_t i = 0; i < UnitCount(); ++i) pieces[i] = FromUnit(Units()[i]);
    return pieces;
  }
  int32_t count = 1;
  for (int32_t i = IndexOf(separator); i != -1; i = IndexOf(separator, i + sepLength)) ++count;
  Array<String> pieces = Array<String>::NewArray(count);
  if (count == 1) {
    pieces[0] = *this;
    return pieces;
  }
  int32_t from = 0;
  // Repeats the steps of the counting pass, so each search here succeeds. "a,b," split on "," has
  // count 3: "a" and "b" are cut here, and the empty tail after the loop.
  for (int32_t k = 0; k < count - 1; ++k) {
    int32_t at = IndexOf(separator, from);
    pieces[k] = SubRange(from, at);
    from = at + sepLength;
  }
  pieces[count - 1] = SubRange(from, UnitCount());
  return pieces;
}

String String::ReplaceEvery(const String& find, const String& with) const {
  int32_t findLength = find.UnitCount();
  if (findLength == 0) return *this;  // no caller passes an empty find
  int32_t count = 0;
  for (int32_t i = IndexOf(find); i != -1; i = IndexOf(find, i + findLength)) ++count;
  if (count == 0) return *this;
  // Sized in 64 bits before allocating: "a--b" with "--" replaced by "+" gives 4 + 1 * (1 - 2) =
  // 3. The copy loop must find exactly the matches counted above, or it would not fill the record
  // exactly.
  int64_t total = UnitCount() + static_cast<int64_t>(count) * (with.UnitCount() - findLength);
  if (total > INT32_MAX / 2) ReportFatal("Out of memory");
  if (total == 0) return String();  // the empty result never allocates
  String result = WithLength(static_cast<int32_t>(total));
  uint16_t* out = result.MutableUnits();
  int32_t from = 0;
  for (int32_t at = IndexOf(find); at != -1; at = IndexOf(find, from)) {
    std::memcpy(out, Units() + from, sizeof(uint16_t) * static_cast<size_t>(at - from));
    out += at - from;
    std::memcpy(out, with.Units(), sizeof(uint16_t) * static_cast<size_t>(with.UnitCount()));
    out += with.UnitCount();
    from = at + findLength;
  }
  std::memcpy(out, Units() + from, sizeof(uint16_t) * static_cast<size_t>(UnitCount() - from));
  return result;
}

String String::Lowered() const {
  int32_t n = UnitCount();
  // Looks for the first unit that lowering would change, so a text already in lower case is shared
  // without allocating.
  int32_t i = 0;
  while (i < n && static_cast<uint16_t>(std::towlower(Units()[i])) == Units()[i]) ++i;
  if (i == n) return *this;
  String result = WithLength(n);
  uint16_t* out = result.MutableUnits();
  // Units are mapped one at a time, so the length stays the same and surrogate halves are never
  // combined.
  for (int32_t k = 0; k < n; ++k) out[k] = static_cast<uint16_t>(std::towlower(Units()[k]));
  return result;
}

int32_t String::ParseInt() const { return ParseIntUnits(Units(), UnitCount()); }

std::string String::ToNarrow() const {
  std::string out;
  AppendOneByte(Units(), UnitCount(), out);
  return out;
}

std::string String::ToUtf8() const {
  std::string out;
  AppendUtf8(Units(), UnitCount(), out);
  return out;
}

Array<int32_t> String::ToUnitArray() const {
  Array<int32_t> result = Array<int32_t>::NewArray(UnitCount());
  for (int32_t i = 0; i < UnitCount(); ++i) result[i] = Units()[i];
  return result;
}
