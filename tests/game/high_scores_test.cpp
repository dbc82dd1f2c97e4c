// The high-score table: placement, the saved files, reading them back, name
// entry and failed writes.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <random>

#include "game/game_state.h"
#include "game/start_up.h"
#include "game/high_scores.h"
#include "game/matching.h"
#include "game/my_app.h"
#include "runtime/convert.h"
#include "runtime/string.h"
#include "tests/game/support/game_fixture.h"
#include "tests/support/child_process.h"

namespace {

using gametest::GameTest;
using gametest::ReadFile;
using gametest::WriteFile;

// Entries 1..n get the scores, named "e01", "e02", ...; the rest are empty.
void SetTable(const std::vector<int32_t>& scores, int32_t hidden = 0) {
  // All eleven entries are emptied first, so names and scores left by an earlier case cannot show
  // through in TableText.
  for (int32_t i = 1; i <= HiddenSlot; ++i) {
    gameState.tableNames[i] = String();
    gameState.tableScores[i] = 0;
  }
  // The vector counts from 0 and the table from 1: scores[0] becomes entry 1, "e01", and scores[9]
  // becomes entry 10, "e10". The extra zero is added while i is below 9, which keeps these names
  // at three characters, the width of a name in the file.
  for (size_t i = 0; i < scores.size(); ++i) {
    std::string name = "e" + std::string(i < 9 ? "0" : "") + std::to_string(i + 1);
    gameState.tableNames[static_cast<int32_t>(i) + 1] = String::FromUtf8(name);
    gameState.tableScores[static_cast<int32_t>(i) + 1] = scores[i];
  }
  // Set after the loop, so this argument decides the hidden slot's score whatever the vector held.
  // With the default of 0 and at most ten scores the slot stays unnamed, and TableText shows it as
  // "-".
  gameState.tableScores[HiddenSlot] = hidden;
  if (hidden > 0) gameState.tableNames[HiddenSlot] = String("hid");
}

// "name score" for entries 1..11, empty entries as "-".
std::vector<std::string> TableText() {
  std::vector<std::string> rows;
  for (int32_t i = 1; i <= HiddenSlot; ++i) {
    // An entry counts as empty when it has neither a name nor a score. Entries such as "bbb 0" and
    // " 800" are therefore listed as they are, and the round-trip cases below depend on seeing
    // them.
    if (gameState.tableScores[i] == 0 && gameState.tableNames[i].IsEmpty()) {
      rows.push_back("-");
    } else {
      rows.push_back(gameState.tableNames[i].ToUtf8() + " " +
                     std::to_string(gameState.tableScores[i]));
    }
  }
  return rows;
}

// Pads the shown entries to ten with "-" and puts the hidden slot eleventh, which gives the same
// eleven rows as TableText. Pass at most ten shown entries, because resize silently drops the
// rest.
std::vector<std::string> Rows(std::vector<std::string> shown, std::string hidden = "-") {
  shown.resize(10, "-");
  shown.push_back(hidden);
  return shown;
}

// Accepts a name after a game that ended with s points.
void Accept(const char* name, int32_t s) {
  // Sets up the state that enter would leave and calls SaveHighScores directly, without TypeChar
  // or Update. The flag goes on and off again before the save, so no entry is pending when the
  // save runs.
  gameState.score = s;
  gameState.enteringName = true;
  gameState.playerName = String(name);
  gameState.enteringName = false;
  SaveHighScores();
}

// Ten filled entries leave just the hidden slot free, so one more score must either push entry 10
// into it or land there itself.
const std::vector<int32_t> FullTable = {1000, 900, 800, 700, 600, 500, 400, 300, 200, 100};

// ---- [SECTION] Placement ------------------------------------------------------------------

struct PlaceCase {
  const char* name;
  std::vector<int32_t> before;
  int32_t hiddenBefore;
  int32_t score;
  // The value PlaceScore returns: the entry taken, counted from 1, with 11 for the hidden slot and
  // 0 when the score was not placed.
  int32_t entry;
  std::vector<std::string> after;
};

// A new score goes below the entries that are higher or equal, and the ones under it move down by
// one. With the full table, 550 passes 1000 to 600 and takes entry 6; 500 to 200 move to entries 7
// to 10, and e10 with 100 lands in slot 11. A tie favours the older entry, so 100 does not
// displace a hidden 100 and the result is 0.
TEST_F(GameTest, ANewScoreIsInsertedAfterTheEntriesItDoesNotBeat) {
  const PlaceCase cases[] = {
      {"empty table", {}, 0, 500, 1, Rows({"new 500"})},
      {"above entry 1", {5000, 3000, 1000}, 0, 6000, 1,
       Rows({"new 6000", "e01 5000", "e02 3000", "e03 1000"})},
      {"between entries", {5000, 3000, 1000}, 0, 4000, 2,
       Rows({"e01 5000", "new 4000", "e02 3000", "e03 1000"})},
      {"equal scores: after the last equal one", {5000, 3000, 3000, 1000}, 0, 3000, 4,
       Rows({"e01 5000", "e02 3000", "e03 3000", "new 3000", "e04 1000"})},
      {"below the filled entries", {5000, 3000}, 0, 100, 3, Rows({"e01 5000", "e02 3000", "new 100"})},
      {"full table: entry 10 moves to the hidden slot", FullTable, 0, 550, 6,
       Rows({"e01 1000", "e02 900", "e03 800", "e04 700", "e05 600", "new 550", "e06 500",
             "e07 400", "e08 300", "e09 200"},
            "e10 100")},
      {"full table, new best", FullTable, 0, 2000, 1,
       Rows({"new 2000", "e01 1000", "e02 900", "e03 800", "e04 700", "e05 600", "e06 500",
             "e07 400", "e08 300", "e09 200"},
            "e10 100")},
      {"below entry 10, beating the hidden slot", FullTable, 0, 100, 11,
       Rows({"e01 1000", "e02 900", "e03 800", "e04 700", "e05 600", "e06 500", "e07 400",
             "e08 300", "e09 200", "e10 100"},
            "new 100")},
      {"below entry 10, not beating the hidden slot", FullTable, 100, 100, 0,
       Rows({"e01 1000", "e02 900", "e03 800", "e04 700", "e05 600", "e06 500", "e07 400",
             "e08 300", "e09 200", "e10 100"},
            "hid 100")},
  };
  for (const PlaceCase& c : cases) {
    SetTable(c.before, c.hiddenBefore);
    EXPECT_EQ(PlaceScore(String("new"), c.score), c.entry) << c.name;
    EXPECT_EQ(TableText(), c.after) << c.name;
  }
}

// ---- [SECTION] The files ------------------------------------------------------------------

TEST_F(GameTest, ScoresAreWrittenAsFiveCharacterPieces) {
  const std::pair<int32_t, const char*> cases[] = {
      {0, "00000"},     {50, "00050"},     {100, "00100"},    {2500, "02500"},
      {12300, "12300"}, {99999, "99999"},  {100000, "99999"}, {123400, "99999"},
      {-50, "-0050"},   {-9999, "-9999"},  {-10000, "-9999"},
  };
  // The text is always five characters wide, so values are clamped to what fits. 100000 becomes
  // "99999", and since the minus sign uses up one character, -10000 becomes "-9999". A wider piece
  // would shift the scores after it when the file is cut up again.
  for (auto [value, text] : cases) EXPECT_EQ(FormatScore(value).ToUtf8(), text) << value;
}

// The files have no separators: names are three characters each and scores five, and an entry is
// found by its position. The first score is too big for its piece on purpose: 123400 is written as
// 99999, and that is what comes back after the restart.
TEST_F(GameTest, SavedFilesHoldTheTableAndReadBackTheSame) {
  SetTable({});
  gameState.tableNames[1] = String("abc");
  gameState.tableScores[1] = 123400;
  gameState.tableNames[2] = String("z!9");
  gameState.tableScores[2] = 2500;
  gameState.tableNames[3] = String("qqq");
  gameState.tableScores[3] = 100;
  ASSERT_TRUE(WriteHighScoreFiles(String("kelvaran://data/")));
  EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "abcz!9qqq");
  EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "999990250000100");
  // Both temporary files must be gone once the save has succeeded.
  EXPECT_FALSE(twtest::FileExists(dataDir + "/score_names.dat.tmp"));
  EXPECT_FALSE(twtest::FileExists(dataDir + "/score_data.dat.tmp"));

  // Restart brings in the text of the saved files, as savedNamesText shows, while the entries are
  // filled from it by ParseSavedScores. Both calls are needed, in this order, before the table can
  // be compared with what was saved.
  Restart();
  EXPECT_EQ(gameState.savedNamesText.ToUtf8(), "abcz!9qqq");
  ParseSavedScores();
  EXPECT_EQ(TableText(), Rows({"abc 99999", "z!9 2500", "qqq 100"}));
}

