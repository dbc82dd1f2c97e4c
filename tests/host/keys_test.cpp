// Key translation and the events the key, character, mouse, scroll, close
// and size callbacks turn into, driven straight through the callbacks.
#include <GLFW/glfw3.h>
#include <gtest/gtest.h>

#include "host/glfw_game.h"
#include "tests/host/support/host_fakes.h"

namespace {

// Checks how GLFW keys become the game's key codes, then feeds raw input to QzGlfwGame's static
// callbacks and compares the text lines a RecordingDelegate logs. In those lines "key 1" is a
// press or repeat, "key 2" a release, "key 3" a character, and "mouse 6" a pointer move or scroll.
// The callbacks get a null window and still reach the fixture's host, which must have its delegate
// attached and be started before events arrive. Tests clear the log between steps so that each
// comparison covers one input.
struct KeyCase {
  const char* name;
  int32_t glfwKey;
  int32_t code;  // 0: no code, no event
};

// Letters and digits keep their ASCII values, keypad digits have codes of their own, and left and
// right Shift or Control share one code. GLFW_KEY_UNKNOWN is -1, below the table's first key, 32,
// so the translation has to reject it before indexing.
const KeyCase keyCases[] = {
    {"A", GLFW_KEY_A, 65},
    {"Z", GLFW_KEY_Z, 90},
    {"0", GLFW_KEY_0, 48},
    {"9", GLFW_KEY_9, 57},
    {"space", GLFW_KEY_SPACE, 32},
    {"apostrophe", GLFW_KEY_APOSTROPHE, 222},
    {"comma", GLFW_KEY_COMMA, 188},
    {"minus", GLFW_KEY_MINUS, 189},
    {"period", GLFW_KEY_PERIOD, 190},
    {"slash", GLFW_KEY_SLASH, 191},
    {"semicolon", GLFW_KEY_SEMICOLON, 186},
    {"equal", GLFW_KEY_EQUAL, 187},
    {"left bracket", GLFW_KEY_LEFT_BRACKET, 219},
    {"backslash", GLFW_KEY_BACKSLASH, 220},
    {"right bracket", GLFW_KEY_RIGHT_BRACKET, 221},
    {"grave", GLFW_KEY_GRAVE_ACCENT, 192},
    {"escape", GLFW_KEY_ESCAPE, 27},
    {"enter", GLFW_KEY_ENTER, 13},
    {"tab", GLFW_KEY_TAB, 9},
    {"backspace", GLFW_KEY_BACKSPACE, 8},
    {"insert", GLFW_KEY_INSERT, 45},
    {"delete", GLFW_KEY_DELETE, 46},
    {"right", GLFW_KEY_RIGHT, 39},
    {"left", GLFW_KEY_LEFT, 37},
    {"down", GLFW_KEY_DOWN, 40},
    {"up", GLFW_KEY_UP, 38},
    {"page up", GLFW_KEY_PAGE_UP, 33},
    {"page down", GLFW_KEY_PAGE_DOWN, 34},
    {"home", GLFW_KEY_HOME, 36},
    {"end", GLFW_KEY_END, 35},
    {"F1", GLFW_KEY_F1, 112},
    {"F12", GLFW_KEY_F12, 123},
    {"F13", GLFW_KEY_F13, 0},
    {"keypad 0", GLFW_KEY_KP_0, 96},
    {"keypad 9", GLFW_KEY_KP_9, 105},
    {"keypad decimal", GLFW_KEY_KP_DECIMAL, 110},
    {"keypad divide", GLFW_KEY_KP_DIVIDE, 111},
    {"keypad multiply", GLFW_KEY_KP_MULTIPLY, 106},
    {"keypad subtract", GLFW_KEY_KP_SUBTRACT, 109},
    {"keypad add", GLFW_KEY_KP_ADD, 107},
    {"keypad enter", GLFW_KEY_KP_ENTER, 0},
    {"keypad equal", GLFW_KEY_KP_EQUAL, 0},
    {"left shift", GLFW_KEY_LEFT_SHIFT, 16},
    {"right shift", GLFW_KEY_RIGHT_SHIFT, 16},
    {"left control", GLFW_KEY_LEFT_CONTROL, 17},
    {"right control", GLFW_KEY_RIGHT_CONTROL, 17},
    {"left alt", GLFW_KEY_LEFT_ALT, 0},
    {"right alt", GLFW_KEY_RIGHT_ALT, 0},
    {"left super", GLFW_KEY_LEFT_SUPER, 0},
    {"menu", GLFW_KEY_MENU, 0},
    {"caps lock", GLFW_KEY_CAPS_LOCK, 0},
    {"num lock", GLFW_KEY_NUM_LOCK, 0},
    {"print screen", GLFW_KEY_PRINT_SCREEN, 0},
    {"pause", GLFW_KEY_PAUSE, 19},
    {"world 1", GLFW_KEY_WORLD_1, 0},
    {"unknown", GLFW_KEY_UNKNOWN, 0},
    {"past the table", 346, 0},
};

TEST(KeyTranslation, TableOfKeys) {
  for (const KeyCase& c : keyCases) EXPECT_EQ(TranslateKey(c.glfwKey), c.code) << c.name;
}

// The table is indexed by GLFW key minus 32. Entries 2 and 94 have no GLFW key constant but hold
// codes too, the same ones as apostrophe (222) and grave accent (192), so the table is read
// directly.
TEST(KeyTranslation, NumbersGlfwNeverReports) {
  EXPECT_EQ(keyTranslation[34 - 32], 222);
  EXPECT_EQ(keyTranslation[126 - 32], 192);
}

// A host whose only platform is the fake: no GLFW needed for the callbacks
// that do not ask the window anything.
class CallbackTest : public ::testing::Test {
 protected:
  FakePlatform platform;
  QzGlfwGame host{&platform};
  RecordingDelegate* d = GcNew<RecordingDelegate>();

