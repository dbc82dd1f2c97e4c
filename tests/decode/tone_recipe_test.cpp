// Sound recipe files through the sound decoder's front, as the host reads
// them: a recipe within the bounds plays its synthesised samples under
// either sound name, and every damaged or out-of-bounds one loads as
// missing, as a corrupt WAV does.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <vector>

#include "decode/sound_decoder.h"
#include "decode/tone_recipe.h"
#include "tests/decode/support/sound_files.h"

namespace {

using File = std::vector<uint8_t>;

// The file is named recipe.wav whatever the kind: the kind reaches the decoder through the
// lambda's capture, because DecodeWith passes a reader only the file and the four outputs.
void Decode(const TempFolder& dir, const File& file, SoundFileKind kind, Decoded* out) {
  DecodeWith(
      [kind](std::FILE* f, int32_t* length, int32_t* channels, int32_t* format, int32_t* hertz) {
        return DecodeSoundFile(f, kind, length, channels, format, hertz);
      },
      dir.Write("recipe.wav", file), out);
}

// A tone that slides and a noise: both kinds of part.
ToneRecipe Thump() {
  // 0.14 s at 22050 Hz is 3087 samples, the length expected below. The damage cases address parts
  // by index, so the tone has to stay parts[0] and the noise parts[1].
  ToneRecipe r{0.14, {}};
  r.Tone(0.0, 0.13, 180, 0.55, 0.0, -600).Noise(0.0, 0.06, 0.5);
  return r;
}

// Alters the recipe before it is encoded, so the file is well formed and just the changed value is
// out of bounds. Edited works on the encoded bytes instead, for damage that a recipe object cannot
// express.
ToneRecipe Changed(const std::function<void(ToneRecipe&)>& change) {
  ToneRecipe r = Thump();
  change(r);
  return r;
}

File Edited(const std::function<void(File&)>& edit) {
  File f = EncodeToneRecipe(Thump());
  edit(f);
  return f;
}

// NaN makes every ordered comparison false, so a check that only looks for "below the minimum or
// above the maximum" would let it pass; the NaN cases guard against that.
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();
constexpr double Infinity = std::numeric_limits<double>::infinity();
// 8 bytes of magic, 8 of seconds and 1 of count. The count is therefore byte 16 and the first
// part's kind is byte 17, which the edits below rely on.
constexpr size_t HeadBytes = 17;  // magic, seconds, count

TEST(ToneRecipe, PlaysItsSamplesUnderEitherSoundName) {
  // Every number at its bound: the longest, busiest and loudest recipe.
  ToneRecipe loudest{MaxRecipeSeconds, {}};
  // Start alternates with i and the slide's sign changes every two parts, giving all four
  // pairings: parts 0 and 1 slide up from the latest and the earliest start, parts 2 and 3 slide
  // down from the same two.
  for (size_t i = 0; i < MaxRecipeParts; ++i)
    loudest.Tone(i % 2 ? 0 : MaxRecipeSeconds, MaxRecipeSeconds, RecipeHertz / 2, 1, 1,
                 i % 4 < 2 ? RecipeHertz : -RecipeHertz);
  // Lengths are whole samples with the fraction dropped, so 1.5 samples give 1; 4 s at 22050 Hz
  // give 88200. The one-sample recipe also shows that an empty part list is accepted.
  const struct {
    const char* name;
    ToneRecipe recipe;
    SoundFileKind kind;
    int32_t length;
  } cases[] = {
      {"as .wav", Thump(), SoundFileKind::Wav, 3087},
      {"as .ogg", Thump(), SoundFileKind::Ogg, 3087},
      {"one sample", ToneRecipe{1.5 / RecipeHertz, {}}, SoundFileKind::Wav, 1},
      {"every number at its bound", loudest, SoundFileKind::Wav, 88200},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    Decode(dir, EncodeToneRecipe(c.recipe), c.kind, &d);
    ASSERT_NE(d.data, nullptr);
    EXPECT_EQ(d.channels, 1);
    EXPECT_EQ(d.format, 2);
    EXPECT_EQ(d.hertz, RecipeHertz);
    ASSERT_EQ(d.length, c.length);
    const int16_t* samples = static_cast<const int16_t*>(d.data);
    // Synthesising from the recipe in memory gives the expected samples, so a number altered on
    // its way through the file would show as a difference.
    EXPECT_EQ(std::vector<int16_t>(samples, samples + d.length), SynthesiseRecipe(c.recipe));
  }
  // A well-formed recipe still loads as missing when the name gave no sound kind.
  Decoded unnamed;
  Decode(dir, EncodeToneRecipe(Thump()), SoundFileKind::None, &unnamed);
  EXPECT_EQ(unnamed.data, nullptr);
}

TEST(ToneRecipe, DamagedOrOutOfBoundsIsMissing) {
  File thump = EncodeToneRecipe(Thump());
  // The rows go from damaged bytes to out-of-bounds values. Each starts from the valid Thump
  // recipe, apart from the empty file, so a row fails for the reason in its name.
  const struct {
    const char* name;
    File file;
  } cases[] = {
      {"empty file", {}},
      {"only the magic", File(thump.begin(), thump.begin() + 8)},
      {"another magic", Edited([](File& f) { f[7] = 'X'; })},
      {"cut inside the length", File(thump.begin(), thump.begin() + 12)},
      {"cut inside the last part", File(thump.begin(), thump.end() - 1)},
      {"a byte after the last part", Edited([](File& f) { f.push_back(0); })},
      {"longer than any recipe", Edited([](File& f) { f.resize(4096); })},
      {"more parts counted than held", Edited([](File& f) { f[HeadBytes - 1] += 1; })},
      {"part kind 0", Edited([](File& f) { f[HeadBytes] = 0; })},
      {"part kind 3", Edited([](File& f) { f[HeadBytes] = 3; })},
      {"a tone read as a noise", Edited([](File& f) { f[HeadBytes] = 2; })},
      {"too many parts", EncodeToneRecipe(Changed([](ToneRecipe& r) {
         // Fills up with copies of the valid tone to one part over the limit, so only the number
         // of parts is wrong.
         r.parts.resize(MaxRecipeParts + 1, r.parts[0]);
       }))},
      {"no length", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.seconds = 0; }))},
      {"shorter than a sample",
       EncodeToneRecipe(Changed([](ToneRecipe& r) { r.seconds = 0.5 / RecipeHertz; }))},
      {"too long", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.seconds = 4.001; }))},
      {"length NaN", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.seconds = NaN; }))},
      {"length infinite", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.seconds = Infinity; }))},
      {"starts before the sound",
       EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].start = -0.01; }))},
      {"starts too late", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[1].start = 5; }))},
      {"part length negative",
       EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].length = -1; }))},
      {"part length NaN", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[1].length = NaN; }))},
      {"pitch past the rate's half",
       EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].hz = 11025.5; }))},
      {"pitch negative", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].hz = -1; }))},
      {"gain past full scale", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[1].gain = 1.5; }))},
      {"gain NaN", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].gain = NaN; }))},
      {"square past 1", EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].square = 2; }))},
      {"slide too steep",
       EncodeToneRecipe(Changed([](ToneRecipe& r) { r.parts[0].slide = -Infinity; }))},
  };
  TempFolder dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Decoded d;
    Decode(dir, c.file, SoundFileKind::Wav, &d);
    EXPECT_EQ(d.data, nullptr);
  }
}

}  // namespace