TEST_F(GameTest, AcceptingANameSavesTheGameScore) {
  gameState.score = 4500;
  gameState.enteringName = true;
  gameState.playerName = String("abc");
  // 13 is the enter character. TypeChar only hands it over; the name is accepted and the files are
  // written during the Update that follows.
  TypeChar(13);
  Update();
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "abc");
  EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "04500");
}

// Existing files are put in place first, so the test can tell a skipped save from one that
// rewrites the table. Enter still ends the name entry, but "abc" appears neither in memory nor on
// disk.
TEST_F(GameTest, AScoreOfZeroStoresAndWritesNothing) {
  WriteFile(dataDir + "/score_names.dat", "old");
  WriteFile(dataDir + "/score_data.dat", "00100");
  Restart();
  ParseSavedScores();
  gameState.score = 0;
  gameState.enteringName = true;
  gameState.playerName = String("abc");
  TypeChar(13);
  Update();
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(TableText(), Rows({"old 100"}));
  EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "old");
  EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "00100");
}

struct ParseCase {
  const char* name;
  std::string namesBytes, scoresBytes;
  std::vector<std::string> table;
};

TEST_F(GameTest, SavedTextsAreCutIntoFixedPieces) {
  // "abcde" is cut into "abc" and "de", and "0010000500" into 100 and 500; a last piece that is
  // too short is still used, so "001" gives 1. The UTF-16 strings carry an explicit length because
  // they contain zero bytes. The literals are split so that a hex escape does not swallow a
  // following "a" and a "\0" does not join a following "0" into one octal escape.
  const ParseCase cases[] = {
      {"no files", "<none>", "<none>", Rows({})},
      {"empty files", "", "", Rows({})},
      {"short files", "abcde", "0010000500", Rows({"abc 100", "de 500"})},
      {"a cut score piece", "abc", "001", Rows({"abc 1"})},
      {"byte-order mark", "\xEF\xBB\xBF" "abcdef", "\xEF\xBB\xBF" "0030000200",
       Rows({"abc 300", "def 200"})},
      {"UTF-16 with its mark", std::string("\xFF\xFE" "a\0b\0c\0d\0", 10),
       std::string("\xFF\xFE" "0\0" "0\0" "7\0" "0\0" "0\0", 12), Rows({"abc 700", "d 0"})},
      {"not numeric", "abcdef", "xxxxx00200", Rows({"abc 0", "def 200"})},
      {"invalid UTF-8 falls back to one byte per character", "\xE9t\xE9", "00100",
       Rows({"\xC3\xA9t\xC3\xA9 100"})},
  };
  for (const ParseCase& c : cases) {
    std::remove((dataDir + "/score_names.dat").c_str());
    std::remove((dataDir + "/score_data.dat").c_str());
    if (c.namesBytes != "<none>") WriteFile(dataDir + "/score_names.dat", c.namesBytes);
    if (c.scoresBytes != "<none>") WriteFile(dataDir + "/score_data.dat", c.scoresBytes);
    Restart();
    ParseSavedScores();
    EXPECT_EQ(TableText(), c.table) << c.name;
  }
}

