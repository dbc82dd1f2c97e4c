// IMA ADPCM's one step, as the WAV reader decodes it.
//
// A 4-bit code moves the predicted sample by a fraction of the current step
// (its sign bit 8, its magnitude bits 4, 2, 1 for a whole, a half and a
// quarter step, plus an eighth) and moves the step index along the table.
// Both are clamped, so every code from any state gives a valid state.
#pragma once

#include <cstdint>

constexpr int16_t AdpcmSteps[89] = {
    7,     8,     9,     10,    11,    12,    13,    14,    16,    17,    19,    21,    23,
    25,    28,    31,    34,    37,    41,    45,    50,    55,    60,    66,    73,    80,
    88,    97,    107,   118,   130,   143,   157,   173,   190,   209,   230,   253,   279,
    307,   337,   371,   408,   449,   494,   544,   598,   658,   724,   796,   876,   963,
    1060,  1166,  1282,  1411,  1552,  1707,  1878,  2066,  2272,  2499,  2749,  3024,  3327,
    3660,  4026,  4428,  4871,  5358,  5894,  6484,  7132,  7845,  8630,  9493,  10442, 11487,
    12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767};
constexpr int8_t AdpcmIndexSteps[8] = {-1, -1, -1, -1, 2, 4, 6, 8};
constexpr int32_t AdpcmMaxIndex = 88;

struct AdpcmState {
  int32_t sample;  // the last sample, -32768 to 32767
  int32_t index;   // into AdpcmSteps, 0 to AdpcmMaxIndex

  // Applies one code (its low 4 bits) and returns the new sample.
  int16_t Next(uint32_t code) {
    int32_t step = AdpcmSteps[index];
    int32_t change = step >> 3;
    if (code & 4) change += step;
    if (code & 2) change += step >> 1;
    if (code & 1) change += step >> 2;
    sample += (code & 8) ? -change : change;
    sample = sample < -32768 ? -32768 : sample > 32767 ? 32767 : sample;
    index += AdpcmIndexSteps[code & 7];
    index = index < 0 ? 0 : index > AdpcmMaxIndex ? AdpcmMaxIndex : index;
    return static_cast<int16_t>(sample);
  }
};
