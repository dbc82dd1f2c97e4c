// Texture surfaces: loading and premultiplication, lazy textures per GL
// context, the power-of-two retry, region stores and their uploads, and bad
// image files.
#include <cstdio>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "tests/graphics/support/graphics_fixture.h"
#include "tests/support/host/game_window.h"

namespace {

// The recorder is a member, so it is installed before SetUp makes the device and is removed only
// after TearDown has finished the frame.
class Surfaces : public testing::Test {
 protected:
  void SetUp() override {
    device = NewTestDevice();
    BeginTestFrame(device);
    device->ClearView(0, 0, 0);
    // Forgets the calls of the set-up, so the lists hold only what the test body causes.
    gl.Reset();
  }
  void TearDown() override { device->FinishFrame(); }

  // Reads the whole view back on each call and picks row y, column x, counting from the top left.
  uint32_t PixelAt(int x, int y) {
    std::vector<uint32_t> view = CaptureView(device);
    return view[static_cast<size_t>(y) * device->ViewWidth() + x];
  }

  GlRecorder gl;
  gxtkGraphics* device = nullptr;
};

// An opaque test image: pixel (x, y) has red 2x, green 3y, blue 77.
std::vector<uint8_t> Gradient(int w, int h) {
  // Neighbouring pixels differ, so a shifted or scaled draw shows up as a wrong colour. The
  // products must fit a byte: the largest image used, 100 x 60, reaches 198 and 177.
  std::vector<uint8_t> bytes;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bytes.insert(bytes.end(), {uint8_t(2 * x), uint8_t(3 * y), 77, 255});
  return bytes;
}
// The colour Gradient gives a pixel, in CaptureView's layout: (7, 3) is 0xff0e094d. Alpha is 255,
// so premultiplying changes nothing and the values compare exactly.
uint32_t GradientArgb(int x, int y) {
  return 0xff000000u | uint32_t(2 * x) << 16 | uint32_t(3 * y) << 8 | 77u;
}

// ---- [SECTION] Loading and premultiplication

struct LoadCase {
  // Used both as the file name and as the test name's suffix, so it must hold only letters, digits
  // and underscores.
  const char* name;
  int components;
  std::vector<uint8_t> in;   // two pixels
  std::vector<uint8_t> out;  // as stored by the surface
  GLenum format;
};

class Premultiplied : public Surfaces, public testing::WithParamInterface<LoadCase> {};

TEST_P(Premultiplied, OnLoad) {
  const LoadCase& k = GetParam();
  std::string path = WritePng(std::string(k.name) + ".png", 2, 1, k.components, k.in);
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(surface->depth, k.components);
  EXPECT_EQ(surface->glFormat, static_cast<int32_t>(k.format));
  EXPECT_EQ(surface->SurfaceWidth(), 2);
  EXPECT_EQ(surface->SurfaceHeight(), 1);
  EXPECT_EQ(surface->contextSerial, glContextSerial) << "OpenSurface makes the texture";
  // The surface's pixels are a bare pointer without a length, so the expected size decides how
  // many bytes are compared.
  std::vector<uint8_t> stored(surface->pixels, surface->pixels + k.out.size());
  EXPECT_EQ(stored, k.out);
}

// Colour is scaled by alpha: 200 at alpha 128 is stored as 100, and alpha 0 turns any colour into
// zeros. The formats without alpha keep their bytes as they were.
INSTANTIATE_TEST_SUITE_P(
    Depths, Premultiplied,
    testing::Values(
        LoadCase{"rgba", 4, {200, 100, 50, 128, 90, 80, 70, 0}, {100, 50, 25, 128, 0, 0, 0, 0},
                 GL_RGBA},
        LoadCase{"grey_alpha", 2, {255, 0, 200, 128}, {0, 0, 100, 128}, GL_LUMINANCE_ALPHA},
        LoadCase{"rgb", 3, {200, 100, 50, 1, 2, 3}, {200, 100, 50, 1, 2, 3}, GL_RGB},
        LoadCase{"grey", 1, {200, 7}, {200, 7}, GL_LUMINANCE}),
    [](const testing::TestParamInfo<LoadCase>& info) { return std::string(info.param.name); });

TEST_F(Surfaces, FillSurfaceFromFileLoadsWithoutMakingTheTexture) {
  std::string path = WritePng("fill.png", 8, 4, 4, Gradient(8, 4));
  gxtkSurface* surface = GcNew<gxtkSurface>();
  ASSERT_TRUE(device->FillSurfaceFromFile(surface, String::FromUtf8(path)));
  // -1 matches no GL context, which marks the surface as having no texture yet.
  EXPECT_EQ(surface->contextSerial, -1);
  EXPECT_TRUE(gl.texImages.empty());
  // Its first draw makes the texture, with texel sizes in place for that draw.
  device->BlitSurface(surface, 30, 40);
  EXPECT_EQ(PixelAt(30, 40), GradientArgb(0, 0));
  // The image's last pixel: 30 + 7 across and 40 + 3 down.
  EXPECT_EQ(PixelAt(37, 43), GradientArgb(7, 3));
  EXPECT_EQ(surface->contextSerial, glContextSerial);
}

TEST_F(Surfaces, RefillingASurfaceShowsTheNewImage) {
  std::string first = WritePng("first.png", 4, 4, 4, Gradient(4, 4));
  std::vector<uint8_t> white(8 * 2 * 4, 255);
  std::string second = WritePng("second.png", 8, 2, 4, white);
  // OpenSurface makes a texture from the first image, so the refill below has an outdated one to
  // replace.
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(first));
  ASSERT_NE(surface, nullptr);
  ASSERT_TRUE(device->FillSurfaceFromFile(surface, String::FromUtf8(second)));
  EXPECT_EQ(surface->SurfaceWidth(), 8);
  device->BlitSurface(surface, 0, 0);
  EXPECT_EQ(PixelAt(0, 0), 0xffffffffu) << "the old image's texture must not stay in use";
  // Column 7 lies outside the old 4-pixel-wide image, so this also shows that the new size is
  // used.
  EXPECT_EQ(PixelAt(7, 1), 0xffffffffu);
}

