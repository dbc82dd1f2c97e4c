// The program's own RIFF/WAVE reader for integer PCM files.
//
// Usage:
//   FILE* f = fopen(name, "rb");
//   int32_t length, channels, format, hertz;
//   void* pcm = ReadWavSound(f, &length, &channels, &format, &hertz);
//   fclose(f);  // the caller owns the file; the reader never closes it
//   ... free(pcm);
//
// The file must start with "RIFF", a size, "WAVE" and the "fmt " chunk; the
// audio format must be 1 (integer PCM) or 0x11 (IMA ADPCM, mono, 4 bits a
// sample, blocks of 5 to 4096 bytes). Chunks after "fmt " are read in order
// up to "data"; chunk sizes are taken literally (no pad byte after an odd
// size). PCM data is returned as stored: 8-bit unsigned or 16-bit signed
// little-endian (or wider, which the audio device then refuses to play).
// ADPCM data is returned decoded, as 16-bit samples, as many as a "fact"
// chunk before the data says (else every sample the blocks hold); a block
// whose head is not one (a step index past 88) refuses the file.
//
// Returns a malloc'd buffer of the data chunk's bytes and writes length
// (frames = data bytes / (channels * bytes per sample)), channels, format
// (bits per sample / 8) and hertz; null on any failure, with the outputs
// unspecified. A file whose frame size is 0, whose rate is 0 or above
// 2^31 - 1, or whose data chunk claims more bytes than the file holds, is
// refused before anything that size is allocated.
#pragma once

#include <cstdint>
#include <cstdio>

void* ReadWavSound(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                   int32_t* hertz);
