// Replay files: the runs of steps as bytes, and the header lines around
// them (the byte encodings themselves: game/byte_encodings.h).
#include "game/replay_file.h"

#include <cstring>
#include <initializer_list>
#include <limits>
#include <utility>

#include "game/byte_encodings.h"

namespace {

const char* const FormatLine = "tumblewick replay";
constexpr size_t Base64LineLength = 76;
// A frame's mask holds the held controls in its lowest bits, then one bit for each press control,
// then a single bit for typed characters. PutFrame and ReadFrame both work from these positions,
// so moving one changes the meaning of files already written.
constexpr int32_t PressMaskShift = HeldControlCount;
constexpr int32_t CharsMaskBit = HeldControlCount + PressControlCount;

// ---- Writing

void PutFrame(std::string& out, const ControlFrame& frame) {
  static const uint8_t none[PressControlCount] = {};
  // Most updates see no control at all.
  if (frame.held == 0 && frame.chars.empty() && std::memcmp(frame.presses, none, sizeof none) == 0) {
    // This one byte is what a mask of 0 encodes to, so ReadFrame needs no special case: it reads
    // the mask, finds no bit set and takes nothing more.
    out += '\0';
    return;
  }
  uint64_t mask = frame.held;
  // Only controls pressed at least once get a bit, and the loop below writes their counts in the
  // same index order. With presses {0, 2, 0} the mask gains the bit for control 1 and a single
  // number, 2, follows it.
  for (int32_t i = 0; i < PressControlCount; ++i)
    if (frame.presses[i] > 0) mask |= uint64_t{1} << (PressMaskShift + i);
  if (!frame.chars.empty()) mask |= uint64_t{1} << CharsMaskBit;
  PutLeb128(out, mask);
  for (uint8_t presses : frame.presses)
    if (presses > 0) PutLeb128(out, presses);
  if (frame.chars.empty()) return;
  PutLeb128(out, frame.chars.size());
  for (int32_t c : frame.chars) PutLeb128(out, static_cast<uint32_t>(c));
}

// ---- Reading

bool ReadFrame(ByteReader& in, ControlFrame* frame) {
  // The limit is a mask with every bit set up to and including the characters bit.
  uint64_t mask = in.Number((uint64_t{1} << (CharsMaskBit + 1)) - 1);
  frame->held = static_cast<uint32_t>(mask & ((1u << HeldControlCount) - 1));
  for (int32_t i = 0; i < PressControlCount; ++i) {
    bool has = (mask >> (PressMaskShift + i)) & 1;
    frame->presses[i] = has ? static_cast<uint8_t>(in.Number(MostPresses)) : 0;
    // PutFrame sets the bit only for a count above 0, so a set bit with a count of 0 cannot come
    // from it and the frame is refused. The same holds for the character count below.
    if (has && frame->presses[i] == 0) return false;
  }
  frame->chars.clear();
  if ((mask >> CharsMaskBit) & 1) {
    uint64_t count = in.Number(MostCharsPerFrame);
    if (count == 0) return false;
    // Testing in.failed on each round stops a damaged list at its first bad number, rather than
    // filling chars up to the count.
    for (uint64_t i = 0; i < count && !in.failed; ++i)
      frame->chars.push_back(static_cast<int32_t>(in.Number(0x7FFFFFFF)));
  }
  return !in.failed;
}

// Reads what PutTable writes: the number of entries, then for each the name's length, its bytes
// and its score. Entries join the caller's table as they are read, so after a failure it may be
// partly filled.
bool ReadTable(ByteReader& in, std::vector<ReplayTableEntry>* table) {
  uint64_t entries = in.Number(TableEntries);
  for (uint64_t i = 0; i < entries && !in.failed; ++i) {
    ReplayTableEntry entry;
    uint64_t length = in.Number(MostTableNameBytes);
    // The length is held against the bytes left before substr, which would otherwise quietly
    // return a shorter name while in.at moved past the end.
    if (in.failed || length > in.bytes.size() - in.at) return false;
    entry.name = in.bytes.substr(in.at, length);
    in.at += length;
    entry.score = FromZigZag(in.Number(0xFFFFFFFFu));
    table->push_back(entry);
  }
  return !in.failed;
}

// The table comes first and the runs fill the rest. No count of runs is stored: the end of the
// bytes ends them, and DecodeReplay compares the sum of their repeats with the header.
bool ReadRuns(const std::string& bytes, Replay* replay, std::string* why) {
  ByteReader in{bytes};
  if (!ReadTable(in, &replay->start.table)) {
    *why = "its table is damaged";
    return false;
  }
  while (!in.AtEnd()) {
    ReplayRun run;
    run.repeat = static_cast<uint32_t>(in.Number(MostReplaySteps));
    // The head is twice the number of updates, plus 1 when the birds showed. A head of 5 means two
    // updates with birds, 4 the same two without.
    uint64_t head = in.Number(2 * MostUpdatesPerStep + 1);
    if (in.failed || run.repeat == 0) {
      *why = "its steps are damaged";
      return false;
    }
    run.step.birds = head & 1;
    for (uint64_t i = 0; i < head / 2; ++i) {
      ControlFrame frame;
      if (!ReadFrame(in, &frame)) {
        *why = "its steps are damaged";
        return false;
      }
      run.step.updates.push_back(frame);
    }
    // Steps count repeats, not runs: a run repeated 300 times adds 300 here but keeps its updates
    // in memory once, and NextPlaybackStep does the repeating.
    replay->steps += run.repeat;
    if (replay->steps > MostReplaySteps) {
      *why = "it is longer than any game";
      return false;
    }
    replay->runs.push_back(std::move(run));
  }
  return true;
}

// The header's lines, one at a time.
struct LineReader {
  // Held by reference, so the text must outlive the reader.
  const std::string& text;
  size_t at = 0;
  // The rest of the next line after "key ", or false when the line is not one.
  bool Field(const char* key, std::string* value) {
    size_t end = text.find('\n', at);
    if (end == std::string::npos) return false;
    std::string line = text.substr(at, end - at);
    std::string prefix = std::string(key) + " ";
    if (line.compare(0, prefix.size(), prefix) != 0) return false;
    *value = line.substr(prefix.size());
    // The position moves only when the key matched. After the last header line it stands at the
    // first base64 character, where DecodeReplay goes on reading.
    at = end + 1;
    return true;
  }
};

// The values a header number may take: what the game itself can be in.
struct Range {
  // 64 bits wide, so that one type holds both negative 32-bit scores and unsigned seeds above the
  // signed 32-bit limit.
  int64_t low, high;
};
constexpr Range Int32Values{std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()};
constexpr Range Uint32Values{0, std::numeric_limits<uint32_t>::max()};
constexpr Range Flags{0, 1};
constexpr Range Ticks{0, LastTick};
// StoreCell tests the row but not the column, so a start outside the board's columns has to be
// refused here.
constexpr Range Columns{0, BoardColumns - 1};
constexpr Range Kinds{1, KindCount};
// Runs since the last bonus: the bonus takes them below 10 after every
// frame, and no frame clears as many as 90.
constexpr Range MatchCounts{0, 99};
constexpr Range PadChoices{-1, NameAlphabetLength - 1};
constexpr Range StepCounts{0, MostReplaySteps};
// Far beyond any version the build gives.
constexpr size_t MostVersionBytes = 32;

// Decimal integers separated by single spaces, one for each range and
// within it, into numbers[0..].
bool ParseNumbers(const std::string& text, std::initializer_list<Range> ranges, int64_t* numbers) {
  size_t at = 0;
  bool first = true;
  for (const Range& range : ranges) {
    if (!first) {
      if (at >= text.size() || text[at] != ' ') return false;
      ++at;
    }
    bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    size_t digits = at;
    int64_t value = 0;
    // At most 12 digits are taken, which cannot overflow 64 bits. A thirteenth stays in place and
    // fails the test below.
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - digits < 12)
      value = value * 10 + (text[at++] - '0');
    if (at == digits || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return false;
    if (negative) value = -value;
    if (value < range.low || value > range.high) return false;
    *numbers++ = value;
    first = false;
  }
  // Anything left after the last number, even a space, refuses the line.
  return at == text.size();
}

// A name as name entry makes it: at most NameLength characters of the
// name alphabet.
bool IsTypedName(const std::string& name) {
  // An empty name passes, as the typed line needs when nothing has been typed yet.
  if (name.size() > static_cast<size_t>(NameLength)) return false;
  for (char c : name)
    if (c == '\0' || std::strchr(NameAlphabet, c) == nullptr) return false;
  return true;
}

}  // namespace