// ---- [SECTION] Files from elsewhere survive a save ------------------------------------------

struct OddFiles {
  const char* name;
  std::string namesBytes, scoresBytes;
  int32_t newScore;  // placed under "new" before the save; 0 places nothing
  std::vector<std::string> table;  // after the restart
};

// Saves the table as it stands (or with a new score placed), restarts and
// reads the files back: the very same entries, names with their scores.
TEST_F(GameTest, ASaveOfAnyReadTableReadsBackTheSameTable) {
  // A gap in mid-table has to keep its width in both files, or later names would slip to other
  // scores. In the 750 case the entries after 900 have no names, so "new" must be written as the
  // third name piece, not straight after "ab". In the U+FEFF case the first mark is dropped as the
  // byte-order mark and the second belongs to the name, which must still hold after the save. The
  // surrogate pair counts as two of the three units in its name.
  const OddFiles cases[] = {
      {"a score below 100 in mid-table", "aaabbbccc", "005000005000300", 0,
       Rows({"aaa 500", "bbb 50", "ccc 300"})},
      {"zero and non-numeric scores in mid-table", "aaabbbcccddd", "00500xxxxx0000000300", 0,
       Rows({"aaa 500", "bbb 0", "ccc 0", "ddd 300"})},
      {"negative scores", "aaabbbccc", "00500-0050  -7", 0, Rows({"aaa 500", "bbb -50", "ccc -7"})},
      {"a new score below empty-named entries", "ab", "009000080000700", 750,
       Rows({"ab 900", " 800", "new 750", " 700"})},
      {"short names and padding", "a  bb ccc", "003000020000100", 250,
       Rows({"a 300", "new 250", "bb 200", "ccc 100"})},
      {"names beyond the scores", "aaabbbccc", "00500", 0, Rows({"aaa 500", "bbb 0", "ccc 0"})},
      {"a name starting with U+FEFF", "\xEF\xBB\xBF\xEF\xBB\xBF" "bcdef", "0030000200", 0,
       Rows({"\xEF\xBB\xBF" "bc 300", "def 200"})},
      {"not UTF-8: one character per byte", "\xF0\x9F\x98\x80zz", "0030000200", 0,
       Rows({"\xC3\xB0\xC2\x9F\xC2\x98 300", "\xC2\x80zz 200"})},
      {"UTF-16 with a surrogate pair", std::string("\xFF\xFE\x3D\xD8\x00\xDE" "a\0b\0", 10), "0030000200", 0,
       Rows({"\xED\xA0\xBD\xED\xB8\x80" "a 300", "b 200"})},
  };
  for (const OddFiles& c : cases) {
    WriteFile(dataDir + "/score_names.dat", c.namesBytes);
    WriteFile(dataDir + "/score_data.dat", c.scoresBytes);
    Restart();
    ParseSavedScores();
    // The score is placed in memory only, before the copy is taken, so the save below has to carry
    // it through the files.
    if (c.newScore > 0) PlaceScore(String("new"), c.newScore);
    std::vector<std::string> inMemory = TableText();
    ASSERT_TRUE(WriteHighScoreFiles(String("kelvaran://data/"))) << c.name;
    Restart();
    ParseSavedScores();
    // Two comparisons are made because a reader that loses the same detail both times would still
    // match itself. The second one checks against a table written out by hand.
    EXPECT_EQ(TableText(), inMemory) << c.name;
    EXPECT_EQ(TableText(), c.table) << c.name;
  }
}

