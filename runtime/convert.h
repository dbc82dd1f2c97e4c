// Conversions between values and text, and the text encodings.
//
// Encoders work unit by unit: a surrogate unit is encoded like any other, so a
// character outside the basic plane becomes two 3-byte UTF-8 sequences, which
// the decoder accepts back unit by unit. Text files are read with byte-order-
// mark detection and UTF-8 decoding, falling back to one unit per byte when
// the bytes are not the UTF-8 this program writes.
//
// File-system paths are the exception: they must come back to the very bytes
// they were made from, or the program cannot find its own folder. Path bytes
// are decoded as strict UTF-8 with characters outside the basic plane as
// surrogate pairs, and every byte that is not part of valid UTF-8 becomes one
// lone unit U+DC80..U+DCFF (the byte + 0xDC00); encoding reverses both.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/string.h"

// Decimal text to a signed 32-bit integer: leading blanks, one optional sign,
// digits up to the first non-digit; only the first 63 units are looked at.
// Values outside 32 bits saturate at INT32_MIN / INT32_MAX.
int32_t ParseIntUnits(const uint16_t* units, int32_t n);

// UTF-8 encoding of units, appended to out (no mark, no terminator). Text
// that begins with U+FEFF is written as it is, and its first three bytes then
// read back as a byte-order mark: the round trip drops that one leading
// U+FEFF. Kept so by design: files stay free of a mark of our own, and
// readers of other programs' files skip theirs.
void AppendUtf8(const uint16_t* units, int32_t n, std::string& out);
// One byte per unit (the low 8 bits), appended to out.
void AppendOneByte(const uint16_t* units, int32_t n, std::string& out);

// The bytes of a text file as a String: UTF-16 by mark, else UTF-8 (an
// optional mark skipped); invalid UTF-8 is read one unit per byte.
String DecodeText(const uint8_t* bytes, int32_t n);
// The whole remaining contents of an open file, decoded with DecodeText.
String DecodeFileText(std::FILE* file);

// The String of a path's bytes; DecodePathBytes(EncodePathBytes(p)) == p for
// every path p that came from DecodePathBytes, and EncodePathBytes of a
// decoded path gives back its bytes exactly.
String DecodePathBytes(const std::string& bytes);
// The bytes of a path: a surrogate pair as one 4-byte sequence, U+DC80..
// U+DCFF as the byte it stands for, any other unit as UTF-8 (a lone surrogate
// outside that range as its 3-byte form, which no decoded path holds).
std::string EncodePathBytes(const String& path);