// Covers the values EachKeptValue copies, the typed name and the table. A value added to the start
// needs a place here, in ReplayText and in DecodeReplay as well.
bool ReplayStart::operator==(const ReplayStart& o) const {
  return seed == o.seed && tick == o.tick && pieceColumn == o.pieceColumn &&
         pieceBottom == o.pieceBottom && pieceMiddle == o.pieceMiddle && pieceTop == o.pieceTop &&
         matchCount == o.matchCount && padNameChoice == o.padNameChoice &&
         enteringName == o.enteringName && endedScoreKept == o.endedScoreKept &&
         endedScore == o.endedScore && typedName == o.typedName && table == o.table;
}

bool ReplayStep::operator==(const ReplayStep& o) const {
  if (birds != o.birds || updates.size() != o.updates.size()) return false;
  for (size_t i = 0; i < updates.size(); ++i)
    if (!updates[i].SameRecorded(o.updates[i])) return false;
  return true;
}

namespace {

void PutTable(std::string& bytes, const std::vector<ReplayTableEntry>& table) {
  PutLeb128(bytes, table.size());
  for (const ReplayTableEntry& entry : table) {
    PutLeb128(bytes, entry.name.size());
    // The length written before it lets a name hold any byte, a line break included, which the
    // header's lines could not.
    bytes += entry.name;
    PutLeb128(bytes, ZigZag(entry.score));
  }
}

void PutStepHead(std::string& bytes, size_t updates, bool birds) {
  PutLeb128(bytes, updates * 2 + (birds ? 1 : 0));
}

// The whole file: the header's lines, then the table and the runs in base64.
std::string ReplayText(const Replay& replay, const std::string& runs, int64_t steps) {
  std::string bytes;
  PutTable(bytes, replay.start.table);
  bytes += runs;
  const ReplayStart& s = replay.start;
  // DecodeReplay asks for these lines in exactly this order, and for the numbers of the start and
  // typing lines by position.
  std::string text = std::string(FormatLine) + " " + std::to_string(ReplayFormatVersion) + "\n";
  text += "game " + replay.gameVersion + "\n";
  text += "player " + replay.player + "\n";
  text += "score " + std::to_string(replay.score) + "\n";
  text += "start " + std::to_string(s.seed) + " " + std::to_string(s.tick) + " " +
          std::to_string(s.pieceColumn) + " " + std::to_string(s.pieceBottom) + " " +
          std::to_string(s.pieceMiddle) + " " + std::to_string(s.pieceTop) + " " +
          std::to_string(s.matchCount) + " " + std::to_string(s.padNameChoice) + "\n";
  text += "typing " + std::to_string(s.enteringName ? 1 : 0) + " " +
          std::to_string(s.endedScoreKept ? 1 : 0) + " " + std::to_string(s.endedScore) + "\n";
  text += "typed " + s.typedName + "\n";
  // The checksum is taken over the raw table and runs, before base64, so the reader must decode
  // them before it can compare.
  text += "steps " + std::to_string(steps) + " " + std::to_string(Fnv1a(bytes)) + "\n";
  return text + Base64Lines(bytes, Base64LineLength);
}

}  // namespace

