/*
 * Turns screenshots and sound recordings into numbers a test can assert on. The pixel scans work
 * on a box in window pixels, and the box helpers make such boxes by shifting game coordinates by
 * the drawing origin. For sound, a clip is first resampled to the recording's rate, then slid
 * along a coarser copy of the recording to find its best match. The board reader keeps two decoded
 * pictures between calls, so its load must succeed before any cell is read; each cell then takes
 * the candidate picture nearest to it.
 */
#include "tests/e2e/support/senses.h"

#include <stb_image.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/support/riff.h"

namespace e2e {

namespace {
// One channel above the threshold is enough, so saturated coloured text counts as well as white; a
// value equal to the threshold does not.
bool Bright(Rgb p, int threshold) { return p.r > threshold || p.g > threshold || p.b > threshold; }

// Takes game coordinates and shifts only the corner: (4, 424) becomes (24, 432) in window pixels.
Box Translated(int x, int y, int width, int height) { return {x + OriginX, y + OriginY, width, height}; }

// Averages groups of `factor` samples: correlation at a quarter of the rate
// is plenty to tell effects apart and four times cheaper per lag squared.
std::vector<float> Decimate(const std::vector<float>& in, size_t factor) {
  // Integer division drops an incomplete last group: 10 samples with factor 4 give 2 averages, and
  // the last 2 samples are ignored.
  std::vector<float> out(in.size() / factor);
  for (size_t i = 0; i < out.size(); ++i) {
    float sum = 0;
    for (size_t k = 0; k < factor; ++k) sum += in[i * factor + k];
    out[i] = sum / static_cast<float>(factor);
  }
  return out;
}
}  // namespace

std::pair<int, int> InkSpan(const Screenshot& shot, Box box, int threshold) {
  int first = -1, last = -1;
  for (int x = box.x; x < box.x + box.width; ++x)
    for (int y = box.y; y < box.y + box.height; ++y)
      if (Bright(shot.At(x, y), threshold)) {
        if (first < 0) first = x;
        last = x;
        // Leaves only the row loop: one bright pixel settles the column, and the scan moves on to
        // the next.
        break;
      }
  return {first, last};
}

int InkCount(const Screenshot& shot, Box box, int threshold) {
  int count = 0;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) count += Bright(shot.At(x, y), threshold);
  return count;
}

int WhiteCount(const Screenshot& shot, Box box) {
  int count = 0;
  for (int y = box.y; y < box.y + box.height; ++y)
    for (int x = box.x; x < box.x + box.width; ++x) {
      Rgb p = shot.At(x, y);
      count += p.r > 240 && p.g > 240 && p.b > 240;
    }
  return count;
}

std::pair<int, int> FlickerSpan(const std::vector<Screenshot>& shots, Box box) {
  // Text in a colour drawn afresh each frame takes many colours; a block's
  // two-phase shimmer takes only two, and the background one.
  auto key = [](Rgb p) { return p.r << 16 | p.g << 8 | p.b; };
  int first = -1, last = -1;
  for (int x = box.x; x < box.x + box.width; ++x) {
    bool flickers = false;
    for (int y = box.y; y < box.y + box.height && !flickers; ++y) {
      // Colours are gathered afresh for each pixel, so differing colours along a column do not add
      // up to flicker. Fewer than three shots can never reach the count of three.
      std::vector<int> seen;
      for (const auto& shot : shots) {
        int k = key(shot.At(x, y));
        if (std::find(seen.begin(), seen.end(), k) == seen.end()) seen.push_back(k);
      }
      flickers = seen.size() >= 3;
    }
    if (flickers) {
      if (first < 0) first = x;
      last = x;
    }
  }
  return {first, last};
}

Box ScoreLabelBox() { return Translated(4, 424, 200, 16); }
Box ScoreValueBox() { return Translated(4, 444, 200, 16); }
Box TitleNameBox() { return Translated(12, 16, 180, 32); }
// Rows count from 1: row 1 starts at game y 100 and row 10 at 280.
Box TableRowBox(int row) { return Translated(0, 100 + 20 * (row - 1), 200, 16); }
Box PromptBox() { return Translated(-2, 320, 200, 32); }
Box CellBox(int column, int row) { return Translated(CellSize * column, CellSize * row, CellSize, CellSize); }

