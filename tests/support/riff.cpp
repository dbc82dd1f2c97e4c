/*
 * Builds RIFF/WAVE bytes from the inside out and reads them back. Chunk bodies are gathered in a
 * Bytes, wrapped with tag and size by Chunk or ChunkDeclaring, and joined by Riff, which adds the
 * outer header. PcmWav and ToneWav run that whole path, while ReadWav walks a finished file chunk
 * by chunk and stops at the first data chunk that follows a format.
 */
#include "tests/support/riff.h"

#include <cmath>
#include <cstring>

namespace twtest {

Bytes& Bytes::Tag(const char* fourChars) { return Append(fourChars, 4); }

Bytes& Bytes::U16(uint32_t value) {
  data.push_back(value & 0xff);
  data.push_back((value >> 8) & 0xff);
  return *this;
}

Bytes& Bytes::U32(uint32_t value) {
  // Low half first: 0x01020304 is stored as 04 03 02 01.
  U16(value & 0xffff);
  return U16(value >> 16);
}

Bytes& Bytes::Fill(size_t n, uint8_t value) {
  data.insert(data.end(), n, value);
  return *this;
}

Bytes& Bytes::Append(const Bytes& more) { return Append(more.data.data(), more.data.size()); }

Bytes& Bytes::Append(const void* bytes, size_t n) {
  const uint8_t* p = static_cast<const uint8_t*>(bytes);
  data.insert(data.end(), p, p + n);
  return *this;
}

Bytes FmtChunk(uint32_t audioFormat, uint32_t channels, uint32_t hertz, uint32_t bits,
               uint32_t extra) {
  // Bytes per frame: 2 channels of 16 bits give 4, and 44100 Hz then gives a byte rate of 176400.
  uint32_t blockAlign = channels * (bits / 8);
  Bytes body;
  body.U16(audioFormat).U16(channels).U32(hertz).U32(hertz * blockAlign).U16(blockAlign).U16(bits);
  body.Fill(extra, 0xEE);
  return Chunk("fmt ", body);
}

Bytes Chunk(const char* tag, const Bytes& payload) {
  return ChunkDeclaring(tag, static_cast<uint32_t>(payload.data.size()), payload);
}

Bytes ChunkDeclaring(const char* tag, uint32_t declared, const Bytes& payload) {
  Bytes chunk;
  chunk.Tag(tag).U32(declared).Append(payload);
  return chunk;
}

std::vector<uint8_t> Riff(const std::vector<Bytes>& chunks) {
  Bytes body;
  body.Tag("WAVE");
  for (const Bytes& c : chunks) body.Append(c);
  Bytes file;
  // The size counts "WAVE" and the chunks, but not the 8 bytes of tag and size before them.
  file.Tag("RIFF").U32(static_cast<uint32_t>(body.data.size())).Append(body);
  return file.data;
}

std::vector<uint8_t> PcmWav(uint32_t channels, uint32_t bits, uint32_t hertz, uint32_t dataBytes) {
  Bytes pcm;
  for (uint32_t i = 0; i < dataBytes; ++i) pcm.data.push_back(static_cast<uint8_t>(i * 7 + 1));
  return Riff({FmtChunk(1, channels, hertz, bits), Chunk("data", pcm)});
}

std::vector<uint8_t> ToneWav(double frequency, int32_t frames, uint32_t hertz, double amplitude) {
  Bytes pcm;
  const double step = 2 * M_PI * frequency / hertz;
  for (int32_t i = 0; i < frames; ++i) {
    int32_t v = static_cast<int32_t>(std::lround(32767 * amplitude * std::sin(step * i)));
    // The cast wraps a negative sample to two's complement, so -1 is stored as FF FF.
    pcm.U16(static_cast<uint32_t>(v) & 0xffff);
  }
  return Riff({FmtChunk(1, 1, hertz, 16), Chunk("data", pcm)});
}

namespace {

uint32_t Le16(const std::string& b, size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}

uint32_t Le32(const std::string& b, size_t at) { return Le16(b, at) | Le16(b, at + 2) << 16; }

}  // namespace

bool ReadWav(const std::string& bytes, WavContents* out) {
  *out = WavContents();
  if (bytes.size() < 12 || bytes.compare(0, 4, "RIFF") != 0 || bytes.compare(8, 4, "WAVE") != 0)
    return false;
  bool haveFormat = false;
  for (size_t at = 12; at + 8 <= bytes.size();) {
    std::string id = bytes.substr(at, 4);
    size_t size = Le32(bytes, at + 4);
    // The loop condition guarantees the 8 header bytes, so this cannot wrap below zero.
    size_t left = bytes.size() - at - 8;
    if (id == "fmt " && size >= 16 && left >= 16) {
      out->channels = static_cast<int>(Le16(bytes, at + 10));
      out->hertz = static_cast<int>(Le32(bytes, at + 12));
      out->bits = static_cast<int>(Le16(bytes, at + 22));
      haveFormat = true;
    } else if (id == "data" && haveFormat) {
      size_t length = size == 0 || size > left ? left : size;
      // Other depths still return true, with the format set and samples empty.
      if (out->bits == 16) {
        out->samples.resize(length / 2);
        std::memcpy(out->samples.data(), bytes.data() + at + 8, out->samples.size() * 2);
      }
      return true;
    }
    if (size > left) break;
    // Chunks start on even offsets, so an odd size skips a pad byte: size 5 advances by 14.
    at += 8 + size + (size & 1);
  }
  return false;
}

}  // namespace twtest
