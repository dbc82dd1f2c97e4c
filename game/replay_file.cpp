// Replay files: the runs of steps as bytes, the bytes as base64, and the
// header lines around them.
#include "game/replay_file.h"

#include <cstdlib>
#include <cstring>
#include <limits>

namespace {

const char* const FormatLine = "tumblewick replay";
constexpr size_t Base64LineLength = 76;
const char Base64Digits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr int32_t PressMaskShift = HeldControlCount;
constexpr int32_t CharsMaskBit = HeldControlCount + PressControlCount;

uint32_t Fnv1a(const std::string& bytes) {
  uint32_t hash = 2166136261u;
  for (unsigned char b : bytes) hash = (hash ^ b) * 16777619u;
  return hash;
}

// ---- Writing

void PutNumber(std::string& out, uint64_t value) {
  while (value >= 0x80) {
    out += static_cast<char>((value & 0x7F) | 0x80);
    value >>= 7;
  }
  out += static_cast<char>(value);
}

void PutFrame(std::string& out, const ControlFrame& frame) {
  static const uint8_t none[PressControlCount] = {};
  // Most updates see no control at all.
  if (frame.held == 0 && frame.chars.empty() && std::memcmp(frame.presses, none, sizeof none) == 0) {
    out += '\0';
    return;
  }
  uint64_t mask = frame.held;
  for (int32_t i = 0; i < PressControlCount; ++i)
    if (frame.presses[i] > 0) mask |= uint64_t{1} << (PressMaskShift + i);
  if (!frame.chars.empty()) mask |= uint64_t{1} << CharsMaskBit;
  PutNumber(out, mask);
  for (uint8_t presses : frame.presses)
    if (presses > 0) PutNumber(out, presses);
  if (frame.chars.empty()) return;
  PutNumber(out, frame.chars.size());
  for (int32_t c : frame.chars) PutNumber(out, static_cast<uint32_t>(c));
}

std::string Base64Lines(const std::string& bytes) {
  std::string out;
  size_t line = 0;
  for (size_t i = 0; i < bytes.size(); i += 3) {
    uint32_t n = static_cast<unsigned char>(bytes[i]) << 16;
    size_t have = bytes.size() - i;
    if (have > 1) n |= static_cast<unsigned char>(bytes[i + 1]) << 8;
    if (have > 2) n |= static_cast<unsigned char>(bytes[i + 2]);
    for (size_t k = 0; k < 4; ++k) {
      out += k <= have ? Base64Digits[(n >> (18 - 6 * k)) & 63] : '=';
      if (++line == Base64LineLength) {
        out += '\n';
        line = 0;
      }
    }
  }
  if (line > 0) out += '\n';
  return out;
}

// Small negative scores stay short.
uint64_t ZigZag(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  return (u << 1) ^ (v < 0 ? 0xFFFFFFFFu : 0u);
}

// ---- Reading

struct ByteReader {
  const std::string& bytes;
  size_t at = 0;
  bool failed = false;

