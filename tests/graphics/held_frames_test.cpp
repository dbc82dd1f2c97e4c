// Held frames without a display: glCalls is a fake GL that writes down each
// call it is given, and the held frames wrap it as the browser's backend
// does. A frame that repeats the last drawn one must reach GL not at all;
// any difference, a GL call between frames or a window that lost its frame
// must reach it, call for call as the frame made them.
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "graphics/gl_calls.h"
#include "graphics/held_frames.h"

namespace {

std::vector<std::string> made;  // the calls the fake GL was given, in order

void FakeClearColor(GLclampf r, GLclampf g, GLclampf b, GLclampf a) {
  made.push_back("ClearColor " + std::to_string(r) + " " + std::to_string(g) + " " +
                 std::to_string(b) + " " + std::to_string(a));
}
void FakeClear(GLbitfield mask) { made.push_back("Clear " + std::to_string(mask)); }
void FakeBindTexture(GLenum, GLuint name) { made.push_back("BindTexture " + std::to_string(name)); }
void FakeDrawArrays(GLenum mode, GLint first, GLsizei count) {
  made.push_back("DrawArrays " + std::to_string(mode) + " " + std::to_string(first) + "+" +
                 std::to_string(count));
}
void FakeGenTextures(GLsizei, GLuint* names) {
  names[0] = 9;
  made.push_back("GenTextures");
}

class HeldFramesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    made.clear();
    glCalls.ClearColor = FakeClearColor;
    glCalls.Clear = FakeClear;
    glCalls.BindTexture = FakeBindTexture;
    glCalls.DrawArrays = FakeDrawArrays;
    glCalls.GenTextures = FakeGenTextures;
  }
  void TearDown() override {
    StopHoldingFrames();
    RestoreGlCalls();
  }
};

// A frame as a renderer makes one: a clear in a grey, a textured draw.
// Returns whether it was drawn.
bool Frame(int32_t shown, float grey, GLuint texture = 3) {
  BeginHeldFrame(shown);
  glCalls.ClearColor(grey, grey, grey, 1);
  glCalls.Clear(GL_COLOR_BUFFER_BIT);
  glCalls.BindTexture(GL_TEXTURE_2D, texture);
  glCalls.DrawArrays(GL_TRIANGLES, 0, 6);
  return EndHeldFrame();
}

// What the frame makes when it is drawn, as GL would have had it unheld.
std::vector<std::string> Unheld(float grey, GLuint texture = 3) {
  made.clear();
  StopHoldingFrames();
  glCalls.ClearColor(grey, grey, grey, 1);
  glCalls.Clear(GL_COLOR_BUFFER_BIT);
  glCalls.BindTexture(GL_TEXTURE_2D, texture);
  glCalls.DrawArrays(GL_TRIANGLES, 0, 6);
  std::vector<std::string> calls = made;
  made.clear();
  return calls;
}

void NewTexture() {
  GLuint name = 0;
  glCalls.GenTextures(1, &name);
}

struct SecondFrameCase {
  const char* name;
  int32_t firstShown;
  std::function<void()> between;
  int32_t secondShown;
  float secondGrey;
  bool drawn;
};

TEST_F(HeldFramesTest, ASecondFrameIsDrawnExactlyWhenItCouldLookDifferent) {
  const SecondFrameCase cases[] = {
      {"the same frame again", 1, [] {}, 1, 0.25f, false},
      {"another grey", 1, [] {}, 1, 0.5f, true},
      {"a GL call between the frames (a texture made)", 1, NewTexture, 1, 0.25f, true},
      {"the window lost its frame (a new serial)", 1, [] {}, 2, 0.25f, true},
      {"a window that keeps no frame (serial 0)", 0, [] {}, 0, 0.25f, true},
  };
  for (const SecondFrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> expected = Unheld(c.secondGrey);
    ASSERT_TRUE(Frame(c.firstShown, 0.25f));
    c.between();
    made.clear();
    EXPECT_EQ(Frame(c.secondShown, c.secondGrey), c.drawn);
    EXPECT_EQ(made, c.drawn ? expected : std::vector<std::string>{});
    StopHoldingFrames();
  }
}