void ReplayRecorder::AddUpdate(const ControlFrame& frame) {
  PutFrame(pending_, frame);
  pendingUpdates_ += 1;
}

// Run-length coding: last_ holds the newest step's bytes and repeat_ how often it came in a row,
// while runs_ holds only finished runs. For steps A, A, B the second A makes repeat_ 2, then B
// writes 2 and A to runs_ and becomes last_ with repeat_ 1.
void ReplayRecorder::EndStep(bool birds) {
  // The step's head is a byte or two (a short string, kept in place); the
  // common case, a repeat of the last step, is told by comparing in place.
  std::string head;
  PutStepHead(head, static_cast<size_t>(pendingUpdates_), birds);
  steps_ += 1;
  bool same = repeat_ > 0 && last_.size() == head.size() + pending_.size() &&
              last_.compare(0, head.size(), head) == 0 &&
              last_.compare(head.size(), pending_.size(), pending_) == 0;
  if (same) {
    repeat_ += 1;
  } else {
    if (repeat_ > 0) {
      PutLeb128(runs_, repeat_);
      runs_ += last_;
    }
    last_ = head;
    last_ += pending_;
    repeat_ = 1;
  }
  // The updates now belong to the closed step; left here, they would be written again in the next
  // one.
  pending_.clear();
  pendingUpdates_ = 0;
}

