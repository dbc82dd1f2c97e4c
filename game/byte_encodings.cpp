// LEB128 and zigzag numbers, base64 lines and the FNV-1a check.
#include "game/byte_encodings.h"

namespace {

const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

}  // namespace

// ---- [SECTION] Numbers

void PutLeb128(std::string& out, uint64_t value) {
  // Seven bits go out per pass, with the top bit marking that more follow: 300 becomes 0xAC 0x02.
  // The last byte is written after the loop, so 0 still takes one byte.
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

uint64_t ZigZag(int32_t value) {
  uint32_t u = static_cast<uint32_t>(value);
  // The shift is done unsigned because the sign bit falls off: -3 is 0xFFFFFFFD, shifted
  // 0xFFFFFFFA, inverted 5.
  return (u << 1) ^ (value < 0 ? 0xFFFFFFFFu : 0u);
}

int32_t FromZigZag(uint64_t value) {
  uint32_t half = static_cast<uint32_t>(value >> 1);
  return static_cast<int32_t>((value & 1) ? ~half : half);
}

uint64_t ByteReader::Number(uint64_t most) {
  uint64_t value = 0;
  // A reader that has already failed skips the loop and returns 0 without moving at.
  for (int shift = 0; shift < 64 && !failed; shift += 7) {
    if (at >= bytes.size()) break;
    unsigned char b = static_cast<unsigned char>(bytes[at++]);
    // The tenth byte has room for one bit: more would wrap past 64 bits
    // into a small value.
    if (shift == 63 && b > 1) break;
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if ((b & 0x80) == 0) {
      if (value > most) break;
      return value;
    }
  }
  failed = true;
  return 0;
}

// ---- [SECTION] Text

std::string Base64Lines(const std::string& bytes, size_t lineLength) {
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<uint32_t>(static_cast<unsigned char>(bytes[i])) << 16;
    size_t have = bytes.size() - i;
    if (have > 1) n |= static_cast<uint32_t>(static_cast<unsigned char>(bytes[i + 1])) << 8;
    if (have > 2) n |= static_cast<unsigned char>(bytes[i + 2]);
    for (size_t k = 0; k < 4; ++k) {
      // A group of n bytes gives n + 1 digits, then padding: the single byte 0x4D becomes "TQ==".
      out += k <= have ? Base64Digits[(n >> (18 - 6 * k)) & 63] : '=';
      if (++line == lineLength) {
        out += '\n';
        line = 0;
      }
    }
  }
  if (line > 0) out += '\n';
  return out;
}

bool FromBase64Lines(const std::string& text, size_t from, std::string* bytes) {
  uint32_t n = 0;
  int digits = 0, padding = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') continue;
    if (c == '=') {
      // Padding can only stand in a group's third or fourth place.
      if (digits < 2) return false;
      ++padding;
    } else {
      int v = Base64Value(c);
      if (v < 0 || padding > 0) return false;
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    if (++digits < 4) continue;
    // Moves the digits up to where a full group has them: "TQ==" gives 0x4D0, shifted by 12 to
    // 0x4D0000.
    if (padding > 0) n <<= 6 * padding;
    bytes->push_back(static_cast<char>(n >> 16));
    if (padding < 2) bytes->push_back(static_cast<char>((n >> 8) & 255));
    if (padding < 1) bytes->push_back(static_cast<char>(n & 255));
    // Only line ends may follow a padded group, so padding needs no reset.
    if (padding > 0 && text.find_first_not_of('\n', i + 1) != std::string::npos) return false;
    n = 0;
    digits = 0;
  }
  // On false, the groups decoded so far stay appended to bytes.
  return digits == 0;
}

// ---- [SECTION] Check

uint32_t Fnv1a(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  // The unsigned char keeps bytes from 0x80 up from being sign-extended into the hash; the product
  // wraps at 32 bits.
  for (unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}
