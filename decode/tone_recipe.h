// Sound recipes: a short sound written down as the enveloped tones and noise
// bursts that make it, and the one synthesiser that plays a recipe into
// 16-bit mono PCM at 22050 Hz.
//
// The asset generator (data/make_assets.cpp) keeps the game's sounds as
// recipes: it synthesises the desktop's WAV files from them, and the page
// carries the recipes themselves, a few hundred bytes a sound instead of
// tens of kilobytes of samples. The sound decoder knows a recipe by its
// first bytes, whatever the file is called, and plays it here; one
// synthesiser for both, so a recipe decodes to exactly the samples of the
// desktop's file wherever sin and exp round as the build machine's do.
//
// Usage:
//   ToneRecipe put{0.14, {}};
//   put.Tone(0.0, 0.13, 180, 0.55, 0.0, -600).Noise(0.0, 0.06, 0.5);
//   std::vector<int16_t> pcm = SynthesiseRecipe(put);   // the samples
//   std::vector<uint8_t> file = EncodeToneRecipe(put);  // the file's bytes
//   void* samples = ReadToneRecipe(f, &length, &channels, &format, &hertz);
//
// The file, numbers little-endian, every real an IEEE float64 (so a recipe
// carries its numbers exactly, and reading one parses no text):
//   "TWRECIPE"   8 bytes
//   seconds      the sound's length
//   count        1 byte: the parts that follow
//   each part    1 byte kind, then its reals: a tone (1) start, length, hz,
//                gain, square, slide; a noise (2) start, length, gain
// and nothing after the last part. A recipe is outside input: a file that
// breaks the layout, or any number outside the bounds below (NaN and the
// infinities included), is refused as a corrupt WAV is, before any sample
// is made; the bounds cap the samples at MaxRecipeSeconds and the work at
// MaxRecipeParts passes over them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

constexpr int32_t RecipeHertz = 22050;
constexpr char ToneRecipeMagic[8] = {'T', 'W', 'R', 'E', 'C', 'I', 'P', 'E'};
// The game's longest sound lasts 1.5 s and its busiest has 7 parts.
constexpr double MaxRecipeSeconds = 4.0;
constexpr size_t MaxRecipeParts = 16;

// The recipes' noise, and the generator's scenery: a fixed linear
// congruential sequence of 16-bit fractions in [0, 1), so every build makes
// the same sounds and pictures.
struct Scatter {
  uint32_t state = 20240611u;
  double Next() {
    state = state * 1103515245u + 12345u;
    return ((state >> 8) & 0xFFFF) / 65536.0;
  }
};

struct TonePart {
  enum class Kind : uint8_t { Tone = 1, Noise = 2 };
  Kind kind = Kind::Tone;
  // Seconds from the sound's start, seconds long; a noise has no pitch
  // (hz, square and slide stay 0).
  double start = 0, length = 0;
  double hz = 0, gain = 0, square = 0, slide = 0;
};

struct ToneRecipe {
  double seconds = 0;
  std::vector<TonePart> parts;

  // A tone from `start` lasting `length` seconds: a soft attack, then an
  // exponential decay; `square` mixes in odd harmonics for a chip sound,
  // `slide` moves the pitch by that many hertz a second.
  ToneRecipe& Tone(double start, double length, double hz, double gain, double square = 0.0,
                   double slide = 0.0);
  // Low-passed noise dying away within a quarter of its length: a thump.
  ToneRecipe& Noise(double start, double length, double gain);
};

// Whether every number of the recipe is within the bounds above and it
// makes at least one sample: what the reader accepts, and what the
// synthesiser requires.
bool ToneRecipeWithin(const ToneRecipe& recipe);

// The recipe's samples: seconds x RecipeHertz of them (rounded down), the
// parts summed in order, clipped to full scale and scaled to +-32000.
std::vector<int16_t> SynthesiseRecipe(const ToneRecipe& recipe);

// The recipe as a file (the layout above).
std::vector<uint8_t> EncodeToneRecipe(const ToneRecipe& recipe);

// Reads a recipe file from an open file (its position at the magic) and
// synthesises it, as the WAV reader's entry does: a malloc'd buffer of
// 16-bit mono samples with length, channels 1, format 2 and hertz
// RecipeHertz; null for anything that is not a recipe within the bounds.
// The caller keeps and closes the file.
void* ReadToneRecipe(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                     int32_t* hertz);
