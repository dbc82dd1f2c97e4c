// Replay files: what is written reads back the same, a damaged or cut file
// of any kind is turned down with a reason, and the stored replay shows only
// a good file of this game's version, saying once on standard error why
// another is not shown.
//
// With TW_WRITE_REPLAY_SEEDS naming a folder, the round-trip replays, two
// damaged files and a bare body are also written there (the replay fuzzer's
// seeds, fuzz/make-seeds.sh).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
#include <limits>
#include <string>
#include <vector>

#include "game/identity.h"
#include "game/replay.h"
#include "game/replay_file.h"
#include "runtime/string.h"
#include "tests/game/support/game_fixture.h"
#include "tests/game/support/recorded_replay.h"
#include "tests/support/replay_bytes.h"

namespace {

using gametest::AddRun;
using gametest::GameTest;
using gametest::RecordedText;

constexpr int32_t Int32Min = std::numeric_limits<int32_t>::min();
constexpr int32_t Int32Max = std::numeric_limits<int32_t>::max();

// ---- Building replays and their bytes

ControlFrame Frame(uint32_t held, std::initializer_list<std::pair<PressControl, int>> presses = {},
                   std::vector<int32_t> chars = {}) {
  ControlFrame f;
  f.held = held;
  for (auto [control, count] : presses) f.presses[control] = static_cast<uint8_t>(count);
  f.chars = std::move(chars);
  return f;
}

ReplayStep Step(std::vector<ControlFrame> updates, bool birds = false) {
  ReplayStep s;
  s.updates = std::move(updates);
  s.birds = birds;
  return s;
}

Replay Base() {
  Replay r;
  r.gameVersion = TumblewickVersion;
  r.player = "abc";
  r.score = 1200;
  r.start.seed = 12345;
  r.start.tick = 2;
  r.start.pieceColumn = 3;
  r.start.pieceBottom = 1;
  r.start.pieceMiddle = 2;
  r.start.pieceTop = 3;
  return r;
}

// A replay with a few steps, the one damaged below.
Replay Small() {
  Replay r = Base();
  r.start.table = {{"abc", 900}, {"z!9", 100}};
  AddRun(r, Step({Frame(1u << HeldKeyLeft, {{PressKeyLeft, 1}})}));
  AddRun(r, Step({}, true));
  AddRun(r, Step({Frame(0), Frame(1u << HeldAnyHit, {{PressKeySpace, 2}})}, true));
  AddRun(r, Step({}, true));
  return r;
}

// Unsigned LEB128, as the file's bytes hold every integer.
std::string Leb(std::initializer_list<uint64_t> numbers) {
  std::string out;
  for (uint64_t v : numbers) {
    while (v >= 0x80) {
      out += static_cast<char>((v & 0x7F) | 0x80);
      v >>= 7;
    }
    out += static_cast<char>(v);
  }
  return out;
}

std::string Repeated(const std::string& piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}

using twtest::ReplayCheck;
using twtest::ReplayBase64Lines;

// The text's lines before "steps".
std::string HeaderOf(const std::string& text) { return text.substr(0, text.find("\nsteps ") + 1); }

// A file with the header of text and the given bytes, whose check matches
// them: a fault in the bytes is then found by reading them, not by the check.
std::string WithBody(const std::string& text, const std::string& bytes, int64_t steps) {
  return HeaderOf(text) + "steps " + std::to_string(steps) + " " +
         std::to_string(ReplayCheck(bytes)) + "\n" + ReplayBase64Lines(bytes);
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(at, end - at));
    at = end + 1;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

std::string WithLine(const std::string& text, size_t index, const std::string& line) {
  std::vector<std::string> lines = Lines(text);
  lines[index] = line;
  return Joined(lines);
}

std::string WithoutLine(const std::string& text, size_t index) {
  std::vector<std::string> lines = Lines(text);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  return Joined(lines);
}

void ExpectSameReplay(const Replay& got, const Replay& want, const std::string& name) {
  EXPECT_EQ(got.gameVersion, want.gameVersion) << name;
  EXPECT_EQ(got.player, want.player) << name;
  EXPECT_EQ(got.score, want.score) << name;
  EXPECT_TRUE(got.start == want.start) << name;
  EXPECT_EQ(got.start.table.size(), want.start.table.size()) << name;
  EXPECT_EQ(got.steps, want.steps) << name;
  ASSERT_EQ(got.runs.size(), want.runs.size()) << name;
  for (size_t i = 0; i < got.runs.size(); ++i) {
    EXPECT_EQ(got.runs[i].repeat, want.runs[i].repeat) << name << ", run " << i;
    EXPECT_TRUE(got.runs[i].step == want.runs[i].step) << name << ", run " << i;
  }
}

// Writes a seed for the replay fuzzer when TW_WRITE_REPLAY_SEEDS names a folder.
void WriteSeed(const std::string& name, const std::string& text) {
  const char* folder = std::getenv("TW_WRITE_REPLAY_SEEDS");
  if (folder == nullptr || *folder == '\0') return;
  std::ofstream(std::string(folder) + "/" + name, std::ios::binary) << text;
}

// ---- [SECTION] Round trips ----------------------------------------------------------------

struct RoundTrip {
  const char* name;  // also the seed's file name
  Replay replay;
};

std::vector<RoundTrip> RoundTrips() {
  std::vector<RoundTrip> cases;
  cases.push_back({"no-steps", Base()});

  Replay repeated = Base();
  AddRun(repeated, Step({Frame(1u << HeldKeyDown)}, true), 1000);
  cases.push_back({"one-run-of-1000", repeated});

  Replay longest = Base();
  AddRun(longest, Step({Frame(0)}), static_cast<uint32_t>(MostReplaySteps));
  cases.push_back({"longest-run", longest});

  // Each held bit alone and all together; each press alone, then every
  // press at once at the counts where LEB128 grows a byte and at the most.
  Replay controls = Base();
  std::vector<ControlFrame> frames;
  for (int32_t c = 0; c < HeldControlCount; ++c) frames.push_back(Frame(1u << c));
  frames.push_back(Frame((1u << HeldControlCount) - 1));
  for (int32_t c = 0; c < PressControlCount; ++c)
    frames.push_back(Frame(0, {{static_cast<PressControl>(c), 1}}));
  for (int count : {127, 128, MostPresses}) {
    ControlFrame all = Frame((1u << HeldControlCount) - 1, {}, {'a'});
    for (uint8_t& p : all.presses) p = static_cast<uint8_t>(count);
    frames.push_back(all);
  }
  for (const ControlFrame& f : frames) AddRun(controls, Step({f}));
  cases.push_back({"every-control", controls});

  Replay chars = Base();
  std::vector<int32_t> most;
  for (int32_t i = 0; i < MostCharsPerFrame; ++i) most.push_back('a' + i % 26);
  AddRun(chars, Step({Frame(0, {}, {'a'}), Frame(0, {}, {0x7F, 0x80, 0x3FFF, 0x4000}),
                     Frame(0, {}, {0x10FFFF, Int32Max}), Frame(0, {}, most)}));
  cases.push_back({"characters", chars});

  // Steps of no updates and of the most updates, birds on and off.
  Replay sizes = Base();
  std::vector<ControlFrame> full;
  for (int32_t i = 0; i < MostUpdatesPerStep; ++i) full.push_back(Frame(i % 2 ? 1u : 0u));
  AddRun(sizes, Step({}, false));
  AddRun(sizes, Step({}, true));
  AddRun(sizes, Step(full, false));
  AddRun(sizes, Step(full, true));
  AddRun(sizes, Step({}, false));
  cases.push_back({"step-sizes", sizes});

  // Many different steps: many base64 lines.
  Replay varied = Base();
  for (uint32_t i = 0; i < 300; ++i)
    AddRun(varied, Step({Frame(i % 128, {{PressKeyLeft, static_cast<int>(i % 3)}})}, i % 5 == 0));
  cases.push_back({"many-lines", varied});

  Replay highest = Base();
  highest.gameVersion = std::string(32, 'v');
  highest.player = "z9!";
  highest.score = Int32Max;
  ReplayStart& h = highest.start;
  h.seed = 0xFFFFFFFFu;
  h.tick = 6;
  h.pieceColumn = 5;
  h.pieceBottom = h.pieceMiddle = h.pieceTop = 6;
  h.matchCount = 99;
  h.padNameChoice = 36;
  h.enteringName = h.endedScoreKept = true;
  h.endedScore = Int32Min;
  h.typedName = "ab!";
  AddRun(highest, Step({Frame(0)}));
  cases.push_back({"start-highest", highest});

  Replay lowest = Base();
  lowest.player = "";
  lowest.score = Int32Min;
  ReplayStart& l = lowest.start;
  l.seed = 0;
  l.tick = 0;
  l.pieceColumn = 0;
  l.pieceBottom = l.pieceMiddle = l.pieceTop = 1;
  l.padNameChoice = -1;
  l.enteringName = true;
  l.endedScore = -1;
  AddRun(lowest, Step({Frame(0)}));
  cases.push_back({"start-lowest", lowest});

  Replay table = Base();
  table.start.table = {{"\xC3\xA9t\xC3\xA9", 99999},
                       {"\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E", 5000},
                       {"\xF0\x9F\x90\xA6", 1},
                       {"", 0},
                       {"abc", -1},
                       {"def", -9999},
                       {std::string(MostTableNameBytes, 'n'), Int32Min},
                       {"g", Int32Max},
                       {"h h", 64},
                       {"i", -64}};
  AddRun(table, Step({Frame(0)}));
  cases.push_back({"table", table});

  // Byte counts of 3n, 3n + 1 and 3n + 2: the three endings of base64.
  const std::pair<const char*, const char*> paddings[] = {
      {"padding-0", ""}, {"padding-1", "a"}, {"padding-2", "ab"}};
  for (auto [name, tableName] : paddings) {
    Replay pad = Base();
    pad.start.table = {{tableName, 0}};
    cases.push_back({name, pad});
  }
  cases.push_back({"small", Small()});
  return cases;
}

TEST(ReplayFile, EveryReplayReadsBackAsItWasWritten) {
  for (const RoundTrip& c : RoundTrips()) {
    std::string text = RecordedText(c.replay);
    WriteSeed(c.name, text);
    Replay read;
    std::string why;
    ASSERT_TRUE(DecodeReplay(text, &read, &why)) << c.name << ": " << why;
    ExpectSameReplay(read, c.replay, c.name);
    EXPECT_EQ(RecordedText(read), text) << c.name;
    for (const std::string& line : Lines(text)) EXPECT_LE(line.size(), 76u) << c.name;
  }
}

TEST(ReplayFile, TheBytesAreTheTableThenRunsOfStepsInLeb128) {
  Replay r = Base();
  r.start.table = {{"ab", -3}};
  ControlFrame f = Frame(1u << HeldKeyLeft | 1u << HeldAnyHit, {{PressKeySpace, 3}}, {'a'});
  AddRun(r, Step({f}, true), 2);
  // Table: 1 entry, "ab", zigzag(-3) = 5. Run: repeat 2, one update with
  // birds (2 x 1 + 1), the mask (held bits 0 and 6, the press bit of
  // PressKeySpace, the characters bit: 0x200241), 3 presses, one character.
  const std::string bytes("\x01\x02" "ab\x05" "\x02\x03" "\xC1\x84\x80\x01" "\x03" "\x01" "a", 14);
  EXPECT_EQ(RecordedText(r), WithBody(RecordedText(r), bytes, 2));
  EXPECT_EQ(Lines(RecordedText(r))[7], "steps 2 " + std::to_string(ReplayCheck(bytes)));
  // The fuzzer also reads an input as a body after a four-byte step count.
  WriteSeed("body-two-steps", std::string("\x02\0\0\0", 4) + bytes);
}

TEST(ReplayFile, EqualStepsInARowBecomeOneRun) {
  const ReplayStep a = Step({Frame(1u << HeldKeyLeft)});
  const ReplayStep b = Step({Frame(1u << HeldKeyLeft)}, true);
  ReplayStep aWithSound = a;  // the sound switch is not recorded
  aWithSound.updates[0].soundSwitchPresses = 3;
  const ReplayStep twice = Step({Frame(1u << HeldKeyLeft), Frame(1u << HeldKeyLeft)});

  // Each step handed to the writer on its own, as the game hands it.
  Replay written = Base();
  for (const ReplayStep& s : {a, aWithSound, b, a, twice, twice, twice, a}) AddRun(written, s);
  Replay r;
  std::string why;
  ASSERT_TRUE(DecodeReplay(RecordedText(written), &r, &why)) << why;
  EXPECT_EQ(r.steps, 8);
  const uint32_t repeats[] = {2, 1, 1, 3, 1};
  const ReplayStep* steps[] = {&a, &b, &a, &twice, &a};
  ASSERT_EQ(r.runs.size(), 5u);
  for (size_t i = 0; i < 5; ++i) {
    EXPECT_EQ(r.runs[i].repeat, repeats[i]) << i;
    EXPECT_TRUE(r.runs[i].step == *steps[i]) << i;
  }
}

// ---- [SECTION] Damaged files --------------------------------------------------------------

struct Damaged {
  std::string name;
  std::string text;
};

void ExpectTurnedDown(const Damaged& c) {
  Replay read;
  read.score = 77;
  std::string why;
  EXPECT_FALSE(DecodeReplay(c.text, &read, &why)) << c.name;
  EXPECT_FALSE(why.empty()) << c.name;
  EXPECT_EQ(read.score, 77) << c.name << ": a turned-down file still changed the replay";
}

TEST(ReplayFile, ADamagedHeaderIsTurnedDown) {
  const std::string good = RecordedText(Small());
  Replay check;
  std::string why;
  ASSERT_TRUE(DecodeReplay(good, &check, &why)) << why;
  ASSERT_EQ(Lines(good)[4], "start 12345 2 3 1 2 3 0 -1");
  ASSERT_EQ(Lines(good)[5], "typing 0 0 0");

  std::vector<Damaged> cases = {
      {"not a replay", "hello\n"},
      {"empty", ""},
      {"only the format line", "tumblewick replay 1\n"},
      {"format without its line end", "tumblewick replay 1"},
      {"another format version", WithLine(good, 0, "tumblewick replay 2")},
      {"no format version", WithLine(good, 0, "tumblewick replay")},
      {"windows line ends", [&] {
         std::string t;
         for (char c : good) t += c == '\n' ? std::string("\r\n") : std::string(1, c);
         return t;
       }()},
      {"game version too long", WithLine(good, 1, "game " + std::string(33, 'v'))},
      {"player of 4 characters", WithLine(good, 2, "player abcd")},
      {"player with a space", WithLine(good, 2, "player a b")},
      {"player with a control character", WithLine(good, 2, "player a\tb")},
      {"player beyond ASCII", WithLine(good, 2, "player \xC3\xA9")},
      // Name entry takes only the name alphabet, capitals as small letters.
      {"player with a capital", WithLine(good, 2, "player Abc")},
      {"player outside the name alphabet", WithLine(good, 2, "player a?c")},
      {"score not a number", WithLine(good, 3, "score x")},
      {"score empty", WithLine(good, 3, "score ")},
      {"score beyond 32 bits", WithLine(good, 3, "score 2147483648")},
      {"score of 13 digits", WithLine(good, 3, "score 0000000000001")},
      {"score with a sign only", WithLine(good, 3, "score -")},
      {"score with two numbers", WithLine(good, 3, "score 1 2")},
      {"score with a trailing space", WithLine(good, 3, "score 1 ")},
      {"tick 7", WithLine(good, 4, "start 12345 7 3 1 2 3 0 -1")},
      {"tick -1", WithLine(good, 4, "start 12345 -1 3 1 2 3 0 -1")},
      {"column 6", WithLine(good, 4, "start 12345 2 6 1 2 3 0 -1")},
      {"bottom kind 0", WithLine(good, 4, "start 12345 2 3 0 2 3 0 -1")},
      {"middle kind 7", WithLine(good, 4, "start 12345 2 3 1 7 3 0 -1")},
      {"top kind 0", WithLine(good, 4, "start 12345 2 3 1 2 0 0 -1")},
      {"match count 100", WithLine(good, 4, "start 12345 2 3 1 2 3 100 -1")},
      {"pad choice -2", WithLine(good, 4, "start 12345 2 3 1 2 3 0 -2")},
      {"pad choice 37", WithLine(good, 4, "start 12345 2 3 1 2 3 0 37")},
      {"negative seed", WithLine(good, 4, "start -1 2 3 1 2 3 0 -1")},
      {"seed beyond 32 bits", WithLine(good, 4, "start 4294967296 2 3 1 2 3 0 -1")},
      {"start of 7 numbers", WithLine(good, 4, "start 12345 2 3 1 2 3 0")},
      {"start of 9 numbers", WithLine(good, 4, "start 12345 2 3 1 2 3 0 -1 0")},
      {"start with two spaces", WithLine(good, 4, "start 12345  2 3 1 2 3 0 -1")},
      {"entering 2", WithLine(good, 5, "typing 2 0 0")},
      {"kept 2", WithLine(good, 5, "typing 0 2 0")},
      {"kept -1", WithLine(good, 5, "typing 0 -1 0")},
      {"ended score beyond 32 bits", WithLine(good, 5, "typing 0 0 -2147483649")},
      {"typing of 2 numbers", WithLine(good, 5, "typing 0 0")},
      {"typed 4 characters", WithLine(good, 6, "typed abcd")},
      {"typed with a space", WithLine(good, 6, "typed a b")},
      {"typed outside the name alphabet", WithLine(good, 6, "typed ~")},
      {"typed with a control character", WithLine(good, 6, std::string("typed a\x01"))},
      {"steps not a number", WithLine(good, 7, "steps x " + Lines(good)[7].substr(8))},
      {"steps without the check", WithLine(good, 7, "steps 4")},
      {"steps beyond the longest game",
       WithLine(good, 7, "steps " + std::to_string(MostReplaySteps + 1) + " 1")},
      {"check beyond 32 bits", WithLine(good, 7, "steps 4 4294967296")},
  };
  const char* const keys[] = {"game", "player", "score", "start", "typing", "typed", "steps"};
  for (size_t line = 1; line <= 7; ++line) {
    cases.push_back({std::string("no ") + keys[line - 1] + " line", WithoutLine(good, line)});
    cases.push_back({std::string(keys[line - 1]) + " line misspelt",
                     WithLine(good, line, "x" + Lines(good)[line])});
  }
  for (const Damaged& c : cases) ExpectTurnedDown(c);
}

TEST(ReplayFile, ADamagedBodyIsTurnedDown) {
  const std::string good = RecordedText(Small());
  const std::vector<std::string> lines = Lines(good);
  // One base64 digit changed to its neighbour flips a bit of the first byte.
  std::string flipped = good;
  size_t body = HeaderOf(good).size() + lines[7].size() + 1;
  flipped[body] = flipped[body] == 'A' ? 'B' : 'A';
  std::vector<std::string> check = Lines(good);
  check[7] = "steps 4 " + std::to_string(std::stoul(lines[7].substr(8)) ^ 1u);

  const std::vector<Damaged> cases = {
      {"a flipped bit", flipped},
      {"a check that does not match", Joined(check)},
      {"no body", Joined({lines.begin(), lines.begin() + 8})},
      {"a character not of base64", WithLine(good, 8, "*" + lines[8].substr(1))},
      {"padding inside", WithLine(good, 8, lines[8].substr(0, 2) + "==" + lines[8].substr(4))},
      {"a group cut short", good.substr(0, good.size() - 2) + "\n"},
      {"bytes after the padding", good + "QQ==\n"},
      {"a blank in the body", WithLine(good, 8, " " + lines[8])},
      // Three bytes end without padding; a lone digit after them adds no
      // byte, so the check alone would not see it.
      {"a lone digit after the last group", WithBody(good, Leb({0, 3, 0}), 3) + "Q\n"},
  };
  for (const Damaged& c : cases) ExpectTurnedDown(c);
}

// The bytes below carry a correct check, so only reading them finds the fault.
TEST(ReplayFile, DamagedStepsAreTurnedDownEvenWithACorrectCheck) {
  const std::string good = RecordedText(Small());
  const std::string noTable = Leb({0});
  const uint64_t charsBit = uint64_t{1} << (HeldControlCount + PressControlCount);
  const uint64_t spaceBit = uint64_t{1} << (HeldControlCount + PressKeySpace);
  struct Case {
    const char* name;
    std::string bytes;
    int64_t steps;
    const char* why;    // a part of the reason given
    const char* seed;   // a fuzzer seed's file name, or null
  };
  const Case cases[] = {
      {"no bytes", "", 0, "table", nullptr},
      {"11 table entries", Leb({11}) + Repeated(Leb({1, 'a', 2}), 11), 0, "table", nullptr},
      {"a table name of 65 bytes", Leb({1, 65}) + std::string(65, 'n') + Leb({0}), 0, "table",
       nullptr},
      {"a table name past the end", Leb({1, 5}) + "ab", 0, "table", nullptr},
      {"a table score beyond 32 bits", Leb({1, 1, 'a', uint64_t{1} << 32}), 0, "table", nullptr},
      {"a number that never ends", noTable + "\x81", 1, "steps", nullptr},
      {"a number of eleven bytes", noTable + std::string(10, '\x81') + '\x00' + Leb({2, 0}), 1,
       "steps", nullptr},
      // A tenth byte's bits beyond the 64th are lost: 2^64 must not read as 0.
      {"a number wrapping past 64 bits", std::string(9, '\x80') + '\x02' + Leb({2, 0}), 2,
       "table", nullptr},
      {"a repeat of 0", noTable + Leb({0, 2, 0}), 0, "steps", "damaged-repeat-zero"},
      {"a repeat beyond the longest game",
       noTable + Leb({static_cast<uint64_t>(MostReplaySteps) + 1, 0}), MostReplaySteps, "steps",
       nullptr},
      {"runs adding up beyond the longest game",
       noTable + Leb({static_cast<uint64_t>(MostReplaySteps), 0, 1, 0}), MostReplaySteps,
       "longer", nullptr},
      {"more updates than a step has",
       noTable + Leb({1, 2 * (MostUpdatesPerStep + 1)}) + std::string(MostUpdatesPerStep + 1, '\0'),
       1, "steps", nullptr},
      {"a step cut short", noTable + Leb({1, 4, 0}), 1, "steps", nullptr},
      {"a run without its step", noTable + Leb({1}), 1, "steps", nullptr},
      {"a mask bit beyond the characters' bit", noTable + Leb({1, 2, charsBit << 1}), 1, "steps",
       nullptr},
      {"a press bit with no presses", noTable + Leb({1, 2, spaceBit, 0}), 1, "steps", nullptr},
      {"presses beyond the most", noTable + Leb({1, 2, spaceBit, MostPresses + 1}), 1, "steps",
       nullptr},
      {"the characters' bit with none", noTable + Leb({1, 2, charsBit, 0}), 1, "steps", nullptr},
      {"33 characters",
       noTable + Leb({1, 2, charsBit, MostCharsPerFrame + 1}) +
           std::string(MostCharsPerFrame + 1, 'a'),
       1, "steps", "damaged-33-characters"},
      {"characters cut short", noTable + Leb({1, 2, charsBit, 3, 'a'}), 1, "steps", nullptr},
      {"a character code beyond 31 bits", noTable + Leb({1, 2, charsBit, 1, 0x80000000u}), 1,
       "steps", nullptr},
      {"fewer steps than the runs hold", noTable + Leb({3, 0}), 2, "cut short", nullptr},
      {"more steps than the runs hold", noTable + Leb({3, 0}), 4, "cut short", nullptr},
      {"steps without runs", noTable, 1, "cut short", nullptr},
  };
  for (const Case& c : cases) {
    std::string text = WithBody(good, c.bytes, c.steps);
    if (c.seed) WriteSeed(c.seed, text);
    Replay read;
    std::string why;
    EXPECT_FALSE(DecodeReplay(text, &read, &why)) << c.name;
    EXPECT_NE(why.find(c.why), std::string::npos) << c.name << ": " << why;
  }
  // The same helper with intact bytes makes a file that is read.
  Replay read;
  std::string why;
  EXPECT_TRUE(DecodeReplay(WithBody(good, noTable + Leb({3, 0}), 3), &read, &why)) << why;
}

TEST(ReplayFile, AFileCutAnywhereIsTurnedDown) {
  for (const RoundTrip& c : RoundTrips()) {
    const std::string text = RecordedText(c.replay);
    for (size_t cut = 0; cut < text.size(); cut += 7) {
      Replay read;
      std::string why;
      if (!DecodeReplay(text.substr(0, cut), &read, &why)) {
        EXPECT_FALSE(why.empty()) << c.name << " cut at " << cut;
        continue;
      }
      // Only the last line end may go without changing what the file holds.
      EXPECT_EQ(text.find_first_not_of('\n', cut), std::string::npos)
          << c.name << " cut at " << cut << " was read";
      ExpectSameReplay(read, c.replay, c.name);
    }
  }
}

TEST(ReplayFile, NoTextLargerThanAnyReplayIsRead) {
  // Line ends are skipped in the body, so a good file stays good up to the size.
  std::string text = RecordedText(Small());
  text.resize(MostReplayTextBytes, '\n');
  Replay read;
  std::string why;
  EXPECT_TRUE(DecodeReplay(text, &read, &why)) << why;
  text += '\n';
  ExpectTurnedDown({"one byte too large", text});
}

// ---- [SECTION] The stored replay ----------------------------------------------------------

TEST_F(GameTest, OnlyAGoodReplayOfThisVersionIsStoredAndAnyOtherIsReportedOnce) {
  Replay other = Small();
  other.gameVersion = "0.0.0-other";
  ASSERT_NE(other.gameVersion, TumblewickVersion);
  const std::string good = RecordedText(Small());
  struct Case {
    const char* name;
    std::string text;
    bool stored;
    const char* printed;  // a part of the one line printed, or null for none
  };
  const Case cases[] = {
      {"good", good, true, nullptr},
      {"another version", RecordedText(other), false, "0.0.0-other"},
      {"damaged", good.substr(0, good.size() - 3) + "\n", false, "damaged"},
      {"not a replay", "hello", false, "not a replay"},
      {"no steps", RecordedText(Base()), false, nullptr},
      {"empty", "", false, nullptr},
  };
  for (const Case& c : cases) {
    // A replay already stored must not outlive a text that replaces it.
    SetStoredReplay(String::FromUtf8(good));
    ASSERT_TRUE(HasStoredReplay()) << c.name;
    testing::internal::CaptureStderr();
    SetStoredReplay(String::FromUtf8(c.text));
    std::string printed = testing::internal::GetCapturedStderr();
    EXPECT_EQ(HasStoredReplay(), c.stored) << c.name;
    if (c.stored) {
      EXPECT_EQ(StoredReplay().steps, Small().steps) << c.name;
    }
    if (c.printed == nullptr) {
      EXPECT_EQ(printed, "") << c.name;
      continue;
    }
    EXPECT_EQ(printed.find('\n'), printed.size() - 1) << c.name << ": " << printed;
    EXPECT_NE(printed.find(c.printed), std::string::npos) << c.name << ": " << printed;
  }
}

}  // namespace
