// The page's sounds (the generator's --web folder, IMA ADPCM) against the
// desktop's (16-bit PCM), both as the reader decodes them: the same length
// and rate, and the same sound within ADPCM's own error. The figures as
// made (printed): 26.6 to 38.1 dB signal to noise, the largest difference a
// single sample of the landing's noise burst (3752 of 32768). The bounds
// catch an encoder and a decoder that disagree (a wrong step, a block
// head, a nibble order: 0 dB or worse), not a fraction of a decibel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "decode/wav_reader.h"
#include "tests/decode/support/sound_files.h"

namespace {

std::string BuildFile(const std::string& folder, const char* name) {
  const char* build = std::getenv("TW_BUILD_DIR");
  return std::string(build ? build : ".") + "/" + folder + "/" + name;
}

TEST(PageSounds, AdpcmSoundsAreTheDesktopsWithinHearing) {
  for (const char* name : {"summ.wav", "put.wav", "remix.wav", "gameover.wav", "bonus.wav"}) {
    SCOPED_TRACE(name);
    Decoded desktop, page;
    DecodeWith(ReadWavSound, BuildFile("data", name), &desktop);
    DecodeWith(ReadWavSound, BuildFile("web-data", name), &page);
    ASSERT_NE(desktop.data, nullptr);
    ASSERT_NE(page.data, nullptr);
    EXPECT_EQ(page.length, desktop.length);
    EXPECT_EQ(page.channels, 1);
    EXPECT_EQ(page.format, 2);
    EXPECT_EQ(page.hertz, desktop.hertz);
    const int16_t* a = static_cast<const int16_t*>(desktop.data);
    const int16_t* b = static_cast<const int16_t*>(page.data);
    double signal = 0, noise = 0, worst = 0;
    for (int32_t i = 0; i < std::min(page.length, desktop.length); ++i) {
      double difference = double(a[i]) - double(b[i]);
      signal += double(a[i]) * a[i];
      noise += difference * difference;
      worst = std::max(worst, std::fabs(difference));
    }
    double snr = 10 * std::log10(signal / std::max(noise, 1.0));
    std::printf("%s: signal to noise %.1f dB, largest difference %.0f of 32768\n", name, snr, worst);
    EXPECT_GE(snr, 25.0);
    EXPECT_LE(worst, 4096.0);
  }
}

}  // namespace
