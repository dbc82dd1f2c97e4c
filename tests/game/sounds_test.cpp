// Which sound each game event plays, and on which channel: the real audio
// device (OpenAL's null backend) with the game's own sound files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include "framework/sound.h"
#include "game/game_state.h"
#include "game/matching.h"
#include "game/my_app.h"
#include "game/playfield.h"
#include "tests/game/support/game_fixture.h"

namespace {

using gametest::GameTest;

// One device for the whole process: OpenAL devices are never closed.
GlobalRef<gxtkAudio> theDevice;

// Loads the game's five sounds into a device shared by the whole process, so a test can tell what
// plays by comparing sample pointers. The base SetUp has to come first: it makes the data folder
// the files are copied into and resets the game state that the loaded sounds are then stored in.
class GameSounds : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    const char* build = std::getenv("TW_BUILD_DIR");
    ASSERT_NE(build, nullptr);
    for (const char* name : {"summ.wav", "put.wav", "remix.wav", "gameover.wav", "bonus.wav"})
      gametest::WriteFile(dataDir + "/" + name,
                          gametest::ReadFile(std::string(build) + "/data/" + name));
    if (!theDevice) theDevice = GcNew<gxtkAudio>();
    InstallAudioDevice(theDevice);
    gameState.sndMatch = LoadSoundFile(String("summ.wav"));
    gameState.sndLand = LoadSoundFile(String("put.wav"));
    gameState.sndCycle = LoadSoundFile(String("remix.wav"));
    gameState.sndGameOver = LoadSoundFile(String("gameover.wav"));
    gameState.sndBonus = LoadSoundFile(String("bonus.wav"));
    // A fatal failure in SetUp keeps the test body from running, so PlayingOn can follow all five
    // pointers without checking them.
    for (c_Sound* sound :
         {gameState.sndMatch.get(), gameState.sndLand.get(), gameState.sndCycle.get(),
          gameState.sndGameOver.get(), gameState.sndBonus.get()})
      ASSERT_NE(sound, nullptr);
    Silence();
  }

  static void Silence() {
    for (int32_t channel = 0; channel < gxtkAudio::ChannelCount; ++channel)
      theDevice->HaltChannel(channel);
  }

  // The file of the sound playing on channel now, "" when the channel is idle.
  static std::string PlayingOn(int32_t channel) {
    // Goes by the sample's identity, not its contents: the same file loaded a second time would
    // come out as "<another sample>".
    if (theDevice->QueryChannel(channel) != 1) return "";
    gxtkSample* sample = theDevice->channels[channel].sample.get();
    if (sample == gameState.sndMatch->sample.get()) return "summ.wav";
    if (sample == gameState.sndLand->sample.get()) return "put.wav";
    if (sample == gameState.sndCycle->sample.get()) return "remix.wav";
    if (sample == gameState.sndGameOver->sample.get()) return "gameover.wav";
    if (sample == gameState.sndBonus->sample.get()) return "bonus.wav";
    return "<another sample>";
  }
};

// One event with the sounds it must leave playing; the channels that have no field here must stay
// idle.
struct SoundCase {
  const char* name;
  std::function<void()> event;
  const char* channel1;  // the file playing on channel 1; "": idle
  const char* channel2;
};

}  // namespace

TEST_F(GameSounds, EachEventPlaysItsSoundOnItsChannel) {
  const SoundCase cases[] = {
      {"cycling the piece",
       [&] {
         // The key is down for exactly one update, so the piece is cycled by a fresh press.
         StartGame();
         PressKey(32);
         Update();
         ReleaseKey(32);
       },
       "remix.wav", ""},
      {"a landing",
       [&] {
         // With 13 rows the floor is row 12, so a piece whose bottom is at row 11 of an empty
         // board lands within a single FallStep.
         SetBoard({});
         gameState.pieceColumn = 0, gameState.pieceRow = 11;
         FallStep();
       },
       "", "put.wav"},
      {"the landing that ends the game",
       [&] {
         // Eleven rows fill column 3 from row 2 down, in the order 1, 2, 3 so that no three in
         // line match. A piece landing there with its bottom near row 0 still sticks out above the
         // board, which ends the game.
         SetBoard({"...1..", "...2..", "...3..", "...1..", "...2..", "...3..", "...1..",
                   "...2..", "...3..", "...1..", "...2.."});
         gameState.pieceColumn = 3, gameState.pieceRow = 0;
         FallStep();
       },
       "gameover.wav", "put.wav"},
      {"a cleared run", [&] { SetBoard({"111..."}), gameState.matchCount = 0, MatchAndSettle(); },
       "summ.wav", ""},
      {"the tenth cleared run",
       [&] { SetBoard({"111..."}), gameState.matchCount = 9, MatchAndSettle(); }, "summ.wav",
       "bonus.wav"},
      {"nothing to clear",
       [&] { SetBoard({"12...."}), gameState.matchCount = 9, MatchAndSettle(); }, "", ""},
  };
  for (const SoundCase& c : cases) {
    // Channels are halted before each event, or a sound left over from the previous case would
    // pass for this one's. The title flags are cleared too, because the landing that ends the game
    // leaves play.
    Silence();
    gameState.inTitle = false, gameState.enteringName = false;
    c.event();
    EXPECT_EQ(PlayingOn(1), c.channel1) << c.name;
    EXPECT_EQ(PlayingOn(2), c.channel2) << c.name;
    for (int32_t channel = 0; channel < gxtkAudio::ChannelCount; ++channel) {
      if (channel == 1 || channel == 2) continue;
      EXPECT_EQ(theDevice->QueryChannel(channel), 0) << c.name << ", channel " << channel;
    }
  }
}