TEST_F(HeldFramesTest, FramesAreComparedWithTheLastOneDrawn) {
  const float greys[] = {0.25f, 0.25f, 0.5f, 0.5f, 0.5f, 0.25f};
  const bool drawn[] = {true, false, true, false, false, true};
  for (size_t i = 0; i < sizeof greys / sizeof greys[0]; ++i)
    EXPECT_EQ(Frame(1, greys[i]), drawn[i]) << "frame " << i;
}

// A call that cannot wait follows the calls kept before it, and the rest of
// its frame is made as it comes; that frame is compared with nothing, so the
// next is drawn even when its calls are the same.
TEST_F(HeldFramesTest, ACallThatCannotWaitComesAfterTheCallsBeforeIt) {
  ASSERT_TRUE(Frame(1, 0.25f));
  made.clear();
  BeginHeldFrame(1);
  glCalls.ClearColor(0.25f, 0.25f, 0.25f, 1);
  glCalls.Clear(GL_COLOR_BUFFER_BIT);
  NewTexture();
  EXPECT_EQ(made.size(), 3u) << "kept calls made before the texture";
  EXPECT_EQ(made.back(), "GenTextures");
  glCalls.BindTexture(GL_TEXTURE_2D, 9);
  EXPECT_EQ(made.back(), "BindTexture 9") << "made at once after it";
  glCalls.DrawArrays(GL_TRIANGLES, 0, 6);
  EXPECT_TRUE(EndHeldFrame());
  made.clear();
  EXPECT_TRUE(Frame(1, 0.25f, 9));
  std::vector<std::string> redrawn = made;
  EXPECT_EQ(redrawn, Unheld(0.25f, 9));
}

// The bytes a call uploads are kept with its frame and compared: the
// caller's buffer holds the next upload as soon as the call returns.
std::vector<uint8_t> madeBytes;

void MakeUpload(const HeldCall& call, const uint8_t* frameBytes) {
  size_t at = 0, size = 0;
  std::memcpy(&at, call.arguments, sizeof at);
  std::memcpy(&size, call.arguments + sizeof at, sizeof size);
  madeBytes.insert(madeBytes.end(), frameBytes + at, frameBytes + at + size);
}

bool UploadFrame(HeldFrames& frames, std::vector<uint8_t>& buffer, uint8_t first, uint8_t second) {
  frames.Begin(1);
  for (uint8_t value : {first, second}) {
    buffer.assign(4, value);
    HeldCall call{MakeUpload, {}};
    size_t at = frames.KeepBytes(buffer.data(), buffer.size()), size = buffer.size();
    std::memcpy(call.arguments, &at, sizeof at);
    std::memcpy(call.arguments + sizeof at, &size, sizeof size);
    frames.Keep(call);
  }
  return frames.End();
}

TEST(HeldFramesBytes, UploadedBytesAreComparedAndMadeFromTheFramesCopy) {
  HeldFrames frames;
  std::vector<uint8_t> buffer;
  madeBytes.clear();
  EXPECT_TRUE(UploadFrame(frames, buffer, 1, 2));
  EXPECT_EQ(madeBytes, std::vector<uint8_t>({1, 1, 1, 1, 2, 2, 2, 2}));
  madeBytes.clear();
  EXPECT_FALSE(UploadFrame(frames, buffer, 1, 2));
  EXPECT_TRUE(madeBytes.empty());
  EXPECT_TRUE(UploadFrame(frames, buffer, 1, 3)) << "the same calls with other bytes";
  EXPECT_EQ(madeBytes, std::vector<uint8_t>({1, 1, 1, 1, 3, 3, 3, 3}));
}

}  // namespace
