// The delegate with the real desktop host, a real window and the real
// devices: what the application sees at start and how each render is framed.
// (A whole run through the program entry is in app_loop_display_test.cpp.)
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <GLFW/glfw3.h>

#include <sstream>
#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/drawing.h"
#include "host/glfw_game.h"
#include "tests/support/heap_fixture.h"
#include "tests/support/host/fake_platform.h"
#include "tests/support/host/game_window.h"

namespace {

std::vector<std::string> journal;
std::string seenAtCreate;

class FramingApp : public c_App {
 public:
  int32_t OnAppCreate() override {
    std::ostringstream s;
    s << "size " << deviceWidth << "x" << deviceHeight << " graphics "
      << (graphicsDevice != nullptr) << " font " << (drawContext->currentFont != nullptr)
      << " desktop " << desktopModeInfo->width << "x" << desktopModeInfo->height;
    seenAtCreate = s.str();
    return 0;
  }
  int32_t OnAppRender() override {
    std::ostringstream s;
    c_GraphicsContext* g = drawContext;
    s << "render device " << (renderDevice.get() == graphicsDevice.get()) << " colour "
      << g->red << "," << g->green << "," << g->blue << " alpha " << g->alpha;
    journal.push_back(s.str());
    // Leave the state dirty: the next render must start from the reset.
    SetDrawColor(255, 0, 0);
    SetDrawAlpha(0.5f);
    ClearScreen(0, 0, 255);
    DrawLineSegment(10, 10, 20, 20);
    return 0;
  }
};

class FramingGraphics : public gxtkGraphics {
 public:
  int32_t StartFrame() override {
    journal.push_back("start frame");
    return gxtkGraphics::StartFrame();
  }
  int32_t FinishFrame() override {
    journal.push_back(std::string("finish frame, batched ") + (batchCount > 0 ? "yes" : "no"));
    return gxtkGraphics::FinishFrame();
  }
};

QzKelvaranGame* host;

class AppDisplayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    host = twtest::StartDisplayHost();
    twtest::StartCollector();
    InitFrameworkGlobals();
    GcNew<FramingApp>();
    host->OpenWindow(DefaultWindowWidth, DefaultWindowHeight, WindowDecorated);
    host->DispatchStart();
  }
  void SetUp() override { journal.clear(); }
};

TEST_F(AppDisplayTest, StartSeesTheWindowAndTheMonitor) {
  // The default font is looked up in the data folder beside the program,
  // which a test binary may not have: its presence is not checked here.
  EXPECT_EQ(seenAtCreate.substr(0, seenAtCreate.find(" font")), "size 240x480 graphics 1");
  EXPECT_THAT(seenAtCreate, testing::HasSubstr("desktop 1024x768"));
  // Xvfb offers its one screen size.
  bool found = false;
  for (int32_t i = 0; i < displayModeList.Length(); ++i)
    found |= displayModeList[i]->width == 1024 && displayModeList[i]->height == 768;
  EXPECT_TRUE(found);
}

TEST_F(AppDisplayTest, EachRenderIsFramedAndStartsFromAResetState) {
  FramingGraphics* graphics = GcNew<FramingGraphics>();
  gameDelegate->graphics = graphics;
  InstallGraphicsDevice(graphics);
  host->DispatchRender();
  EXPECT_EQ(renderDevice.get(), nullptr);
  host->DispatchRender();
  twtest::FullCycles();
  host->DispatchRender();
  const std::string framed[] = {"start frame", "render device 1 colour 255,255,255 alpha 1",
                                "finish frame, batched yes"};
  ASSERT_EQ(journal.size(), 9u);
  for (size_t i = 0; i < journal.size(); ++i) EXPECT_EQ(journal[i], framed[i % 3]) << i;
  EXPECT_EQ(renderDevice.get(), nullptr);
}

}  // namespace
