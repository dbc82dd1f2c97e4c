// The page's sounds (the generator's --web folder) are the recipes of the
// desktop's (16-bit PCM WAV files, read through the sound decoder's front
// as the game loads them): the same samples, exactly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "decode/sound_decoder.h"
#include "decode/tone_recipe.h"
#include "tests/decode/support/sound_files.h"

namespace {

std::string BuildFile(const std::string& folder, const char* name) {
  const char* build = std::getenv("TW_BUILD_DIR");
  return std::string(build ? build : ".") + "/" + folder + "/" + name;
}

void* DecodeAsWav(std::FILE* file, int32_t* length, int32_t* channels, int32_t* format,
                  int32_t* hertz) {
  return DecodeSoundFile(file, SoundFileKind::Wav, length, channels, format, hertz);
}

std::vector<int16_t> Samples(const Decoded& d) {
  const int16_t* s = static_cast<const int16_t*>(d.data);
  return std::vector<int16_t>(s, s + d.length);
}

TEST(PageSounds, RecipesDecodeToTheDesktopsSamples) {
  for (const char* name : {"summ.wav", "put.wav", "remix.wav", "gameover.wav", "bonus.wav"}) {
    SCOPED_TRACE(name);
    Decoded desktop, page;
    DecodeWith(DecodeAsWav, BuildFile("data", name), &desktop);
    DecodeWith(ReadToneRecipe, BuildFile("web-data", name), &page);
    ASSERT_NE(desktop.data, nullptr);
    ASSERT_NE(page.data, nullptr);
    EXPECT_EQ(page.channels, desktop.channels);
    EXPECT_EQ(page.format, desktop.format);
    EXPECT_EQ(page.hertz, desktop.hertz);
    EXPECT_EQ(Samples(page), Samples(desktop));
  }
}

}  // namespace
