// The RIFF/WAVE reader. Every read must deliver all its bytes; a short read
// anywhere means a truncated or foreign file and the reader returns null.
#include "host/wav_reader.h"

#include <cstdlib>
#include <cstring>

namespace {

bool ReadExact(std::FILE* file, void* into, size_t n) {
  return std::fread(into, 1, n, file) == n;
}

bool ReadTag(std::FILE* file, char tag[4]) { return ReadExact(file, tag, 4); }

bool ReadU16(std::FILE* file, uint32_t* value) {
  uint8_t b[2];
  if (!ReadExact(file, b, 2)) return false;
  *value = b[0] | (uint32_t(b[1]) << 8);
  return true;
}

bool ReadU32(std::FILE* file, uint32_t* value) {
  uint8_t b[4];
  if (!ReadExact(file, b, 4)) return false;
  *value = b[0] | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
  return true;
}

bool ExpectTag(std::FILE* file, const char* want) {
  char tag[4];
  return ReadTag(file, tag) && std::memcmp(tag, want, 4) == 0;
}

// Reads and discards n bytes.
bool Skip(std::FILE* file, uint32_t n) {
  char scratch[4096];
  while (n > 0) {
    size_t step = n < sizeof scratch ? n : sizeof scratch;
    if (!ReadExact(file, scratch, step)) return false;
    n -= static_cast<uint32_t>(step);
  }
  return true;
}

// Bytes between the file position and its end, or -1 when the file cannot
// tell (a pipe).
long long RemainingBytes(std::FILE* file) {
  long here = std::ftell(file);
  if (here < 0 || std::fseek(file, 0, SEEK_END) != 0) return -1;
  long end = std::ftell(file);
  if (std::fseek(file, here, SEEK_SET) != 0 || end < here) return -1;
  return static_cast<long long>(end) - here;
}

// Reads a data chunk of the declared size from a file that cannot tell its
// length: the buffer grows with what actually arrives, so a lying size costs
// at most twice the bytes present.
void* ReadGrowing(std::FILE* file, uint32_t size) {
  size_t room = size < 65536 ? size : 65536, have = 0;
  uint8_t* data = static_cast<uint8_t*>(std::malloc(room ? room : 1));
  while (data && have < size) {
    if (have == room) {
      room = (size - room < room) ? size : room * 2;
      uint8_t* grown = static_cast<uint8_t*>(std::realloc(data, room));
      if (!grown) break;
      data = grown;
    }
    if (!ReadExact(file, data + have, room - have)) break;
    have = room;
  }
  if (data && have == size) return data;
  std::free(data);
  return nullptr;
}

// The data chunk's bytes, or null when the file holds fewer than `size`
// (a truncated chunk) or memory runs out.
void* ReadDataChunk(std::FILE* file, uint32_t size) {
  // The device hands OpenAL a byte count of type int; larger is no sound.
  if (size > 0x7fffffffu) return nullptr;
  long long remaining = RemainingBytes(file);
  if (remaining < 0) return ReadGrowing(file, size);
  if (static_cast<unsigned long long>(remaining) < size) return nullptr;
  void* data = std::malloc(size ? size : 1);
  if (data && !ReadExact(file, data, size)) {
    std::free(data);
    return nullptr;
  }
  return data;
}

struct WavFormat {
  uint32_t channels = 0, hertz = 0, bits = 0;
};

// The header up to and including the "fmt " chunk.
bool ReadFormat(std::FILE* file, WavFormat* fmt) {
  uint32_t riffSize, chunkSize, audioFormat, byteRate, blockAlign;
  if (!ExpectTag(file, "RIFF") || !ReadU32(file, &riffSize) || !ExpectTag(file, "WAVE") ||
      !ExpectTag(file, "fmt ") || !ReadU32(file, &chunkSize) || !ReadU16(file, &audioFormat) ||
      audioFormat != 1)
    return false;
  if (!ReadU16(file, &fmt->channels) || !ReadU32(file, &fmt->hertz) ||
      !ReadU32(file, &byteRate) || !ReadU16(file, &blockAlign) || !ReadU16(file, &fmt->bits))
    return false;
  return chunkSize <= 16 || Skip(file, chunkSize - 16);
}

// Reads chunks up to "data" and returns its bytes; null at the end of the
// file or on a truncated chunk.
void* FindData(std::FILE* file, uint32_t* size) {
  for (;;) {
    char tag[4];
    if (!ReadTag(file, tag) || !ReadU32(file, size)) return nullptr;
    if (std::memcmp(tag, "data", 4) == 0) return ReadDataChunk(file, *size);
    if (!Skip(file, *size)) return nullptr;
  }
}

}  // namespace

void* ReadWavSound(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                   int32_t* hertz) {
  WavFormat fmt;
  if (!ReadFormat(file, &fmt)) return nullptr;
  uint32_t bytesPerSample = fmt.bits >> 3;
  // A frame size of 0 has no length, and a rate of 0 or one that does not fit
  // the signed output is no rate: refuse them before reading any data.
  if (fmt.channels == 0 || bytesPerSample == 0) return nullptr;
  if (fmt.hertz == 0 || fmt.hertz > 0x7fffffffu) return nullptr;
  uint32_t size = 0;
  void* data = FindData(file, &size);
  if (!data) return nullptr;
  *length = static_cast<int32_t>(size / (fmt.channels * bytesPerSample));
  *channels = static_cast<int32_t>(fmt.channels);
  *format = static_cast<int32_t>(bytesPerSample);
  *hertz = static_cast<int32_t>(fmt.hertz);
  return data;
}
