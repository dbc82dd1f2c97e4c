// The Ogg Vorbis reader: decodes a whole stream with libvorbisfile into
// interleaved 16-bit signed samples.
//
// Usage:
//   FILE* f = fopen(name, "rb");
//   int32_t length, channels, format, hertz;
//   void* pcm = ReadOggSound(f, &length, &channels, &format, &hertz);
//   fclose(f);  // the caller owns the file; the decoder never closes it
//   ... free(pcm);
//
// Decoding starts at the file's current position. The output buffer starts
// with room for 4096 frames and doubles whenever less than 4096 frames of room
// remain, so a stream costs O(log n) reallocations. Returns the malloc'd
// buffer with length (frames), channels, format 2 and hertz; null when the
// stream is not Ogg Vorbis, is corrupt, would decode to more than 256 MiB, or
// memory runs out. Of a chained file (streams one after the other) only the
// first stream is decoded.
#pragma once

#include <cstdint>
#include <cstdio>

void* ReadOggSound(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                   int32_t* hertz);