  bool AtEnd() const { return at >= bytes.size(); }
  uint64_t Number(uint64_t most) {
    uint64_t value = 0;
    for (int shift = 0; shift < 64; shift += 7) {
      if (at >= bytes.size()) break;
      unsigned char b = static_cast<unsigned char>(bytes[at++]);
      // The tenth byte has room for one bit: more would wrap past 64 bits
      // into a small value.
      if (shift == 63 && b > 1) break;
      value |= static_cast<uint64_t>(b & 0x7F) << shift;
      if ((b & 0x80) == 0) {
        if (value > most) break;
        return value;
      }
    }
    failed = true;
    return 0;
  }
};

bool ReadFrame(ByteReader& in, ControlFrame* frame) {
  uint64_t mask = in.Number((uint64_t{1} << (CharsMaskBit + 1)) - 1);
  frame->held = static_cast<uint32_t>(mask & ((1u << HeldControlCount) - 1));
  for (int32_t i = 0; i < PressControlCount; ++i) {
    bool has = (mask >> (PressMaskShift + i)) & 1;
    frame->presses[i] = has ? static_cast<uint8_t>(in.Number(MostPresses)) : 0;
    if (has && frame->presses[i] == 0) return false;
  }
  frame->chars.clear();
  if ((mask >> CharsMaskBit) & 1) {
    uint64_t count = in.Number(MostCharsPerFrame);
    if (count == 0) return false;
    for (uint64_t i = 0; i < count && !in.failed; ++i)
      frame->chars.push_back(static_cast<int32_t>(in.Number(0x7FFFFFFF)));
  }
  return !in.failed;
}

int32_t FromZigZag(uint64_t v) {
  uint32_t half = static_cast<uint32_t>(v >> 1);
  return static_cast<int32_t>((v & 1) ? ~half : half);
}

bool ReadTable(ByteReader& in, std::vector<ReplayTableEntry>* table) {
  uint64_t entries = in.Number(MostTableEntries);
  for (uint64_t i = 0; i < entries && !in.failed; ++i) {
    ReplayTableEntry entry;
    uint64_t length = in.Number(MostTableNameBytes);
    if (in.failed || length > in.bytes.size() - in.at) return false;
    entry.name = in.bytes.substr(in.at, length);
    in.at += length;
    entry.score = FromZigZag(in.Number(0xFFFFFFFFu));
    table->push_back(entry);
  }
  return !in.failed;
}

bool ReadRuns(const std::string& bytes, Replay* replay, std::string* why) {
  ByteReader in{bytes};
  if (!ReadTable(in, &replay->start.table)) {
    *why = "its table is damaged";
    return false;
  }
  while (!in.AtEnd()) {
    ReplayRun run;
    run.repeat = static_cast<uint32_t>(in.Number(MostReplaySteps));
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
    replay->steps += run.repeat;
    if (replay->steps > MostReplaySteps) {
      *why = "it is longer than any game";
      return false;
    }
    replay->runs.push_back(std::move(run));
  }
  return true;
}

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

// The bytes of base64 lines; false for anything else (other characters, a
// group cut short, padding inside).
bool FromBase64(const std::string& text, size_t from, std::string* bytes) {
  uint32_t n = 0;
  int digits = 0, padding = 0;
  for (size_t i = from; i < text.size(); ++i) {
    char c = text[i];
    if (c == '\n') continue;
    if (c == '=') {
      if (digits < 2) return false;
      ++padding;
    } else {
      int v = Base64Value(c);
      if (v < 0 || padding > 0) return false;
      n = (n << 6) | static_cast<uint32_t>(v);
    }
    if (++digits < 4) continue;
    if (padding > 0) n <<= 6 * padding;
    bytes->push_back(static_cast<char>(n >> 16));
    if (padding < 2) bytes->push_back(static_cast<char>((n >> 8) & 255));
    if (padding < 1) bytes->push_back(static_cast<char>(n & 255));
    if (padding > 0 && i + 1 < text.size() && text.find_first_not_of('\n', i + 1) != std::string::npos)
      return false;
    n = 0;
    digits = 0;
  }
  return digits == 0;
}

// The header's lines, one at a time.
struct LineReader {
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
    at = end + 1;
    return true;
  }
};

// Decimal integers separated by single spaces, each within [low, high].
bool ParseNumbers(const std::string& text, std::vector<int64_t>* numbers, size_t count,
                  int64_t low, int64_t high) {
  size_t at = 0;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) {
      if (at >= text.size() || text[at] != ' ') return false;
      ++at;
    }
    bool negative = at < text.size() && text[at] == '-';
    if (negative) ++at;
    size_t first = at;
    int64_t value = 0;
    while (at < text.size() && text[at] >= '0' && text[at] <= '9' && at - first < 12)
      value = value * 10 + (text[at++] - '0');
    if (at == first || (at < text.size() && text[at] >= '0' && text[at] <= '9')) return false;
    if (negative) value = -value;
    if (value < low || value > high) return false;
    numbers->push_back(value);
  }
  return at == text.size();
}

// A name as the table keeps it: at most three printable characters.
bool PlausibleName(const std::string& name) {
  if (name.size() > 3) return false;
  for (char c : name)
    if (c <= ' ' || c > '~') return false;
  return true;
}

bool InRange(int64_t v, int64_t low, int64_t high) { return v >= low && v <= high; }

}  // namespace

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

void Replay::Append(const ReplayStep& step) {
  steps += 1;
  if (!runs.empty() && runs.back().step == step) {
    runs.back().repeat += 1;
    return;
  }
  runs.push_back(ReplayRun{1, step});
}

namespace {

void PutTable(std::string& bytes, const std::vector<ReplayTableEntry>& table) {
  PutNumber(bytes, table.size());
  for (const ReplayTableEntry& entry : table) {
    PutNumber(bytes, entry.name.size());
    bytes += entry.name;
    PutNumber(bytes, ZigZag(entry.score));
  }
}

void PutStepHead(std::string& bytes, size_t updates, bool birds) {
  PutNumber(bytes, updates * 2 + (birds ? 1 : 0));
}

// The whole file: the header's lines, then the table and the runs in base64.
std::string ReplayText(const Replay& replay, const std::string& runs, int64_t steps) {
  std::string bytes;
  PutTable(bytes, replay.start.table);
  bytes += runs;
  const ReplayStart& s = replay.start;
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
  text += "steps " + std::to_string(steps) + " " + std::to_string(Fnv1a(bytes)) + "\n";
  return text + Base64Lines(bytes);
}

}  // namespace