// ---- [SECTION] Texture sizes

TEST_F(Surfaces, RejectedSizeRetriesAtPowersOfTwo) {
  std::string path = WritePng("odd.png", 100, 60, 4, Gradient(100, 60));
  gl.rejectNonPowerOfTwo = true;
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  // First the image's own size, which the recorder refuses, then each side raised to the next
  // power of two.
  ASSERT_EQ(gl.texImages.size(), 2u);
  EXPECT_EQ(gl.texImages[0], std::make_pair(100, 60));
  EXPECT_EQ(gl.texImages[1], std::make_pair(128, 64));
  // Texel sizes follow the texture, not the image. With 1/100 here, the image's right edge would
  // land at the texture's right edge, and the padding would be drawn with it.
  EXPECT_FLOAT_EQ(surface->texelWidth, 1.0f / 128);
  EXPECT_FLOAT_EQ(surface->texelHeight, 1.0f / 64);
  ASSERT_EQ(gl.texSubImages.size(), 1u);
  // Only the image's own 100 x 60 pixels are uploaded into the larger texture.
  EXPECT_EQ(gl.texSubImages[0], (std::vector<GLint>{0, 0, 100, 60}));
  // The image sits in the texture's top-left corner and draws exactly.
  device->BlitSurfaceRegion(surface, 0, 0, 90, 50, 10, 10);
  device->BlitSurface(surface, 120, 300);
  EXPECT_EQ(PixelAt(0, 0), GradientArgb(90, 50));
  // The region starts at (90, 50), so its tenth column and row are the image's last pixel, (99,
  // 59).
  EXPECT_EQ(PixelAt(9, 9), GradientArgb(99, 59));
  EXPECT_EQ(PixelAt(219, 359), GradientArgb(99, 59));
  // One pixel past the image's right edge, 120 + 100, still shows the cleared black: the padding
  // is not drawn.
  EXPECT_EQ(PixelAt(220, 359), 0xff000000u);
}