// The same round trip on the two texts alone, for many random texts built
// from the units that matter to the format (the shape a fuzzer drives).
TEST(HighScoreTexts, ParseFormatParseIsTheSameTable) {
  // Digits, signs and blanks exercise the score pieces; zero, U+FEFF, the two surrogates and
  // 0xFFFF exercise the step to bytes and back.
  const uint16_t pool[] = {'a', 'z', '!', '0', '1', '9', '-', '+', ' ', '\t', 0, 0xE9, 0xFEFF, 0xD83D, 0xDE00, 0xFFFF};
  // The seed is fixed, so each run goes through the same texts and a failing round can be
  // repeated.
  std::mt19937 random(5);
  // Gives a text of 0 to `most` units, both ends included, so empty texts and pieces cut off in
  // the middle come up as well.
  auto randomText = [&](int32_t most) {
    std::vector<uint16_t> units(random() % static_cast<uint32_t>(most + 1));
    for (uint16_t& u : units) u = pool[random() % (sizeof pool / sizeof pool[0])];
    return String::FromUnits(units.data(), static_cast<int32_t>(units.size()));
  };
  // Turns the text into UTF-8 bytes and decodes them as file contents, without touching the disk.
  // This is the step where a leading U+FEFF or a lone surrogate could change.
  auto throughFile = [](const String& text) {
    std::string bytes = text.ToUtf8();
    return DecodeText(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
  };
  for (int round = 0; round < 5000; ++round) {
    // Eleven names take 33 units and eleven scores 55, so 34 goes one unit past the names and 54
    // stops one short of the scores. The random text itself need not come back unchanged; the
    // first parse settles it into a table, and that table is what must survive formatting and
    // parsing.
    HighScoreTable table = ParseHighScoreTexts(randomText(34), randomText(54));
    HighScoreTexts texts = FormatHighScoreTexts(table);
    HighScoreTable again = ParseHighScoreTexts(throughFile(texts.names), throughFile(texts.scores));
    ASSERT_TRUE(again == table) << "round " << round << ": " << texts.names.ToUtf8() << " / "
                                << texts.scores.ToUtf8();
  }
}

// ---- [SECTION] Name entry ------------------------------------------------------------------

TEST_F(GameTest, TheNameAlphabetHasExactlyItsThirtySevenCharacters) {
  // The whole 16-bit range is counted and then the 37 expected characters are checked one by one;
  // together these rule out any other character. Capitals are therefore not name characters here,
  // although typing 'A' gives "a": the change to a small letter is made elsewhere in name entry.
  int32_t accepted = 0;
  for (int32_t c = 0; c < 0x10000; ++c) accepted += IsNameChar(c) ? 1 : 0;
  EXPECT_EQ(accepted, 37);
  for (const char* p = "abcdefghijklmnopqrstuvwxyz!1234567890"; *p; ++p) EXPECT_TRUE(IsNameChar(*p));
}

struct TypingCase {
  const char* name;
  std::vector<std::vector<int32_t>> updates;  // characters typed before each update
  const char* expectedName;
  bool stillEntering;
};

// The inner lists matter: their characters are all typed before a single Update, which must take
// them in order and not just the last one. For a, b, 8, c the name goes "a", "ab", "a", "ac". Once
// 13 has accepted "abc", the 8 typed after it no longer shortens the name. Enter on fewer than
// three characters leaves the entry open.
TEST_F(GameTest, NameEntryTakesEveryCharacterTypedInOrder) {
  const TypingCase cases[] = {
      {"three letters", {{'a'}, {'b'}, {'c'}}, "abc", true},
      {"upper case counts as lower case, other marks ignored", {{'A'}, {'b'}, {' '}, {'?'}, {'Z'}}, "abz", true},
      {"digits and the mark", {{'1'}, {'0'}, {'!'}}, "10!", true},
      {"a fourth character ignored", {{'a'}, {'b'}, {'c'}, {'d'}}, "abc", true},
      {"backspace removes the last character", {{'a'}, {'b'}, {'c'}, {8}}, "ab", true},
      {"delete removes the last character", {{'a'}, {'b'}, {127}}, "a", true},
      {"backspace on an empty name", {{8}, {'x'}}, "x", true},
      {"enter before the third character", {{'a'}, {'b'}, {13}}, "ab", true},
      {"enter after three", {{'a'}, {'b'}, {'c'}, {13}}, "abc", false},
      {"two characters in one update: both", {{'a', 'b'}, {'c'}}, "abc", true},
      {"a quickly typed name and enter in one update", {{'x', 'y', 'z', 13}}, "xyz", false},
      {"enter, then more typing in the same update", {{'a', 'b', 'c', 13, 8}}, "abc", false},
      {"backspace between characters of one update", {{'a', 'b', 8, 'c'}}, "ac", true},
  };
  for (const TypingCase& c : cases) {
    // Each case needs a fresh start, so that no name is carried over from the case before.
    Restart();
    gameState.score = 0;  // nothing to save
    gameState.enteringName = true;
    for (const auto& typed : c.updates) {
      for (int32_t ch : typed) TypeChar(ch);
      Update();
    }
    EXPECT_EQ(gameState.playerName.ToUtf8(), c.expectedName) << c.name;
    EXPECT_EQ(gameState.enteringName, c.stillEntering) << c.name;
  }
}

TEST_F(GameTest, ANameFinishedDuringTheNextGameStoresTheEndedGamesScore) {
  // Game over with 700 points; the final board still completes a run.
  gameState.inTitle = true;
  gameState.enteringName = true;
  gameState.score = 700;
  // The run of three adds 100 after the game has ended, taking 700 to 800. The table must get this
  // later total, not the score at the moment the name entry began.
  SetBoard({"111..."});
  MatchAndSettle();
  EXPECT_EQ(gameState.score, 800);
  TypeChar('a');
  Update();
  PressKey(32);  // a new game starts before the name is accepted
  Update();
  ASSERT_FALSE(gameState.inTitle);
  ReleaseKey(32);
  // Set to a value unlike 800, so that storing the running game's score would show up in the table
  // and in the file.
  gameState.score = 300;  // the running game scores
  // The name is spread over both games: 'a' was typed on the title, 'b', 'c' and enter arrive
  // during play. The save must leave the running score at 300.
  for (int32_t ch : {int32_t{'b'}, int32_t{'c'}, int32_t{13}}) {
    TypeChar(ch);
    Update();
  }
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(gameState.score, 300);
  EXPECT_EQ(TableText(), Rows({"abc 800"}));
  EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "00800");
}

