#include "host/image_check.h"

namespace {

constexpr uint8_t MarkerStartOfImage = 0xD8;
constexpr uint8_t MarkerEndOfImage = 0xD9;
constexpr uint8_t MarkerHuffmanTable = 0xC4;
constexpr int32_t MaxHuffmanCodes = 256;

// Markers that stand alone, without a length: a stuffed 0x00 in the
// entropy-coded data, TEM and the eight restart markers.
bool StandsAlone(uint8_t marker) {
  return marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

// The tables of one DHT segment: each is a class/index byte, 16 counts and
// then the symbols. A table starts anywhere inside the declared payload, but
// its counts are read on past the payload's end (the decoder reads first and
// checks the length after), and past the end of the file as zeros.
bool HuffmanSegmentFits(const uint8_t* p, size_t declared, size_t available) {
  size_t at = 0;
  while (at < declared) {
    int32_t codes = 0;
    for (size_t i = 1; i <= 16 && at + i < available; ++i) codes += p[at + i];
    if (codes > MaxHuffmanCodes) return false;
    at += 17 + static_cast<size_t>(codes);
  }
  return true;
}

}  // namespace

bool JpegHuffmanTablesFit(const uint8_t* p, size_t size) {
  size_t i = 0;
  while (i < size && p[i] == 0xFF) ++i;
  if (i == 0 || i >= size || p[i] != MarkerStartOfImage) return true;
  ++i;
  // Everything outside a segment is skipped byte by byte up to the next
  // 0xFF, as the decoder does after entropy-coded data.
  while (i + 1 < size) {
    if (p[i] != 0xFF || p[i + 1] == 0xFF) {
      ++i;
      continue;
    }
    uint8_t marker = p[i + 1];
    i += 2;
    if (StandsAlone(marker)) continue;
    if (marker == MarkerEndOfImage || i + 2 > size) break;
    size_t length = static_cast<size_t>(p[i]) << 8 | p[i + 1];
    if (length < 2) break;  // the decoder stops here too
    if (marker == MarkerHuffmanTable && !HuffmanSegmentFits(p + i + 2, length - 2, size - i - 2))
      return false;
    i += length;
  }
  return true;
}
