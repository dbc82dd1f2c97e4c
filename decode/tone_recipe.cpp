// The sound recipes' synthesiser, their file and its reader.
//
// [SECTION] Synthesis
// [SECTION] Bounds
// [SECTION] File
#include "decode/tone_recipe.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "runtime/assert.h"

ToneRecipe& ToneRecipe::Tone(double start, double length, double hz, double gain, double square,
                             double slide) {
  parts.push_back({TonePart::Kind::Tone, start, length, hz, gain, square, slide});
  return *this;
}

ToneRecipe& ToneRecipe::Noise(double start, double length, double gain) {
  parts.push_back({TonePart::Kind::Noise, start, length, 0.0, gain, 0.0, 0.0});
  return *this;
}

namespace {

// ---- [SECTION] Synthesis
//
// The arithmetic below is the sounds' definition: the desktop's WAV files
// are its output, so any change to an expression or to the order of the
// sums changes their bytes.

size_t FramesOf(const ToneRecipe& recipe) {
  return static_cast<size_t>(recipe.seconds * RecipeHertz);
}

void AddTone(std::vector<double>& mix, const TonePart& part) {
  const double TwoPi = 6.283185307179586;
  size_t from = static_cast<size_t>(part.start * RecipeHertz);
  size_t n = static_cast<size_t>(part.length * RecipeHertz);
  double phase = 0;
  for (size_t i = 0; i < n && from + i < mix.size(); ++i) {
    double t = i / double(RecipeHertz);
    double env = std::min(1.0, t / 0.004) * std::exp(-4.0 * t / part.length);
    env *= std::min(1.0, (part.length - t) / 0.01);  // no click at the end
    phase += TwoPi * (part.hz + part.slide * t) / RecipeHertz;
    double v = std::sin(phase) +
               part.square * (std::sin(3 * phase) / 3 + std::sin(5 * phase) / 5);
    mix[from + i] += part.gain * env * v;
  }
}

void AddNoise(std::vector<double>& mix, const TonePart& part) {
  Scatter rnd;
  size_t from = static_cast<size_t>(part.start * RecipeHertz);
  size_t n = static_cast<size_t>(part.length * RecipeHertz);
  double low = 0;
  for (size_t i = 0; i < n && from + i < mix.size(); ++i) {
    double t = i / double(RecipeHertz);
    low += 0.2 * ((rnd.Next() * 2 - 1) - low);
    mix[from + i] += part.gain * std::exp(-t / (part.length * 0.25)) * low;
  }
}

// Writes the recipe's FramesOf samples into out.
void Synthesise(const ToneRecipe& recipe, int16_t* out) {
  TW_ASSERT(ToneRecipeWithin(recipe));
  std::vector<double> mix(FramesOf(recipe), 0.0);
  for (const TonePart& part : recipe.parts)
    (part.kind == TonePart::Kind::Tone ? AddTone : AddNoise)(mix, part);
  for (size_t i = 0; i < mix.size(); ++i)
    out[i] = static_cast<int16_t>(std::lround(std::clamp(mix[i], -1.0, 1.0) * 32000));
}

// ---- [SECTION] Bounds

// Inclusive; a NaN fails both comparisons.
bool Within(double value, double low, double high) { return value >= low && value <= high; }

bool PartWithin(const TonePart& p) {
  // Pitches up to the highest the rate carries; a slide of the whole rate
  // a second is far past any sound's need.
  return (p.kind == TonePart::Kind::Tone || p.kind == TonePart::Kind::Noise) &&
         Within(p.start, 0, MaxRecipeSeconds) && Within(p.length, 0, MaxRecipeSeconds) &&
         Within(p.hz, 0, RecipeHertz / 2) && Within(p.gain, 0, 1) && Within(p.square, 0, 1) &&
         Within(p.slide, -RecipeHertz, RecipeHertz);
}

}  // namespace

// Every cast of a time to a sample index above is then of a number in
// [0, MaxRecipeSeconds x RecipeHertz].
bool ToneRecipeWithin(const ToneRecipe& recipe) {
  return recipe.seconds * RecipeHertz >= 1 && recipe.seconds <= MaxRecipeSeconds &&
         recipe.parts.size() <= MaxRecipeParts &&
         std::all_of(recipe.parts.begin(), recipe.parts.end(), PartWithin);
}