std::string EncodeReplay(const Replay& replay) {
  std::string runs;
  for (const ReplayRun& run : replay.runs) {
    PutNumber(runs, run.repeat);
    PutStepHead(runs, run.step.updates.size(), run.step.birds);
    for (const ControlFrame& frame : run.step.updates) PutFrame(runs, frame);
  }
  return ReplayText(replay, runs, replay.steps);
}

void ReplayRecorder::AddUpdate(const ControlFrame& frame) {
  PutFrame(pending_, frame);
  pendingUpdates_ += 1;
}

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
      PutNumber(runs_, repeat_);
      runs_ += last_;
    }
    last_ = head;
    last_ += pending_;
    repeat_ = 1;
  }
  pending_.clear();
  pendingUpdates_ = 0;
}

std::string ReplayRecorder::Text(const Replay& header) const {
  std::string runs = runs_;
  if (repeat_ > 0) {
    PutNumber(runs, repeat_);
    runs += last_;
  }
  return ReplayText(header, runs, steps_);
}

bool DecodeReplay(const std::string& text, Replay* out, std::string* why) {
  constexpr int64_t Int32Low = std::numeric_limits<int32_t>::min();
  constexpr int64_t Int32High = std::numeric_limits<int32_t>::max();
  if (text.size() > MostReplayTextBytes) {
    *why = "it is larger than any replay";
    return false;
  }
  LineReader lines{text};
  std::string format, version, player, score, start, typing, typed, steps;
  std::vector<int64_t> n;
  if (!lines.Field(FormatLine, &format)) {
    *why = "it is not a replay";
    return false;
  }
  if (format != std::to_string(ReplayFormatVersion)) {
    *why = "it is a replay of another format (" + format.substr(0, 16) + ")";
    return false;
  }
  Replay replay;
  bool header = lines.Field("game", &replay.gameVersion) && replay.gameVersion.size() <= 32 &&
                lines.Field("player", &replay.player) && PlausibleName(replay.player) &&
                lines.Field("score", &score) && ParseNumbers(score, &n, 1, Int32Low, Int32High) &&
                lines.Field("start", &start) &&
                ParseNumbers(start, &n, 8, Int32Low, 0xFFFFFFFFll) &&
                lines.Field("typing", &typing) && ParseNumbers(typing, &n, 3, Int32Low, Int32High) &&
                lines.Field("typed", &typed) && PlausibleName(typed) &&
                lines.Field("steps", &steps) && ParseNumbers(steps, &n, 2, 0, 0xFFFFFFFFll);
  if (header) {
    // n: score, seed, tick, column, bottom, middle, top, matchCount, padChoice,
    // entering, kept, endedScore, steps, check.
    header = InRange(n[1], 0, 0xFFFFFFFFll) && InRange(n[2], 0, 6) && InRange(n[3], 0, 5) &&
             InRange(n[4], 1, 6) && InRange(n[5], 1, 6) && InRange(n[6], 1, 6) &&
             InRange(n[7], 0, 99) && InRange(n[8], -1, 36) && InRange(n[9], 0, 1) &&
             InRange(n[10], 0, 1) && InRange(n[12], 0, MostReplaySteps);
  }
  if (!header) {
    *why = "its header is damaged";
    return false;
  }
  replay.score = static_cast<int32_t>(n[0]);
  ReplayStart& s = replay.start;
  s.seed = static_cast<uint32_t>(n[1]);
  s.tick = static_cast<int32_t>(n[2]);
  s.pieceColumn = static_cast<int32_t>(n[3]);
  s.pieceBottom = static_cast<int32_t>(n[4]);
  s.pieceMiddle = static_cast<int32_t>(n[5]);
  s.pieceTop = static_cast<int32_t>(n[6]);
  s.matchCount = static_cast<int32_t>(n[7]);
  s.padNameChoice = static_cast<int32_t>(n[8]);
  s.enteringName = n[9] == 1;
  s.endedScoreKept = n[10] == 1;
  s.endedScore = static_cast<int32_t>(n[11]);
  s.typedName = typed;
  std::string bytes;
  if (!FromBase64(text, lines.at, &bytes) || Fnv1a(bytes) != static_cast<uint32_t>(n[13])) {
    *why = "it is cut short or damaged";
    return false;
  }
  if (!ReadRuns(bytes, &replay, why)) return false;
  if (replay.steps != n[12]) {
    *why = "it is cut short or damaged";
    return false;
  }
  *out = std::move(replay);
  return true;
}