int GameGlyphWidth(const fs::path& dataDir) {
  int width = 0, height = 0, depth = 0;
  if (!stbi_info((dataDir / "tilemarkfont.png").c_str(), &width, &height, &depth)) return 0;
  return width / 92;
}

bool Clip::Load(const fs::path& wav, int hertz) {
  twtest::WavContents contents;
  if (!twtest::ReadWav(ReadFile(wav), &contents) || contents.channels <= 0 || contents.bits != 16 ||
      contents.hertz <= 0)
    return false;
  const size_t channels = static_cast<size_t>(contents.channels);
  const int rate = contents.hertz;
  // The first channel of every frame.
  size_t frames = contents.samples.size() / channels;
  std::vector<float> mono(frames);
  // Scales 16-bit samples to -1..1, the same scale ClipPresence gives the recording.
  for (size_t f = 0; f < frames; ++f) mono[f] = contents.samples[f * channels] / 32768.0f;
  // Linear resampling to the recording's rate.
  size_t outFrames = static_cast<size_t>(static_cast<double>(frames) * hertz / rate);
  samples.resize(outFrames);
  for (size_t i = 0; i < outFrames; ++i) {
    double src = static_cast<double>(i) * rate / hertz;
    size_t i0 = static_cast<size_t>(src);
    double t = src - static_cast<double>(i0);
    // Clamping repeats the last sample where interpolation would read past the end. Doubling the
    // rate of 1000 frames, output 1999 falls at 999.5, and its right neighbour 1000 becomes 999.
    // With no frames the loop does not run, so frames - 1 is not evaluated.
    float a = mono[std::min(i0, frames - 1)], c = mono[std::min(i0 + 1, frames - 1)];
    samples[i] = static_cast<float>(a + (c - a) * t);
  }
  return !samples.empty();
}

// Scores every alignment that fits wholly inside the time window and keeps the highest. A window
// shorter than the compared opening, or a silent clip, gives 0.
double ClipPresence(const Recording& recording, const Clip& clip, double from, double to) {
  const size_t factor = 4;
  std::vector<float> rec;
  size_t a = static_cast<size_t>(std::max(0.0, from) * recording.hertz);
  size_t b = std::min(recording.samples.size(), static_cast<size_t>(std::max(0.0, to) * recording.hertz));
  for (size_t i = a; i < b; ++i) rec.push_back(recording.samples[i] / 32768.0f);
  std::vector<float> r = Decimate(rec, factor), c = Decimate(clip.samples, factor);
  // Compare the clip's opening (its most distinctive part, before a later
  // effect can overlap it).
  if (c.size() > 4000) c.resize(4000);
  if (c.empty() || r.size() < c.size()) return 0;
  double clipEnergy = 0;
  for (float v : c) clipEnergy += static_cast<double>(v) * v;
  if (clipEnergy <= 0) return 0;
  // Running sums of squares: the energy of any window is then one subtraction rather than a fresh
  // sum at every lag.
  std::vector<double> prefix(r.size() + 1, 0);
  for (size_t i = 0; i < r.size(); ++i) prefix[i + 1] = prefix[i] + static_cast<double>(r[i]) * r[i];
  double best = 0;
  for (size_t lag = 0; lag + c.size() <= r.size(); ++lag) {
    double windowEnergy = prefix[lag + c.size()] - prefix[lag];
    // A silent stretch has no usable energy to divide by.
    if (windowEnergy <= 1e-9) continue;
    double dot = 0;
    for (size_t k = 0; k < c.size(); ++k) dot += static_cast<double>(r[lag + k]) * c[k];
    // Dividing by both energies cancels loudness, so a quieter copy of the clip still scores near
    // 1. As best starts at 0, negative correlations are reported as 0.
    best = std::max(best, dot / std::sqrt(windowEnergy * clipEnergy));
  }
  return best;
}

}  // namespace e2e

