// The application lifecycle against a scripted host (no window): what the
// application sees from each handler, the display-mode list, and the fatal
// and orderly ends in child processes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "framework/app.h"
#include "framework/drawing.h"
#include "framework/sound.h"
#include "runtime/errors.h"
#include "tests/support/child_process.h"
#include "tests/support/heap_fixture.h"

namespace {

using Event = c_QzGameEvent;

std::vector<std::string> journal;
std::string seenAtCreate;  // what OnAppCreate could see

// Window size, modes, clock and one joystick button, all scripted.
class ScriptedHost : public QzGame {
 public:
  int32_t width = 320;
  int32_t height = 200;
  std::vector<std::pair<int32_t, int32_t>> modes;
  bool hasDesktop = true;
  bool joyButton0 = false;

  int32_t WindowWidth() override { return width; }
  int32_t WindowHeight() override { return height; }
  int32_t ElapsedMillis() override { return 4321; }
  Array<QzDisplayMode*> ListDisplayModes() override {
    auto list = Array<QzDisplayMode*>::NewArray(static_cast<int32_t>(modes.size()));
    for (size_t i = 0; i < modes.size(); ++i)
      list[static_cast<int32_t>(i)] = GcNew<QzDisplayMode>(modes[i].first, modes[i].second);
    return list;
  }
  QzDisplayMode* DesktopDisplayMode() override {
    return hasDesktop ? GcNew<QzDisplayMode>(1920, 1080) : nullptr;
  }
  bool ReadJoystick(int32_t port, Array<float>, Array<float>, Array<float>,
                    Array<bool> buttons) override {
    journal.push_back("poll " + std::to_string(port));
    if (port != 0) return false;
    buttons[0] = joyButton0;
    return true;
  }
};

ScriptedHost* host;

// Writes what it can see of the framework into the journal.
class RecordingApp : public c_App {
 public:
  int32_t OnAppCreate() override {
    seenAtCreate = ("create devices " + std::to_string(graphicsDevice != nullptr) +
                      std::to_string(audioDevice != nullptr) +
                      std::to_string(inputDevice != nullptr) + " size " +
                      std::to_string(deviceWidth) + "x" + std::to_string(deviceHeight) +
                      " modes " + std::to_string(displayModeList.Length()) + " desktop " +
                      std::to_string(desktopModeInfo != nullptr));
    journal.push_back(seenAtCreate);
    return 0;
  }
  int32_t OnAppUpdate() override {
    journal.push_back("update size " + std::to_string(deviceWidth) + " space " +
                      std::to_string(KeyHits(32)) + "/" + std::to_string(KeyIsDown(32)) +
                      " joy " + std::to_string(KeyHits(256)) + " char " +
                      std::to_string(TakeChar()));
    return 0;
  }
  int32_t OnAppRender() override {
    journal.push_back(std::string("render ") + (renderDevice ? "with" : "without") + " device");
    return 0;
  }
  // Says so on standard output, the one thing a test sees of a process
  // that ended, with what the input device held at that moment.
  int32_t OnAppClose() override {
    PrintLine(String::FromUtf8("closing with " + std::to_string(KeyIsDown(KeyCodeClose)) +
                               std::to_string(KeyIsDown(KeyCodeBack))));
    return 0;
  }
};

// A device whose StartFrame answers a chosen mode; it journals the frame's
// edges and the reset's colour, and touches no GL.
class ModeGraphics : public gxtkGraphics {
 public:
  int32_t mode = 1;
  int32_t StartFrame() override {
    journal.push_back("start " + std::to_string(mode));
    return mode;
  }
  int32_t FinishFrame() override {
    journal.push_back(std::string("finish, device ") + (renderDevice ? "kept" : "cleared"));
    return 0;
  }
  int32_t ChangeColor(float, float, float) override {
    journal.push_back("reset");
    return 0;
  }
  int32_t ChangeAlpha(float) override { return 0; }
  int32_t ChangeBlend(int32_t) override { return 0; }
  int32_t ChangeClip(int32_t, int32_t, int32_t, int32_t) override { return 0; }
};

class RecordingAudio : public gxtkAudio {
 public:
  int32_t SuspendAll() override {
    journal.push_back("suspend audio");
    return gxtkAudio::SuspendAll();
  }
  int32_t ResumeAll() override {
    journal.push_back("resume audio");
    return gxtkAudio::ResumeAll();
  }
};

class AppTest : public ::testing::Test {
 protected:
  // One application per process: made and started once for the suite.
  static void SetUpTestSuite() {
    twtest::StartCollector();
    host = new ScriptedHost();
    host->modes = {{640, 480}, {800, 600}, {640, 480}, {1024, 768}, {800, 600}};
    InitFrameworkGlobals();
    EXPECT_EQ(gameHost, host);
    EXPECT_EQ(appInstance.get(), nullptr);
    EXPECT_TRUE(displayModeList.get().IsEmptyRecord());
    GcNew<RecordingApp>();
    host->DispatchStart();
  }
  void SetUp() override { journal.clear(); }
  c_GameDelegate* delegate() { return gameDelegate; }
};

TEST_F(AppTest, CreatingTheAppAttachesTheDelegate) {
  ASSERT_NE(appInstance.get(), nullptr);
  ASSERT_NE(gameDelegate.get(), nullptr);
  EXPECT_EQ(host->AttachedDelegate(), gameDelegate.get());
}

TEST_F(AppTest, StartBringsUpEveryDeviceBeforeOnAppCreate) {
  EXPECT_EQ(seenAtCreate, "create devices 111 size 320x200 modes 3 desktop 1");
  EXPECT_EQ(delegate()->graphics.get(), graphicsDevice.get());
  EXPECT_EQ(delegate()->audio.get(), audioDevice.get());
  EXPECT_EQ(delegate()->input.get(), inputDevice.get());
  EXPECT_NE(drawContext.get(), nullptr);
  EXPECT_EQ(deviceWidth, 320);
  EXPECT_EQ(deviceHeight, 200);
  // A second start event is not delivered.
  host->DispatchStart();
  EXPECT_TRUE(journal.empty());
}

TEST_F(AppTest, DisplayModesKeepTheFirstOfEachSizeInHostOrder) {
  ASSERT_EQ(displayModeList.Length(), 3);
  const int32_t expect[3][2] = {{640, 480}, {800, 600}, {1024, 768}};
  for (int32_t i = 0; i < 3; ++i) {
    EXPECT_EQ(displayModeList[i]->width, expect[i][0]);
    EXPECT_EQ(displayModeList[i]->height, expect[i][1]);
  }
  EXPECT_EQ(desktopModeInfo->width, 1920);
  EXPECT_EQ(desktopModeInfo->height, 1080);

  // Without a desktop mode the window size stands in; no modes, empty list.
  host->modes.clear();
  host->hasDesktop = false;
  BuildDisplayModeList();
  twtest::FullCycles();
  twtest::Churn<c_DisplayMode>(100);
  EXPECT_TRUE(displayModeList.get().IsEmptyRecord());
  ASSERT_NE(desktopModeInfo.get(), nullptr);
  EXPECT_EQ(desktopModeInfo->width, 320);
  EXPECT_EQ(desktopModeInfo->height, 200);

  // Same sizes that differ only in the other half of the key stay apart.
  host->modes = {{1, 2}, {2, 1}, {1, 2}, {0, 0}, {0, 0}};
  host->hasDesktop = true;
  BuildDisplayModeList();
  twtest::FullCycles();
  twtest::Churn<c_DisplayMode>(100);
  ASSERT_EQ(displayModeList.Length(), 3);
  EXPECT_EQ(displayModeList[1]->width, 2);
  EXPECT_EQ(displayModeList[2]->width, 0);
}

TEST_F(AppTest, UpdateSeesEventsAndJoysticksOnceThenTheyAreCleared) {
  host->width = 400;
  host->DispatchKey(Event::EventKeyDown, 32);
  host->DispatchKey(Event::EventKeyUp, 32);
  host->DispatchKey(Event::EventKeyDown, 32);
  host->DispatchKey(Event::EventCharacter, 'q');
  host->joyButton0 = true;
  host->DispatchUpdate();
  host->DispatchUpdate();
  EXPECT_EQ(journal, (std::vector<std::string>{
                         "poll 0", "poll 1", "update size 400 space 2/1 joy 1 char 113",
                         "poll 0", "poll 1", "update size 400 space 0/1 joy 0 char 0"}));
  host->DispatchKey(Event::EventKeyUp, 32);
  host->joyButton0 = false;
  host->width = 320;
}

TEST_F(AppTest, PointerTouchAndMotionReachTheInputDevice) {
  host->DispatchMouse(Event::EventButtonDown, 0, 12, 34, 0);
  EXPECT_EQ(KeyIsDown(1), 1);
  EXPECT_EQ(KeyIsDown(384), 1);
  EXPECT_EQ(inputDevice->pointerX, 12);
  host->DispatchMouse(Event::EventButtonUp, 0, 0, 0, 0);
  host->DispatchTouch(Event::EventTouchMove, 3, 7, 8);
  EXPECT_EQ(inputDevice->touchXs[3], 7);
  host->DispatchMotion(Event::EventAcceleration, 0, 1, 2, 3);
  EXPECT_EQ(inputDevice->tiltZ, 3);
  host->DispatchUpdate();
  EXPECT_EQ(KeyIsDown(1), 0);
}

TEST_F(AppTest, SuspendAndResumeReachOnlyTheAudioDevice) {
  RecordingAudio* audio = GcNew<RecordingAudio>();
  delegate()->audio = audio;
  // Only the delegate holds this device (the host marks the delegate).
  twtest::FullCycles();
  EXPECT_TRUE(GcIsLiveObject(audio));
  host->DispatchSuspend();
  host->DispatchUpdate();  // not delivered while suspended
  host->DispatchResume();
  EXPECT_EQ(journal, (std::vector<std::string>{"suspend audio", "resume audio"}));
}

TEST_F(AppTest, RenderModesDecideResetAndRender) {
  gxtkGraphics* real = delegate()->graphics;
  ModeGraphics* device = GcNew<ModeGraphics>();
  delegate()->graphics = device;
  InstallGraphicsDevice(device);
  struct Case {
    int32_t mode;
    std::vector<std::string> expect;
  } cases[] = {
      {0, {"start 0", "render without device", "finish, device cleared"}},
      {1, {"start 1", "reset", "render with device", "finish, device cleared"}},
      {2, {"start 2", "reset", "finish, device cleared"}},
  };
  for (const Case& c : cases) {
    journal.clear();
    device->mode = c.mode;
    host->DispatchRender();
    EXPECT_EQ(journal, c.expect) << "mode " << c.mode;
  }
  delegate()->graphics = real;
  InstallGraphicsDevice(real);
}

TEST_F(AppTest, UpdateRateAndClockGoThroughTheHost) {
  ChangeUpdateRate(12);
  EXPECT_EQ(updateHertzSetting, 12);
  EXPECT_EQ(host->UpdateHertz(), 12);
  EXPECT_EQ(AppMillis(), 4321);
}

TEST_F(AppTest, TheFrameworkSurvivesFullCyclesHeldOnlyByItsRoots) {
  for (int i = 0; i < 3; ++i) {
    twtest::FullCycles();
    twtest::Churn<c_DisplayMode>(200);
    twtest::Churn<c_InputDevice>(2);
  }
  host->DispatchKey(Event::EventKeyDown, 65);
  host->DispatchUpdate();
  EXPECT_EQ(journal.back(), "update size 320 space 0/0 joy 0 char 0");
  EXPECT_EQ(KeyIsDown(65), 1);
  host->DispatchKey(Event::EventKeyUp, 65);
  EXPECT_EQ(displayModeList.Length() > 0, true);
  EXPECT_TRUE(GcIsLiveObject(desktopModeInfo.get()));
}

// ---- [SECTION] Ends of the process, each in a child

TEST_F(AppTest, ASecondApplicationIsFatal) {
  auto result = twtest::RunInChild([] { GcNew<c_App>(); });
  twtest::ExpectFatalReport(result, "App has already been created");
}

// The application hears of the close (after the input device has taken
// the key) and the process then ends with status 0, printing nothing else.
TEST_F(AppTest, CloseAndBackKeysLetTheAppCloseThenEndTheProcessQuietly) {
  struct Case {
    const char* name;
    std::vector<std::pair<int32_t, int32_t>> events;  // event, code
    int expectStatus;
    const char* expectOut;
  } cases[] = {
      {"close", {{Event::EventKeyDown, 432}}, 0, "closing with 10\n"},
      {"back", {{Event::EventKeyDown, 416}}, 0, "closing with 01\n"},
      {"close while already held", {{Event::EventKeyDown, 432}}, 0, "closing with 10\n"},
      {"close released only", {{Event::EventKeyUp, 432}}, twtest::ChildReturned, ""},
      {"close as a character", {{Event::EventCharacter, 432}}, twtest::ChildReturned, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto result = twtest::RunInChild([&c] {
      if (std::string(c.name) == "close while already held") {
        // Mark it held without ending: straight into the device.
        inputDevice->ApplyKeyEvent(Event::EventKeyDown, 432);
      }
      for (auto [event, code] : c.events) host->DispatchKey(event, code);
    });
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.exitStatus, c.expectStatus);
    EXPECT_EQ(result.out, c.expectOut);
  }
}

}  // namespace