// Closing the window while a name is typed keeps a complete name as enter
// would; what the player typed just before closing counts.
struct ClosingCase {
  const char* name;
  const char* typedBefore;      // taken by an update before the close
  const char* typedAtClose;     // typed, not yet taken by an update
  bool nextGameStarted;         // a new game scores 300 while the name is pending
  const char* expectNames;      // the names file afterwards ("" when none)
  const char* expectScores;
};

// Closing saves a pending name when it has three characters, counting those that no update has
// taken yet. In the mended case "abx" is already in the name, and the waiting backspace and 'c'
// turn it into "abc" during the close. With two characters no files are written and the entry
// stays pending.
TEST_F(GameTest, ClosingWhileANameIsTypedSavesACompleteName) {
  const ClosingCase cases[] = {
      {"three characters typed", "abc", "", false, "abc", "01200"},
      {"the third typed just before closing", "ab", "c", false, "abc", "01200"},
      {"a slip mended just before closing", "abx", "\bc", false, "abc", "01200"},
      {"two characters cannot be kept", "ab", "", false, "", ""},
      {"nothing typed", "", "", false, "", ""},
      {"during the next game: the ended game's score", "abc", "", true, "abc", "01200"},
  };
  for (const ClosingCase& c : cases) {
    SCOPED_TRACE(c.name);
    for (const char* file : {"/score_names.dat", "/score_data.dat"}) std::remove((dataDir + file).c_str());
    Restart();
    gameState.inTitle = true;
    gameState.enteringName = true;
    gameState.score = 1200;
    for (const char* ch = c.typedBefore; *ch; ++ch) TypeChar(*ch);
    // A single update takes the whole of typedBefore, so what is typed later is the part still
    // waiting at the close.
    Update();
    if (c.nextGameStarted) {
      // The new game starts with the name still pending, and its 300 must not replace the 1200
      // that the name belongs to.
      StartGame();
      gameState.score = 300;
    }
    for (const char* ch = c.typedAtClose; *ch; ++ch) TypeChar(*ch);  // '\b' is the backspace character
    app->OnAppClose();
    EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), c.expectNames);
    EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), c.expectScores);
    EXPECT_EQ(gameState.enteringName, std::string(c.expectNames).empty())
        << "a name left unsaved stays pending";
  }
}

// A score alone is not enough to save: with no name entry pending, closing must not create either
// file.
TEST_F(GameTest, ClosingWithNoNameBeingTypedWritesNothing) {
  gameState.score = 900;
  app->OnAppClose();
  EXPECT_FALSE(twtest::FileExists(dataDir + "/score_names.dat"));
  EXPECT_FALSE(twtest::FileExists(dataDir + "/score_data.dat"));
}

// ---- [SECTION] Failed writes ---------------------------------------------------------------

struct FailureCase {
  const char* name;
  const char* directoryInTheWay;  // a folder where this file should be
};