TEST_F(Surfaces, AcceptedSizeIsTheImageSize) {
  std::string path = WritePng("odd_ok.png", 100, 60, 4, Gradient(100, 60));
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  EXPECT_EQ(gl.texImages, (std::vector<std::pair<GLsizei, GLsizei>>{{100, 60}}));
  EXPECT_FLOAT_EQ(surface->texelWidth, 1.0f / 100);
  EXPECT_FLOAT_EQ(surface->texelHeight, 1.0f / 60);
}

// ---- [SECTION] Region stores

TEST_F(Surfaces, StoreRegionPremultipliesArgbIntoRgbaBytes) {
  gxtkSurface* surface = device->NewSurface(4, 2);
  // Half-transparent red, whose 255 becomes 128 at alpha 128, and white with alpha 0, which
  // becomes four zero bytes.
  const int32_t source[2] = {int32_t(0x80ff0000u), int32_t(0x00ffffffu)};
  surface->StoreRegion(1, 1, 2, 1, source, 2);
  // Pixel (1, 1) of a surface 4 pixels wide starts at byte 20.
  const uint8_t* p = surface->pixels + (1 * 4 + 1) * 4;
  EXPECT_EQ(std::vector<uint8_t>(p, p + 8), (std::vector<uint8_t>{128, 0, 0, 128, 0, 0, 0, 0}));
}

TEST_F(Surfaces, WholeRowsUploadOnceNarrowerRegionsRowByRow) {
  gxtkSurface* surface = device->NewSurface(64, 8);
  std::vector<int32_t> source(64 * 3, int32_t(0xff102030u));  // three whole 64-value rows
  gl.Reset();
  surface->StoreRegion(0, 2, 64, 3, source.data(), 64);
  // Rows as wide as the surface lie end to end in its pixels, so one upload covers all three.
  EXPECT_EQ(gl.texSubImages, (std::vector<std::vector<GLint>>{{0, 2, 64, 3}}));
  gl.Reset();
  // The source pitch of 40 is wider than the 32 values used per row, so rows start at values 0, 40
  // and 80, well inside the 192 given.
  surface->StoreRegion(8, 2, 32, 3, source.data(), 40);
  EXPECT_EQ(gl.texSubImages,
            (std::vector<std::vector<GLint>>{{8, 2, 32, 1}, {8, 3, 32, 1}, {8, 4, 32, 1}}));
  // The texture holds what was stored.
  device->BlitSurface(surface, 0, 0);
  EXPECT_EQ(PixelAt(8, 2), 0xff102030u);
  // The last pixel of the narrow region: 8 + 32 - 1 across, 2 + 3 - 1 down.
  EXPECT_EQ(PixelAt(39, 4), 0xff102030u);
}

TEST_F(Surfaces, StoreWithoutALiveTextureUploadsAtTheNextBind) {
  std::string path = WritePng("later.png", 4, 4, 4, Gradient(4, 4));
  gxtkSurface* surface = GcNew<gxtkSurface>();
  ASSERT_TRUE(device->FillSurfaceFromFile(surface, String::FromUtf8(path)));
  const int32_t white = int32_t(0xffffffffu);
  surface->StoreRegion(0, 0, 1, 1, &white, 1);
  // With no texture to update, the store changes only the kept pixels.
  EXPECT_TRUE(gl.texSubImages.empty());
  surface->BindTexture();
  // The first bind uploads the whole image once, with the stored pixel already in it.
  EXPECT_EQ(gl.texSubImages, (std::vector<std::vector<GLint>>{{0, 0, 4, 4}}));
  device->BlitSurface(surface, 0, 0);
  EXPECT_EQ(PixelAt(0, 0), 0xffffffffu);
  EXPECT_EQ(PixelAt(1, 0), GradientArgb(1, 0));
}