namespace e2e {

namespace {
std::vector<uint8_t> LoadRgba(const fs::path& path, int* width, int* height) {
  int depth = 0;
  // The final 4 makes the decoder deliver RGBA whatever the file holds, which the four-byte pixel
  // indexing in Distance relies on.
  unsigned char* pixels = stbi_load(path.c_str(), width, height, &depth, 4);
  if (!pixels) return {};
  std::vector<uint8_t> out(pixels, pixels + static_cast<size_t>(*width) * static_cast<size_t>(*height) * 4);
  stbi_image_free(pixels);
  return out;
}
}  // namespace

bool BoardReader::Load(const fs::path& dataDir) {
  background_ = LoadRgba(dataDir / "back.png", &backgroundWidth_, &backgroundHeight_);
  blocks_ = LoadRgba(dataDir / "tmk_pixbloxis2.png", &blocksWidth_, &blocksHeight_);
  return !background_.empty() && !blocks_.empty();
}

// frame -1 is the empty cell (background only); 0..11 a block frame composed
// over the background with its alpha, as the renderer blends it. The cell's
// outermost pixels are skipped: the grid lines run there.
double BoardReader::Distance(const Screenshot& shot, int column, int row, int frame) const {
  double total = 0;
  int count = 0;
  int framesAcross = blocksWidth_ / CellSize;
  for (int y = 2; y < CellSize - 2; ++y) {
    for (int x = 2; x < CellSize - 2; ++x) {
      int gx = column * CellSize + x, gy = row * CellSize + y;  // game coordinates
      double base[3] = {0, 0, 0};
      // Where the background picture does not reach, the base stays black.
      if (gx < backgroundWidth_ && gy < backgroundHeight_) {
        const uint8_t* p = &background_[(static_cast<size_t>(gy) * static_cast<size_t>(backgroundWidth_) + static_cast<size_t>(gx)) * 4];
        double a = p[3] / 255.0;
        for (int k = 0; k < 3; ++k) base[k] = p[k] * a;
      }
      if (frame >= 0) {
        // Frames run left to right, then down. On a sheet 192 pixels wide, 6 frames fit across, so
        // frame 7 is the second picture of the second row.
        int fx = (frame % framesAcross) * CellSize + x, fy = (frame / framesAcross) * CellSize + y;
        const uint8_t* p = &blocks_[(static_cast<size_t>(fy) * static_cast<size_t>(blocksWidth_) + static_cast<size_t>(fx)) * 4];
        double a = p[3] / 255.0;
        for (int k = 0; k < 3; ++k) base[k] = p[k] * a + base[k] * (1 - a);
      }
      Rgb s = shot.At(gx + OriginX, gy + OriginY);
      total += std::abs(s.r - base[0]) + std::abs(s.g - base[1]) + std::abs(s.b - base[2]);
      ++count;
    }
  }
  // The mean is per colour channel, over 28 x 28 pixels, so it lies on the 0..255 scale that the
  // limit in Cell is measured in.
  return total / (3.0 * count);
}

int BoardReader::Cell(const Screenshot& shot, int column, int row) const {
  int best = -2;
  double bestDistance = 1e9;
  // The empty cell is tried first and the comparison is strict, so a tie keeps the earlier
  // candidate.
  for (int frame = -1; frame < 12; ++frame) {
    double d = Distance(shot, column, row, frame);
    if (d < bestDistance) {
      bestDistance = d;
      best = frame;
    }
  }
  if (bestDistance > 12) return -1;
  // Frames six apart are the same kind: 0 and 6 both give 1, 5 and 11 both give 6. Frame -1, the
  // bare background, gives 0.
  return best < 0 ? 0 : best % 6 + 1;
}

std::vector<std::vector<int>> BoardReader::Read(const Screenshot& shot) const {
  std::vector<std::vector<int>> kinds(6, std::vector<int>(13, 0));
  for (int c = 0; c < 6; ++c)
    for (int r = 0; r < 13; ++r) kinds[static_cast<size_t>(c)][static_cast<size_t>(r)] = Cell(shot, c, r);
  return kinds;
}

}  // namespace e2e
