// The high-score table: parsing, name entry, placement and saving.
#include "game/high_scores.h"

#include "framework/input.h"
#include "framework/stream.h"
#include "game/game_state.h"

namespace {

const char* const kDataFolder = "kelvaran://data/";
const char* const kNamesFile = "score_names.dat";
const char* const kScoresFile = "score_data.dat";
constexpr uint16_t kPadding = ' ';
constexpr uint16_t kByteOrderMark = 0xFEFF;

// The characters of text from `from` up to `from + count`, clipped to its end.
String ClippedPiece(const String& text, int32_t from, int32_t count) {
  int32_t length = text.UnitCount();
  if (from >= length) return String();
  int32_t to = from + count < length ? from + count : length;
  return text.SubRange(from, to);
}

// A name piece without the spaces that pad a short name to its slot.
String TrimmedName(const String& piece) {
  int32_t end = piece.UnitCount();
  while (end > 0 && piece.UnitAt(end - 1) == kPadding) --end;
  return piece.SubRange(0, end);
}

String PaddedName(const String& name) {
  String slot = name.UnitCount() > NameLength ? name.SubRange(0, NameLength) : name;
  while (slot.UnitCount() < NameLength) slot = slot + String::FromUnit(kPadding);
  return slot;
}

// The number of leading entries a file must hold: up to the last one that
// holds something. The empty ones after it write nothing.
template <typename Filled>
int32_t UsedEntries(Filled filled) {
  int32_t used = TableEntries;
  while (used > 0 && !filled(used - 1)) --used;
  return used;
}

void RemoveLastCharacter() {
  playerName = playerName.SubRange(0, playerName.UnitCount() - 1);
}

}  // namespace

bool operator==(const HighScoreTable& a, const HighScoreTable& b) {
  for (int32_t i = 0; i < TableEntries; ++i)
    if (a.names[i] != b.names[i] || a.scores[i] != b.scores[i]) return false;
  return true;
}

HighScoreTable ParseHighScoreTexts(const String& namesText, const String& scoresText) {
  HighScoreTable table;
  for (int32_t j = 0; j < TableEntries; ++j) {
    table.names[j] = TrimmedName(ClippedPiece(namesText, NameLength * j, NameLength));
    table.scores[j] = ClippedPiece(scoresText, ScorePieceLength * j, ScorePieceLength).ParseInt();
  }
  return table;
}

HighScoreTexts FormatHighScoreTexts(const HighScoreTable& table) {
  HighScoreTexts texts;
  int32_t names = UsedEntries([&](int32_t i) { return !table.names[i].IsEmpty(); });
  for (int32_t i = 0; i < names; ++i) texts.names = texts.names + PaddedName(table.names[i]);
  if (!texts.names.IsEmpty() && texts.names.UnitAt(0) == kByteOrderMark)
    texts.names = String::FromUnit(kByteOrderMark) + texts.names;
  int32_t scores = UsedEntries([&](int32_t i) { return table.scores[i] != 0; });
  for (int32_t i = 0; i < scores; ++i) texts.scores = texts.scores + FormatScore(table.scores[i]);
  return texts;
}

HighScoreTable CurrentHighScoreTable() {
  HighScoreTable table;
  for (int32_t i = 0; i < TableEntries; ++i) {
    table.names[i] = tableNames[i + 1];
    table.scores[i] = tableScores[i + 1];
  }
  return table;
}

void ParseSavedScores() {
  HighScoreTable table = ParseHighScoreTexts(savedNamesText, savedScoresText);
  for (int32_t j = 0; j < TableEntries; ++j) {
    tableNames[j + 1] = table.names[j];
    tableScores[j + 1] = table.scores[j];
  }
}

bool IsNameChar(int32_t c) {
  for (const char* p = NameAlphabet; *p; ++p)
    if (c == static_cast<unsigned char>(*p)) return true;
  return false;
}

void NameEntryStep() {
  int32_t c = TakeChar();
  if (c == 0) return;
  if (playerName.UnitCount() < NameLength && IsNameChar(c))
    playerName = playerName + String::FromUnit(c);
  if ((c == 8 || c == 127) && !playerName.IsEmpty()) RemoveLastCharacter();
  if (c == 13 && playerName.UnitCount() == NameLength) {
    enteringName = false;
    SaveHighScores();
  }
}

void KeepEndedScore() {
  if (!enteringName || endedScoreKept) return;
  endedScore = score;
  endedScoreKept = true;
}

void SaveHighScores() {
  int32_t s = endedScoreKept ? endedScore : score;
  endedScoreKept = false;
  if (s <= 0) return;
  int32_t entry = PlaceScore(playerName, s);
  if (entry >= 1 && entry <= TableEntries) WriteHighScoreFiles(String(kDataFolder));
}

int32_t PlaceScore(const String& name, int32_t s) {
  int32_t p = 1;
  while (p <= TableEntries && s <= tableScores[p]) ++p;
  if (p > TableEntries) {
    if (s <= tableScores[HiddenSlot]) return 0;
  } else {
    for (int32_t i = HiddenSlot; i > p; --i) {
      tableNames[i] = tableNames[i - 1];
      tableScores[i] = tableScores[i - 1];
    }
  }
  tableNames[p] = name;
  tableScores[p] = s;
  return p;
}

String FormatScore(int32_t s) {
  if (s > HighestSavedScore) s = HighestSavedScore;
  if (s < LowestSavedScore) s = LowestSavedScore;
  String digits = String::FromInt(s < 0 ? -s : s);
  int32_t width = s < 0 ? ScorePieceLength - 1 : ScorePieceLength;
  while (digits.UnitCount() < width) digits = String("0") + digits;
  return s < 0 ? String("-") + digits : digits;
}

bool WriteHighScoreFiles(const String& folder) {
  HighScoreTexts texts = FormatHighScoreTexts(CurrentHighScoreTable());
  return ReplaceTextFiles({{folder + String(kNamesFile), texts.names},
                           {folder + String(kScoresFile), texts.scores}});
}