// The two files are replaced together or not at all. Whichever one is blocked, the other must keep
// its old contents, because new names beside old scores would pair up wrongly. The new entry stays
// in the table in memory.
TEST_F(GameTest, AFailedSaveLeavesTheOldFilesAndKeepsTheEntry) {
  const FailureCase cases[] = {
      {"names target is a folder", "score_names.dat"},
      {"scores target is a folder", "score_data.dat"},
  };
  for (const FailureCase& c : cases) {
    // The whole folder is cleared with rm because the previous case left a directory there under a
    // file's name.
    std::string command = "rm -rf '" + dataDir + "'/*";
    ASSERT_EQ(std::system(command.c_str()), 0);
    WriteFile(dataDir + "/score_names.dat", "old");
    WriteFile(dataDir + "/score_data.dat", "00100");
    std::string blocked = dataDir + "/" + c.directoryInTheWay;
    // The file has to go first, since mkdir fails when the name is already taken.
    std::remove(blocked.c_str());
    ASSERT_EQ(mkdir(blocked.c_str(), 0755), 0);
    std::string other = std::string(c.directoryInTheWay) == "score_names.dat"
                            ? dataDir + "/score_data.dat"
                            : dataDir + "/score_names.dat";
    // Read before the save, so the unblocked file can be compared byte for byte afterwards.
    std::string otherBefore = ReadFile(other);

    Restart();
    ParseSavedScores();
    gameState.score = 900;
    gameState.enteringName = true;
    gameState.playerName = String("abc");
    TypeChar(13);
    Update();  // must not throw

    EXPECT_FALSE(gameState.enteringName) << c.name;
    EXPECT_EQ(gameState.tableNames[1].ToUtf8(), "abc") << c.name;
    EXPECT_EQ(gameState.tableScores[1], 900) << c.name;
    EXPECT_EQ(ReadFile(other), otherBefore) << c.name;
    struct stat info;
    EXPECT_EQ(stat(blocked.c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode)) << c.name;
    // A failed save must also clear away its working files, both the temporary ones and the
    // backups.
    for (const char* leftover : {"/score_names.dat.tmp", "/score_data.dat.tmp",
                                 "/score_names.dat.bak", "/score_data.dat.bak"})
      EXPECT_FALSE(twtest::FileExists(dataDir + leftover)) << c.name << leftover;
  }
}

TEST_F(GameTest, AMissingDataFolderWritesNothingAndPlaysOn) {
  // The path points to a folder that does not exist. The save must not create it, yet the name
  // entry ends and the entry stays in memory.
  gametest::TheFolderHost().dataFolder = dataDir + "/gone";
  gameState.score = 900;
  gameState.enteringName = true;
  gameState.playerName = String("abc");
  TypeChar(13);
  Update();
  EXPECT_FALSE(gameState.enteringName);
  EXPECT_EQ(TableText(), Rows({"abc 900"}));
  struct stat info;
  EXPECT_NE(stat((dataDir + "/gone").c_str(), &info), 0);
  EXPECT_FALSE(WriteHighScoreFiles(String("kelvaran://data/")));
}

// ---- [SECTION] Two running copies -------------------------------------------------------

// Two copies of the game, started on the same table, accept a name at the
// same instant, round after round: each save must start from the other's.
TEST_F(GameTest, TwoCopiesSavingAtOnceKeepBothScores) {
  for (int round = 0; round < 10; ++round) {
    // Each round goes back to the same one-entry table, so the expected result does not depend on
    // the rounds before.
    WriteFile(dataDir + "/score_names.dat", "old");
    WriteFile(dataDir + "/score_data.dat", "00100");
    Restart();
    ParseSavedScores();
    // Both accept once both are ready: the second child run goes through
    // this round's set-up again before its call, which must not land while
    // the first is saving. The marks are the round's own.
    const std::string marks = dataDir + "/round-" + std::to_string(round);
    std::vector<twtest::ChildRun> copies;
    for (const char* name : {"aaa", "bbb"}) {
      // The name is captured by value because the loop variable moves on to the next copy. The
      // child leaves through _exit, so it runs none of the test program's exit handlers; status 2
      // means the go mark never came, 1 that the save failed and 0 that it worked.
      copies.push_back(twtest::StartInChild([&, name] {
        WriteFile(marks + "-ready-" + name, "");
        if (!twtest::WaitForFile(marks + "-go")) _exit(2);
        Accept(name, name[0] == 'a' ? 500 : 300);
        _exit(scoresUnsaved ? 1 : 0);
      }));
    }
    // An EXPECT rather than an ASSERT, so the go mark is still written and both copies are waited
    // for if one was not ready in time.
    EXPECT_TRUE(twtest::WaitForFile(marks + "-ready-aaa") && twtest::WaitForFile(marks + "-ready-bbb"));
    WriteFile(marks + "-go", "");
    for (twtest::ChildRun& copy : copies) {
      twtest::ChildResult result = copy.Wait();
      EXPECT_TRUE(result.exited && result.exitStatus == 0) << result.exitStatus << " " << result.err;
    }
    // The order is 500, 300, 100 whichever copy saves first. If one copy had started from a table
    // without the other's entry, "aaa" or "bbb" would be missing.
    EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "aaabbbold") << round;
    EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "005000030000100") << round;
  }
}