  // The delegate goes in before the start, since a game that has not started receives no events.
  // Clearing afterwards drops anything the start itself recorded.
  void SetUp() override {
    host.AttachDelegate(d);
    host.DispatchStart();
    d->calls.clear();
  }
};

// The full-screen key is the window's own on both hosts (the desktop
// switches, the page leaves it to the browser): it never reaches the game,
// while the same keys with other modifiers do.
struct FullScreenKeyCase {
  const char* name;
  int key;
  int mods;
  // Also decides whether the delegate's log must stay empty after the press.
  bool fullScreen;
};

// F11 counts with or without Shift, while either Enter key needs Alt; an added Shift does not
// spoil it. Alt with another key, or Enter with Control, is ordinary input.
TEST_F(CallbackTest, TheFullScreenKeysAreTheWindowsOwn) {
  const FullScreenKeyCase cases[] = {
      {"F11", GLFW_KEY_F11, 0, true},
      {"Shift+F11", GLFW_KEY_F11, GLFW_MOD_SHIFT, true},
      {"Alt+Enter", GLFW_KEY_ENTER, GLFW_MOD_ALT, true},
      {"Alt+Shift+Enter", GLFW_KEY_ENTER, GLFW_MOD_ALT | GLFW_MOD_SHIFT, true},
      {"Alt+keypad Enter", GLFW_KEY_KP_ENTER, GLFW_MOD_ALT, true},
      {"Enter", GLFW_KEY_ENTER, 0, false},
      {"Control+Enter", GLFW_KEY_ENTER, GLFW_MOD_CONTROL, false},
      {"Alt+Space", GLFW_KEY_SPACE, GLFW_MOD_ALT, false},
      {"F10", GLFW_KEY_F10, 0, false},
      {"F12", GLFW_KEY_F12, GLFW_MOD_ALT, false},
  };
  for (const FullScreenKeyCase& c : cases) {
    EXPECT_EQ(IsFullScreenKey(c.key, c.mods), c.fullScreen) << c.name;
    d->calls.clear();
    // No window: the switch itself does nothing, and the key is still kept
    // from the game.
    QzGlfwGame::OnKey(nullptr, c.key, 0, GLFW_PRESS, c.mods);
    // The false cases must be keys that have a code, as their log has to be non-empty. Keypad
    // Enter without Alt would not do: it translates to 0 and logs nothing.
    EXPECT_EQ(d->calls.empty(), c.fullScreen) << c.name;
  }
}

struct CharacterCase {
  int32_t glfwKey;
  int32_t code;
  int32_t character;  // 0: no character event
};

// Some keys send a character event besides the key event. Backspace, Tab, Enter and Escape send
// their own code, Delete sends 127, and the navigation keys and Insert send 65536 plus the code,
// so Page Up gives 65536 + 33 = 65569. Keys such as A and Space expect none here; typed text
// arrives through OnCharacter.
TEST_F(CallbackTest, PressAndRepeatAddTheKeysCharacterEvents) {
  const CharacterCase cases[] = {
      {GLFW_KEY_BACKSPACE, 8, 8},        {GLFW_KEY_TAB, 9, 9},
      {GLFW_KEY_ENTER, 13, 13},          {GLFW_KEY_ESCAPE, 27, 27},
      {GLFW_KEY_PAGE_UP, 33, 65569},     {GLFW_KEY_PAGE_DOWN, 34, 65570},
      {GLFW_KEY_END, 35, 65571},         {GLFW_KEY_HOME, 36, 65572},
      {GLFW_KEY_LEFT, 37, 65573},        {GLFW_KEY_UP, 38, 65574},
      {GLFW_KEY_RIGHT, 39, 65575},       {GLFW_KEY_DOWN, 40, 65576},
      {GLFW_KEY_INSERT, 45, 65581},      {GLFW_KEY_DELETE, 46, 127},
      {GLFW_KEY_A, 65, 0},               {GLFW_KEY_SPACE, 32, 0},
      {GLFW_KEY_KP_0, 96, 0},            {GLFW_KEY_F1, 112, 0},
  };
  for (const CharacterCase& c : cases) {
    SCOPED_TRACE(c.glfwKey);
    // A repeat must log exactly what a press does, character included, so holding a key keeps
    // producing both events.
    for (int action : {GLFW_PRESS, GLFW_REPEAT}) {
      d->calls.clear();
      QzGlfwGame::OnKey(nullptr, c.glfwKey, 0, action, 0);
      std::vector<std::string> expected = {"key 1 " + std::to_string(c.code)};
      // The order counts: the key event comes first, its character second.
      if (c.character) expected.push_back("key 3 " + std::to_string(c.character));
      EXPECT_EQ(d->calls, expected);
    }
    d->calls.clear();
    // A release gives the key event alone, even for keys that have a character.
    QzGlfwGame::OnKey(nullptr, c.glfwKey, 0, GLFW_RELEASE, 0);
    EXPECT_EQ(d->calls, std::vector<std::string>{"key 2 " + std::to_string(c.code)});
  }
}

TEST_F(CallbackTest, KeysWithoutACodeGiveNothing) {
  // These keys translate to 0, which suppresses press, repeat and release alike. No modifiers are
  // passed, so keypad Enter is not taken as the full-screen key.
  for (int key : {GLFW_KEY_KP_ENTER, GLFW_KEY_LEFT_ALT, GLFW_KEY_RIGHT_ALT, GLFW_KEY_CAPS_LOCK})
    for (int action : {GLFW_PRESS, GLFW_REPEAT, GLFW_RELEASE})
      QzGlfwGame::OnKey(nullptr, key, 0, action, 0);
  // A has a code, so here it is the unknown action that must stop the event.
  QzGlfwGame::OnKey(nullptr, GLFW_KEY_A, 0, 7, 0);  // an action GLFW does not define
  EXPECT_TRUE(d->calls.empty());
}

TEST_F(CallbackTest, CharactersScrollSizeAndPointer) {
  QzGlfwGame::OnCharacter(nullptr, 0xE9);
  // 0x1F600 is 128512, too large for 16 bits; it must arrive whole as one event, not as a
  // surrogate pair.
  QzGlfwGame::OnCharacter(nullptr, 0x1F600);
  QzGlfwGame::OnCursorPosition(nullptr, 12.5, 30);
  // Only the vertical amount is passed on, as the last number of the mouse line; the horizontal 3
  // is dropped. The position is sent as 0 0, not as the pointer's last place.
  QzGlfwGame::OnScroll(nullptr, 3, -2);
  // A resize logs no event; it shows only in the host's width and height.
  QzGlfwGame::OnWindowSize(nullptr, 320, 200);
  EXPECT_EQ(d->calls, (std::vector<std::string>{"key 3 233", "key 3 128512",
                                                "mouse 6 -1 12.5 30 0", "mouse 6 -1 0 0 -2"}));
  EXPECT_EQ(host.WindowWidth(), 320);
  EXPECT_EQ(host.WindowHeight(), 200);
}

// This host has a delegate attached, as in SetUp, but DispatchStart is never called on it, so
// neither the key nor the character may be delivered to that delegate.
TEST_F(CallbackTest, NothingReachesAGameThatHasNotStarted) {
  FakePlatform otherPlatform;
  QzGlfwGame fresh(&otherPlatform);
  RecordingDelegate* other = GcNew<RecordingDelegate>();
  fresh.AttachDelegate(other);
  QzGlfwGame::OnKey(nullptr, GLFW_KEY_A, 0, GLFW_PRESS, 0);
  QzGlfwGame::OnCharacter(nullptr, 'a');
  EXPECT_TRUE(other->calls.empty());
}

}  // namespace