std::vector<int16_t> SynthesiseRecipe(const ToneRecipe& recipe) {
  std::vector<int16_t> pcm(FramesOf(recipe));
  Synthesise(recipe, pcm.data());
  return pcm;
}

namespace {

// ---- [SECTION] File

constexpr size_t MaxPartReals = 6;
constexpr size_t MaxRecipeBytes =
    sizeof ToneRecipeMagic + 8 + 1 + MaxRecipeParts * (1 + 8 * MaxPartReals);

// The reals a part carries in the file, in their order; returns their count.
template <class Part, class Real>
size_t RealsOf(Part& part, Real* reals[MaxPartReals]) {
  reals[0] = &part.start;
  reals[1] = &part.length;
  if (part.kind == TonePart::Kind::Noise) {
    reals[2] = &part.gain;
    return 3;
  }
  reals[2] = &part.hz;
  reals[3] = &part.gain;
  reals[4] = &part.square;
  reals[5] = &part.slide;
  return 6;
}

void PutReal(std::vector<uint8_t>& out, double value) {
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  for (int i = 0; i < 8; ++i) out.push_back(static_cast<uint8_t>(bits >> (8 * i)));
}

// Reads the file's bytes front to back; every read fails past the end.
struct Cursor {
  const uint8_t* at;
  const uint8_t* end;

  bool Byte(uint8_t* value) {
    if (at == end) return false;
    *value = *at++;
    return true;
  }
  bool Real(double* value) {
    if (end - at < 8) return false;
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i) bits = bits << 8 | at[i];
    std::memcpy(value, &bits, 8);
    at += 8;
    return true;
  }
};

bool ReadPart(Cursor& in, TonePart* part) {
  uint8_t kind = 0;
  if (!in.Byte(&kind)) return false;
  part->kind = static_cast<TonePart::Kind>(kind);
  double* reals[MaxPartReals];
  size_t count = RealsOf(*part, reals);
  for (size_t i = 0; i < count; ++i)
    if (!in.Real(reals[i])) return false;
  return true;
}

// The recipe in `size` bytes; false unless they are exactly one recipe
// within the bounds.
bool DecodeToneRecipe(const uint8_t* bytes, size_t size, ToneRecipe* recipe) {
  Cursor in{bytes, bytes + size};
  uint8_t count = 0;
  if (size < sizeof ToneRecipeMagic ||
      std::memcmp(bytes, ToneRecipeMagic, sizeof ToneRecipeMagic) != 0)
    return false;
  in.at += sizeof ToneRecipeMagic;
  if (!in.Real(&recipe->seconds) || !in.Byte(&count) || count > MaxRecipeParts) return false;
  recipe->parts.resize(count);
  for (TonePart& part : recipe->parts)
    if (!ReadPart(in, &part)) return false;
  return in.at == in.end && ToneRecipeWithin(*recipe);
}

}  // namespace

std::vector<uint8_t> EncodeToneRecipe(const ToneRecipe& recipe) {
  std::vector<uint8_t> out(ToneRecipeMagic, ToneRecipeMagic + sizeof ToneRecipeMagic);
  PutReal(out, recipe.seconds);
  out.push_back(static_cast<uint8_t>(recipe.parts.size()));
  for (const TonePart& part : recipe.parts) {
    out.push_back(static_cast<uint8_t>(part.kind));
    const double* reals[MaxPartReals];
    size_t count = RealsOf(part, reals);
    for (size_t i = 0; i < count; ++i) PutReal(out, *reals[i]);
  }
  return out;
}

void* ReadToneRecipe(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                     int32_t* hertz) {
  // One byte more than the largest recipe: a longer file is refused unread.
  uint8_t bytes[MaxRecipeBytes + 1];
  size_t size = std::fread(bytes, 1, sizeof bytes, file);
  ToneRecipe recipe;
  if (size > MaxRecipeBytes || !DecodeToneRecipe(bytes, size, &recipe)) return nullptr;
  size_t frames = FramesOf(recipe);
  int16_t* pcm = static_cast<int16_t*>(std::malloc(frames * sizeof(int16_t)));
  if (!pcm) return nullptr;
  Synthesise(recipe, pcm);
  *length = static_cast<int32_t>(frames);
  *channels = 1;
  *format = 2;
  *hertz = RecipeHertz;
  return pcm;
}