// A save places its entry into the table on disk, not into the one this
// copy read at start-up; entries written since by another copy stay.
TEST_F(GameTest, ASaveStartsFromTheTableOnDisk) {
  // Read before any files exist here, so this copy's table is empty when the other save appears.
  // Writing from memory would leave "abc" alone in the file and lose "xyz".
  ParseSavedScores();
  WriteFile(dataDir + "/score_names.dat", "xyz");  // another copy saved meanwhile
  WriteFile(dataDir + "/score_data.dat", "00700");
  Accept("abc", 400);
  EXPECT_EQ(TableText(), Rows({"xyz 700", "abc 400"}));
  EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "xyzabc");
  EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "0070000400");
}

// ---- [SECTION] Where the data folder cannot be written -------------------------------------

// The data folder is made read-only to an ordinary user and the body runs
// as one: as root (who writes through mode bits) in a child that becomes
// "nobody", the per-user base folder handed to that user first.
twtest::ChildResult RunWithDataReadOnly(const std::string& dataDir, const std::string& userBase,
                                        const std::function<void()>& body) {
  // Mode 0555 lets the folder be listed and its files read, but nothing in it created, renamed or
  // removed. It is set to 0700 afterwards so the test can go on using the folder. An empty
  // userBase hands nothing over.
  chmod(dataDir.c_str(), 0555);
  std::vector<std::string> handedOver;
  if (!userBase.empty()) handedOver.push_back(userBase);
  twtest::ChildResult result = twtest::RunAsOrdinaryUser(handedOver, body);
  chmod(dataDir.c_str(), 0700);
  return result;
}

// The table the child shows, then what its save did.
void ShowTable() {
  // The child's table is out of the parent's reach, so it is printed as one line, each entry ended
  // by ";", and compared as text.
  std::string rows;
  for (const std::string& row : TableText()) rows += row + ";";
  std::printf("%s unsaved=%d\n", rows.c_str(), scoresUnsaved ? 1 : 0);
}

// Sets up an installed game with a shipped one-entry table in a folder that will be read-only, and
// a per-user folder below a temporary home. The child runs see both through the folder host.
class ReadOnlyDataTest : public GameTest {
 protected:
  void SetUp() override {
    GameTest::SetUp();
    home = std::make_unique<twtest::TempFolder>("tw-home");
    // Other users need to get through both folders, since the child does not run as their owner
    // when the tests run as root.
    chmod(home->Root().c_str(), 0755);
    chmod(dataDir.c_str(), 0755);
    WriteFile(dataDir + "/score_names.dat", "shp");
    WriteFile(dataDir + "/score_data.dat", "00500");
    std::remove((dataDir + "/score_files.lock").c_str());  // made by the set-up's start
    // The path ends in a slash because file names are appended to it directly. The folder is not
    // created here; the first save has to make it.
    userDir = home->Root() + "/share/tumblewick/";
    gametest::TheFolderHost().userFolder = userDir;
  }
  void TearDown() override {
    home.reset();
    GameTest::TearDown();
  }
  // Starts the game, shows the table, accepts abc with 900 and shows it again.
  twtest::ChildResult PlayOnce(const std::string& userBase) {
    return RunWithDataReadOnly(dataDir, userBase, [] {
      InitGameState();
      ParseSavedScores();
      ShowTable();
      Accept("abc", 900);
      ShowTable();
    });
  }
  void ExpectShippedFilesUntouched() {
    EXPECT_EQ(ReadFile(dataDir + "/score_names.dat"), "shp");
    EXPECT_EQ(ReadFile(dataDir + "/score_data.dat"), "00500");
    // The lock file counts too: a save that falls back to the per-user folder must not leave one
    // in the data folder.
    EXPECT_FALSE(twtest::FileExists(dataDir + "/score_files.lock"));
  }

  std::unique_ptr<twtest::TempFolder> home;
  std::string userDir;
};