// Adds the run still open to a copy of runs_, so recording can go on afterwards. Updates not yet
// closed by EndStep are left out. Of the header only the version, player, score and start are
// used; runs and steps come from the recorder.
std::string ReplayRecorder::Text(const Replay& header) const {
  std::string runs = runs_;
  if (repeat_ > 0) {
    PutLeb128(runs, repeat_);
    runs += last_;
  }
  return ReplayText(header, runs, steps_);
}

// Fills a local replay and moves it to out only at the very end, so a refused text leaves out as
// it was. Every refusal sets why.
bool DecodeReplay(const std::string& text, Replay* out, std::string* why) {
  if (text.size() > MostReplayTextBytes) {
    *why = "it is larger than any replay";
    return false;
  }
  LineReader lines{text};
  std::string format, line;
  if (!lines.Field(FormatLine, &format)) {
    *why = "it is not a replay";
    return false;
  }
  if (format != std::to_string(ReplayFormatVersion)) {
    *why = "it is a replay of another format (" + format.substr(0, 16) + ")";
    return false;
  }
  Replay replay;
  ReplayStart& s = replay.start;
  // ParseNumbers writes one value per range and knows nothing of these sizes, so each must match
  // its list of ranges below.
  int64_t score[1], start[8], typing[3], steps[2];
  bool header =
      lines.Field("game", &replay.gameVersion) && replay.gameVersion.size() <= MostVersionBytes &&
      lines.Field("player", &replay.player) && IsTypedName(replay.player) &&
      lines.Field("score", &line) && ParseNumbers(line, {Int32Values}, score) &&
      lines.Field("start", &line) &&
      ParseNumbers(line, {Uint32Values, Ticks, Columns, Kinds, Kinds, Kinds, MatchCounts, PadChoices},
                   start) &&
      lines.Field("typing", &line) && ParseNumbers(line, {Flags, Flags, Int32Values}, typing) &&
      lines.Field("typed", &s.typedName) && IsTypedName(s.typedName) &&
      lines.Field("steps", &line) && ParseNumbers(line, {StepCounts, Uint32Values}, steps);
  // The chain stops at its first failure, leaving later arrays unset, so none may be read before
  // this test.
  if (!header) {
    *why = "its header is damaged";
    return false;
  }
  // The casts from here on lose nothing, since ParseNumbers has already held each value to its
  // range.
  replay.score = static_cast<int32_t>(score[0]);
  s.seed = static_cast<uint32_t>(start[0]);
  s.tick = static_cast<int32_t>(start[1]);
  s.pieceColumn = static_cast<int32_t>(start[2]);
  s.pieceBottom = static_cast<int32_t>(start[3]);
  s.pieceMiddle = static_cast<int32_t>(start[4]);
  s.pieceTop = static_cast<int32_t>(start[5]);
  s.matchCount = static_cast<int32_t>(start[6]);
  s.padNameChoice = static_cast<int32_t>(start[7]);
  s.enteringName = typing[0] == 1;
  s.endedScoreKept = typing[1] == 1;
  s.endedScore = static_cast<int32_t>(typing[2]);
  std::string bytes;
  if (!FromBase64Lines(text, lines.at, &bytes) || Fnv1a(bytes) != static_cast<uint32_t>(steps[1])) {
    *why = "it is cut short or damaged";
    return false;
  }
  if (!ReadRuns(bytes, &replay, why)) return false;
  // A file whose runs repeat 2 and 1 times must say 3 steps in its header.
  if (replay.steps != steps[0]) {
    *why = "it is cut short or damaged";
    return false;
  }
  *out = std::move(replay);
  return true;
}
