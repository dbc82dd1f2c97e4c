// Support for the sound reader tests: the decoded-result holder, a reader run
// on a file, and an Ogg file made with oggenc. RIFF/WAVE files and temporary
// folders come from the shared test support (tests/support).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/riff.h"
#include "tests/support/temp_folder.h"

using twtest::Bytes;
using twtest::Chunk;
using twtest::ChunkDeclaring;
using twtest::FmtChunk;
using twtest::PcmWav;
using twtest::Riff;
using twtest::TempFolder;
using twtest::ToneWav;

// What a sound reader returned, freed with the reader's allocator.
struct Decoded {
  void* data = nullptr;
  int32_t length = -1, channels = -1, format = -1, hertz = -1;
  ~Decoded() { std::free(data); }
};

// Opens the file and runs one of the readers (ReadWavSound, ReadOggSound) on it.
template <class Reader>
void DecodeWith(Reader reader, const std::string& path, Decoded* out) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  ASSERT_NE(file, nullptr);
  out->data = reader(file, &out->length, &out->channels, &out->format, &out->hertz);
  std::fclose(file);
}

// Encodes a 16-bit mono WAV with oggenc; returns the .ogg path ("" on failure).
std::string MakeOgg(const TempFolder& dir, const std::string& name, const std::vector<uint8_t>& wav);