TEST_F(ReadOnlyDataTest, AScoreIsSavedInThePerUserFolderStartingFromTheShippedTable) {
  twtest::ChildResult child = PlayOnce(home->Root());
  ASSERT_EQ(child.exitStatus, twtest::ChildReturned) << child.err;
  EXPECT_EQ(child.out,
            "shp 500;-;-;-;-;-;-;-;-;-;-; unsaved=0\n"
            "abc 900;shp 500;-;-;-;-;-;-;-;-;-; unsaved=0\n");
  EXPECT_EQ(child.err, "");
  EXPECT_EQ(ReadFile(userDir + "score_names.dat"), "abcshp");
  EXPECT_EQ(ReadFile(userDir + "score_data.dat"), "0090000500");
  struct stat info;
  // Both levels were missing and had to be created, each open to its owner alone.
  for (const std::string& made : {home->Root() + "/share", userDir}) {
    ASSERT_EQ(stat(made.c_str(), &info), 0) << made;
    EXPECT_EQ(info.st_mode & 0777, 0700u) << made;
  }
  ExpectShippedFilesUntouched();
  // The next start shows the player's table, and the next save adds to it.
  child = PlayOnce("");
  // The table now comes from the per-user folder, so "shp" appears once and is not merged in
  // again. The second 900 goes below the first, as equal scores do.
  EXPECT_EQ(child.out,
            "abc 900;shp 500;-;-;-;-;-;-;-;-;-; unsaved=0\n"
            "abc 900;abc 900;shp 500;-;-;-;-;-;-;-;-; unsaved=0\n");
  EXPECT_EQ(ReadFile(userDir + "score_names.dat"), "abcabcshp");
  ExpectShippedFilesUntouched();
}

// A names file without its scores, or the reverse, cannot give a full table, so start-up falls
// back to the shipped pair instead of mixing the two folders.
TEST_F(ReadOnlyDataTest, APerUserTableIsReadOnlyWhenBothFilesAreThere) {
  const struct {
    const char* name;
    const char* namesBytes;  // nullptr: no such file
    const char* scoresBytes;
    const char* shownFirst;
  } cases[] = {
      {"both files", "usr", "01000", "usr 1000;-;-;-;-;-;-;-;-;-;-; unsaved=0\n"},
      {"names only", "usr", nullptr, "shp 500;-;-;-;-;-;-;-;-;-;-; unsaved=0\n"},
      {"scores only", nullptr, "01000", "shp 500;-;-;-;-;-;-;-;-;-;-; unsaved=0\n"},
  };
  for (const auto& c : cases) {
    std::string command = "rm -rf '" + home->Root() + "/share'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    home->MakeFolder("share/tumblewick");
    if (c.namesBytes) WriteFile(userDir + "score_names.dat", c.namesBytes);
    if (c.scoresBytes) WriteFile(userDir + "score_data.dat", c.scoresBytes);
    // The files were made by the test's own user, so the child needs read permission; the capital
    // X adds search permission to the folders without making plain files executable.
    command = "chmod -R a+rX '" + home->Root() + "'";
    ASSERT_EQ(std::system(command.c_str()), 0);
    twtest::ChildResult child = PlayOnce("");
    // Compares the first line alone, the table at start-up, because the save is not the subject
    // here. If there is no newline, npos + 1 wraps to 0 and the comparison gets an empty string.
    EXPECT_EQ(child.out.substr(0, child.out.find('\n') + 1), c.shownFirst) << c.name;
    ExpectShippedFilesUntouched();
  }
}

// No folder can take the save: the entry stays on the title screen, one line
// on standard error says why, and the next save that can write keeps it.
TEST_F(ReadOnlyDataTest, WithNowhereToSaveTheEntryStaysAndTheNextSaveKeepsIt) {
  // The second path lies inside the read-only data folder, so creating it fails. Its expected
  // message stops before the reason, and the check below compares just the beginning.
  const struct {
    const char* name;
    std::string userFolder;
    const char* why;
  } cases[] = {
      {"no home", "", "Tumblewick: the high scores could not be saved: there is no home folder"},
      {"a per-user folder that cannot be made", dataDir + "/share/tumblewick/",
       "Tumblewick: the high scores could not be saved: "},
  };
  for (const auto& c : cases) {
    gametest::TheFolderHost().userFolder = c.userFolder;
    std::string goodUser = userDir;
    twtest::ChildResult child = RunWithDataReadOnly(dataDir, home->Root(), [&] {
      InitGameState();
      ParseSavedScores();
      Accept("abc", 900);
      ShowTable();
      // From here on a save can succeed. Accepting "def" must write "abc" as well, which so far
      // exists in memory only, and the unsaved mark goes back to 0.
      gametest::TheFolderHost().userFolder = goodUser;
      Accept("def", 200);
      ShowTable();
    });
    EXPECT_EQ(child.out,
              "abc 900;shp 500;-;-;-;-;-;-;-;-;-; unsaved=1\n"
              "abc 900;shp 500;def 200;-;-;-;-;-;-;-;-; unsaved=0\n")
        << c.name;
    EXPECT_EQ(child.err.rfind(c.why, 0), 0u) << c.name << ": " << child.err;
    // One line in all: the failed save reports once and the later, successful one adds nothing.
    EXPECT_EQ(std::count(child.err.begin(), child.err.end(), '\n'), 1) << c.name << child.err;
    EXPECT_EQ(ReadFile(userDir + "score_names.dat"), "abcshpdef") << c.name;
    ExpectShippedFilesUntouched();
    // Without this the next case would start with the per-user table just saved instead of the
    // shipped one.
    std::string command = "rm -rf '" + home->Root() + "/share'";
    ASSERT_EQ(std::system(command.c_str()), 0);
  }
}

}  // namespace
