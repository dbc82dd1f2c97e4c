// The byte encodings of the replay file, apart from what the file holds:
// unsigned LEB128 numbers (and zigzag for signed ones, so small negative
// numbers stay short), base64 text lines and the 32-bit FNV-1a check.
//
// Readers never read past their input and report a fault instead of
// guessing: a number that does not end, exceeds its bound or would wrap
// past 64 bits, and base64 that is not whole groups of its digits.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// ---- [SECTION] Numbers

// Appends value as unsigned LEB128: 7 bits a byte, low bits first.
void PutLeb128(std::string& out, uint64_t value);
// Signed to unsigned: 0, -1, 1, -2, ... become 0, 1, 2, 3, ...
uint64_t ZigZag(int32_t value);
int32_t FromZigZag(uint64_t value);

// Reads LEB128 numbers from bytes it does not own, from `at` on. After any
// fault, failed stays true and every later number reads as 0.
struct ByteReader {
  const std::string& bytes;
  size_t at = 0;
  bool failed = false;

  bool AtEnd() const { return at >= bytes.size(); }
  // The next number; a fault when it is cut short or above most.
  uint64_t Number(uint64_t most);
};

// ---- [SECTION] Text

// The bytes in base64, lineLength characters a line, each line ended by '\n'.
std::string Base64Lines(const std::string& bytes, size_t lineLength);
// The bytes of base64 lines from text[from] to its end; false for anything
// else (other characters, a group cut short, padding inside, digits after
// the padding).
bool FromBase64Lines(const std::string& text, size_t from, std::string* bytes);

// ---- [SECTION] Check

// The 32-bit FNV-1a hash of the bytes.
uint32_t Fnv1a(const std::string& bytes);
