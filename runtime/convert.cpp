/*
 * Turns decimal text into integers and moves text between 16-bit units and bytes, along two
 * separate routes. File contents go through DecodeText, which picks a decoder from the leading
 * bytes and falls back to one unit per byte, so it yields a String for every input. Paths go
 * through a stricter decoder that keeps each undecodable byte as an escape unit, which
 * EncodePathBytes turns back into that byte. Encoders append to the caller's string without
 * clearing it, and no state is kept between calls.
 */
#include "runtime/convert.h"

#include <cctype>
#include <climits>
#include <vector>

int32_t ParseIntUnits(const uint16_t* units, int32_t n) {
  // The platform's conversion reads at most 63 bytes, each unit's low byte.
  unsigned char text[64];
  // Leaves room for the terminator in the 64-byte buffer. The zero is neither a blank, a sign nor
  // a digit, so it stops both scans below without a bounds test.
  int32_t length = n < 63 ? n : 63;
  for (int32_t i = 0; i < length; ++i) text[i] = static_cast<unsigned char>(units[i]);
  text[length] = 0;
  int32_t i = 0;
  while (std::isspace(text[i])) ++i;
  bool negative = false;
  // Only one sign is consumed and the digits must follow it directly: "-12" gives -12, while "-
  // 12" and "--12" give 0.
  if (text[i] == '+' || text[i] == '-') negative = text[i++] == '-';
  // Saturate instead of wrapping: a number outside 32 bits reads as the
  // nearest representable value.
  int64_t value = 0;
  for (; text[i] >= '0' && text[i] <= '9'; ++i) {
    value = value * 10 + (text[i] - '0');
    // The cap is one above INT32_MAX so that "-2147483648" is still exact; the same digits without
    // the sign are cut to INT32_MAX below. Capping at each digit also keeps the 64-bit product
    // from overflowing on a long run of digits.
    if (value > int64_t{INT32_MAX} + 1) value = int64_t{INT32_MAX} + 1;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void AppendUtf8(const uint16_t* units, int32_t n, std::string& out) {
  out.reserve(out.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint16_t u = units[i];
    if (u < 0x80) {
      out.push_back(static_cast<char>(u));
    } else if (u < 0x800) {
      out.push_back(static_cast<char>(0xC0 + (u >> 6)));
      out.push_back(static_cast<char>(0x80 + (u & 0x3F)));
    } else {
      // Three bytes carry 4, 6 and 6 bits, enough for any 16-bit unit: 0x20AC becomes E2 82 AC.
      out.push_back(static_cast<char>(0xE0 + (u >> 12)));
      out.push_back(static_cast<char>(0x80 + ((u >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 + (u & 0x3F)));
    }
  }
}

void AppendOneByte(const uint16_t* units, int32_t n, std::string& out) {
  out.reserve(out.size() + static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) out.push_back(static_cast<char>(units[i] & 0xFF));
}

namespace {
String DecodeUtf16(const uint8_t* bytes, int32_t n, bool bigEndian) {
  // The two mark bytes are not counted, and an odd last byte is dropped: 7 bytes give 2 units.
  int32_t count = (n - 2) / 2;
  if (count <= 0) return String();
  String result = String::WithLength(count);
  uint16_t* out = result.MutableUnits();
  for (int32_t i = 0; i < count; ++i) {
    uint8_t first = bytes[2 + 2 * i], second = bytes[3 + 2 * i];
    out[i] = bigEndian ? static_cast<uint16_t>(first << 8 | second) : static_cast<uint16_t>(second << 8 | first);
  }
  return result;
}

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Decodes the accepted UTF-8 forms into out; false on any other byte pattern.
bool DecodeUtf8(const uint8_t* p, int32_t n, std::vector<uint16_t>& out) {
  int32_t i = 0;
  while (i < n) {
    uint8_t b0 = p[i];
    if (b0 < 0x80) {
      out.push_back(b0);
      i += 1;
    } else if ((b0 & 0xE0) == 0xC0) {
      // The length test comes first, so a sequence cut off by the end of the input fails without
      // reading past it.
      if (i + 1 >= n || !IsContinuation(p[i + 1])) return false;
      out.push_back(static_cast<uint16_t>(((b0 & 0x1F) << 6) + (p[i + 1] & 0x3F)));
      i += 2;
    } else if ((b0 & 0xF0) == 0xE0) {
      if (i + 2 >= n || !IsContinuation(p[i + 1]) || !IsContinuation(p[i + 2])) return false;
      out.push_back(static_cast<uint16_t>(((b0 & 0x0F) << 12) + ((p[i + 1] & 0x3F) << 6) + (p[i + 2] & 0x3F)));
      i += 3;
    } else {
      return false;
    }
  }
  return true;
}
}  // namespace

String DecodeText(const uint8_t* bytes, int32_t n) {
  if (n >= 2 && bytes[0] == 0xFE && bytes[1] == 0xFF) return DecodeUtf16(bytes, n, true);
  if (n >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return DecodeUtf16(bytes, n, false);
  if (n >= 3 && bytes[0] == 239 && bytes[1] == 187 && bytes[2] == 191) {
    bytes += 3;
    n -= 3;
  }
  std::vector<uint16_t> units;
  units.reserve(static_cast<size_t>(n));
  if (DecodeUtf8(bytes, n, units)) return String::FromUnits(units.data(), static_cast<int32_t>(units.size()));
  // Replaces whatever DecodeUtf8 had appended before it failed. A UTF-8 mark skipped above stays
  // skipped here.
  units.assign(bytes, bytes + n);  // not UTF-8: one unit per byte
  return String::FromUnits(units.data(), n);
}

String DecodeFileText(std::FILE* file) {
  std::vector<uint8_t> bytes;
  uint8_t block[4096];
  for (;;) {
    size_t got = std::fread(block, 1, sizeof block, file);
    bytes.insert(bytes.end(), block, block + got);
    // A short read means end of file or a read error; either way the bytes gathered so far are
    // decoded.
    if (got < sizeof block) break;
    // Stopping here leaves room for one more full block, so the size always fits the int32_t cast
    // below.
    if (bytes.size() > static_cast<size_t>(INT32_MAX) - sizeof block) break;  // 32-bit lengths
  }
  return DecodeText(bytes.data(), static_cast<int32_t>(bytes.size()));
}

// ---- Paths

namespace {

constexpr uint16_t kEscapeBase = 0xDC00;  // + a byte 0x80..0xFF that is not UTF-8

bool IsHighSurrogate(uint32_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLowSurrogate(uint32_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// The length of the strict UTF-8 sequence at p[0..n), or 0 when it is not
// one: no overlong forms, no encoded surrogates, nothing above U+10FFFF.
int32_t StrictSequence(const uint8_t* p, int32_t n, uint32_t* code) {
  uint8_t b0 = p[0];
  if (b0 < 0x80) return *code = b0, 1;
  int32_t length = b0 >= 0xC2 && b0 <= 0xDF ? 2 : b0 >= 0xE0 && b0 <= 0xEF ? 3
                   : b0 >= 0xF0 && b0 <= 0xF4 ? 4 : 0;
  if (length == 0 || length > n) return 0;
  // Keeps the payload bits of the lead byte: masks 0x1F, 0x0F and 0x07 for lengths 2, 3 and 4.
  uint32_t value = b0 & (0x7F >> length);
  for (int32_t i = 1; i < length; ++i) {
    if (!IsContinuation(p[i])) return 0;
    value = value << 6 | (p[i] & 0x3F);
  }
  static const uint32_t kSmallest[5] = {0, 0, 0x80, 0x800, 0x10000};
  // Catches overlong forms the lead byte lets through: E0 80 80 has value 0, below the 0x800 that
  // three bytes require.
  if (value < kSmallest[length] || value > 0x10FFFF) return 0;
  // Accepting an encoded surrogate would break the round trip: ED B2 80 would decode to the unit
  // 0xDC80, which encodes as the single byte 80.
  if (IsHighSurrogate(value) || IsLowSurrogate(value)) return 0;
  *code = value;
  return length;
}

void AppendCodePoint(uint32_t code, std::vector<uint16_t>& out) {
  if (code < 0x10000) {
    out.push_back(static_cast<uint16_t>(code));
    return;
  }
  // For example 0x1F600 leaves 0xF600, giving the pair D83D DE00.
  code -= 0x10000;
  out.push_back(static_cast<uint16_t>(0xD800 + (code >> 10)));
  out.push_back(static_cast<uint16_t>(0xDC00 + (code & 0x3FF)));
}

void AppendFourBytes(uint32_t code, std::string& out) {
  out.push_back(static_cast<char>(0xF0 + (code >> 18)));
  out.push_back(static_cast<char>(0x80 + ((code >> 12) & 0x3F)));
  out.push_back(static_cast<char>(0x80 + ((code >> 6) & 0x3F)));
  out.push_back(static_cast<char>(0x80 + (code & 0x3F)));
}

}  // namespace

String DecodePathBytes(const std::string& bytes) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(bytes.data());
  int32_t n = static_cast<int32_t>(bytes.size());
  std::vector<uint16_t> units;
  units.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n;) {
    uint32_t code = 0;
    int32_t length = StrictSequence(p + i, n - i, &code);
    if (length == 0) {
      // A byte below 0x80 always decodes as itself, so p[i] is at least 0x80 here and the unit
      // falls in 0xDC80..0xDCFF. Only one byte is consumed, so decoding can pick up again at the
      // very next one.
      units.push_back(static_cast<uint16_t>(kEscapeBase + p[i]));
      i += 1;
    } else {
      AppendCodePoint(code, units);
      i += length;
    }
  }
  return String::FromUnits(units.data(), static_cast<int32_t>(units.size()));
}

std::string EncodePathBytes(const String& path) {
  const uint16_t* units = path.Units();
  int32_t n = path.UnitCount();
  std::string out;
  out.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    uint32_t u = units[i];
    // Pairs must be tested before escapes, since a pair's low half may itself lie in
    // 0xDC80..0xDCFF. Decoding produces a high surrogate only with its low half, so an escape unit
    // in a decoded path is never taken for part of a pair.
    if (IsHighSurrogate(u) && i + 1 < n && IsLowSurrogate(units[i + 1])) {
      AppendFourBytes(0x10000 + ((u - 0xD800) << 10) + (units[i + 1] - 0xDC00u), out);
      ++i;
    } else if (u >= kEscapeBase + 0x80u && u <= kEscapeBase + 0xFFu) {
      out.push_back(static_cast<char>(u - kEscapeBase));
    } else {
      AppendUtf8(&units[i], 1, out);
    }
  }
  return out;
}