TEST_F(Surfaces, StorePixelsLeavesNonRgbaSurfacesAlone) {
  std::string path = WritePng("rgb.png", 2, 1, 3, {1, 2, 3, 4, 5, 6});
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  gl.Reset();
  Array<int32_t> argb = Array<int32_t>::NewArray(2);
  argb[0] = argb[1] = int32_t(0xffffffffu);
  // Two RGBA pixels would need 8 bytes, but this surface holds 6, so the store has to be ignored
  // rather than converted.
  device->StorePixels(surface, argb, 0, 0, 2, 1, 0, 2);
  EXPECT_EQ(std::vector<uint8_t>(surface->pixels, surface->pixels + 6),
            (std::vector<uint8_t>{1, 2, 3, 4, 5, 6}));
  EXPECT_TRUE(gl.texSubImages.empty());
}

TEST_F(Surfaces, ReleaseThenDrawMakesAnEmptyTextureWithoutError) {
  std::string path = WritePng("released.png", 4, 4, 4, Gradient(4, 4));
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  // Empties GL's error queue, so that the check at the end sees only errors from the draw after
  // the release.
  while (glGetError() != GL_NO_ERROR) {
  }
  EXPECT_EQ(surface->Release(), 0);
  EXPECT_EQ(surface->pixels, nullptr);
  EXPECT_EQ(surface->contextSerial, -1);
  gl.Reset();
  device->BlitSurface(surface, 0, 0);
  // Ends the frame before the error is read, so that an error raised while finishing it counts
  // too.
  device->FinishFrame();
  // The size outlives the release: a 4 x 4 texture is allocated, but there are no pixels left to
  // upload.
  EXPECT_EQ(gl.texImages, (std::vector<std::pair<GLsizei, GLsizei>>{{4, 4}}));
  EXPECT_TRUE(gl.texSubImages.empty());
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// ---- [SECTION] Bad image files: null or false, nothing else

std::vector<uint8_t> BigEndian(uint32_t v) {
  // PNG stores its numbers with the high byte first: 60000 becomes 0, 0, 0xea, 0x60.
  return {uint8_t(v >> 24), uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}
// The CRC that PNG chunks carry, worked out bit by bit from index `from` to the end.
uint32_t Crc32(const std::vector<uint8_t>& bytes, size_t from) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = from; i < bytes.size(); ++i) {
    crc ^= bytes[i];
    // 0 - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied only for a set bit.
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}
// A PNG signature and header chunk claiming w x h RGBA, then a few data bytes.
std::vector<uint8_t> PngHeaderOnly(uint32_t w, uint32_t h) {
  std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The type is kept together with the data because the chunk's CRC covers both, but not the
  // length.
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  for (uint8_t b : BigEndian(w)) chunk.push_back(b);
  for (uint8_t b : BigEndian(h)) chunk.push_back(b);
  // Eight bits per channel, colour type 6 for RGBA, then default compression and filter and no
  // interlacing.
  chunk.insert(chunk.end(), {8, 6, 0, 0, 0});
  // The length counts the data alone: 4 + 4 + 5 bytes, without the type.
  for (uint8_t b : BigEndian(13)) file.push_back(b);
  file.insert(file.end(), chunk.begin(), chunk.end());
  for (uint8_t b : BigEndian(Crc32(chunk, 0))) file.push_back(b);
  file.insert(file.end(), {0, 0, 0, 4, 'I', 'D', 'A', 'T', 1, 2, 3, 4, 0, 0, 0, 0});
  return file;
}
// A 24-bit BMP header claiming w x h, with no pixel data.
std::vector<uint8_t> BmpHeaderOnly(int32_t w, int32_t h) {
  // 14 bytes of file header and 40 of info header; fields not set below stay zero.
  std::vector<uint8_t> file(54, 0);
  auto put32 = [&file](size_t at, uint32_t v) {
    // BMP is little-endian, low byte first. A width of -5 goes in as its two's complement, fb ff
    // ff ff.
    for (int i = 0; i < 4; ++i) file[at + i] = uint8_t(v >> (8 * i));
  };
  file[0] = 'B';
  file[1] = 'M';
  put32(2, 54);
  // Pixel data would start at byte 54, which is exactly where the file ends.
  put32(10, 54);
  put32(14, 40);
  put32(18, uint32_t(w));
  put32(22, uint32_t(h));
  file[26] = 1;
  file[28] = 24;
  return file;
}

TEST_F(Surfaces, BadImageFilesGiveNullAndFalse) {
  std::string good = WritePng("good.png", 16, 16, 4, Gradient(16, 16));
  std::ifstream in(good, std::ios::binary);
  std::vector<uint8_t> whole((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_GT(whole.size(), 60u);
  // The huge sizes test the arithmetic as well as the reading: 60000 x 60000 RGBA pixels need 14.4
  // billion bytes, more than 32 bits can count.
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"missing", TestFolder().Path("no_such_file.png")},
      {"empty", WriteBytes("empty.png", {})},
      {"truncated", WriteBytes("truncated.png",
                               std::vector<uint8_t>(whole.begin(), whole.begin() + whole.size() / 2))},
      {"text", WriteBytes("text.png", {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd'})},
      {"folder", TestFolder().Root()},
      {"huge png", WriteBytes("huge.png", PngHeaderOnly(60000, 60000))},
      {"wide png", WriteBytes("wide.png", PngHeaderOnly(0x7fffffff, 1))},
      {"huge bmp", WriteBytes("huge.bmp", BmpHeaderOnly(20000, 20000))},
      {"negative bmp", WriteBytes("negative.bmp", BmpHeaderOnly(-5, 3))},
  };
  for (const Case& k : cases) {
    String path = String::FromUtf8(k.path);
    EXPECT_EQ(device->OpenSurface(path), nullptr) << k.name;
    // A new surface for each case, so that null pixels and width 0 show that the failed fill left
    // nothing behind.
    gxtkSurface* surface = GcNew<gxtkSurface>();
    EXPECT_FALSE(device->FillSurfaceFromFile(surface, path)) << k.name;
    EXPECT_EQ(surface->pixels, nullptr) << k.name;
    EXPECT_EQ(surface->width, 0) << k.name;
  }
  // No bad file got as far as asking GL for a texture.
  EXPECT_TRUE(gl.texImages.empty());
}

// ---- [SECTION] A new GL context: textures are rebuilt from the kept pixels. (The
// shared window is replaced; later tests simply use the new one.)

TEST_F(Surfaces, RecreatedWindowRebuildsTexturesFromKeptPixels) {
  std::string path = WritePng("kept.png", 8, 8, 4, Gradient(8, 8));
  gxtkSurface* surface = device->OpenSurface(String::FromUtf8(path));
  ASSERT_NE(surface, nullptr);
  std::filesystem::remove(path);  // the file is gone: only the kept pixels remain
  device->BlitSurface(surface, 50, 50);
  EXPECT_EQ(PixelAt(57, 57), GradientArgb(7, 7));
  // The frame is finished while the window it was drawn in still exists.
  device->FinishFrame();

  int32_t oldSerial = glContextSerial;
  TestHost()->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
  // Each new context raises the serial by one. The surface still carries the old number, which
  // tells it that its texture is gone.
  ASSERT_EQ(glContextSerial, oldSerial + 1);
  gl.Reset();
  // The same device carries on in the new window, and needs a new frame there before it draws.
  BeginTestFrame(device);
  device->ClearView(0, 0, 0);
  device->BlitSurface(surface, 10, 20);
  EXPECT_EQ(PixelAt(10, 20), GradientArgb(0, 0));
  EXPECT_EQ(PixelAt(17, 27), GradientArgb(7, 7));
  EXPECT_EQ(surface->contextSerial, glContextSerial);
  EXPECT_EQ(gl.texImages.size(), 1u);
  // One upload of all 8 x 8 pixels; with the file deleted, they can only come from memory.
  EXPECT_EQ(gl.texSubImages, (std::vector<std::vector<GLint>>{{0, 0, 8, 8}}));
}

}  // namespace
