// The high-score table: parsing, name entry, placement and saving.
#include "game/high_scores.h"

#include <string>
#include <vector>

#include "framework/input.h"
#include "framework/stream.h"
#include "game/game_state.h"
#include "host/file_ops.h"

namespace {

const char* const kDataFolder = "kelvaran://data/";
const char* const kNamesFile = "score_names.dat";
const char* const kScoresFile = "score_data.dat";
const char* const kTemporarySuffix = ".tmp";

// The characters of text from `from` up to `from + count`, clipped to its end.
String ClippedPiece(const String& text, int32_t from, int32_t count) {
  int32_t length = text.UnitCount();
  if (from >= length) return String();
  int32_t to = from + count < length ? from + count : length;
  return text.SubRange(from, to);
}

// Writes text as UTF-8 to a fresh file at path. False when the file cannot be
// opened or a write makes no progress; the stream is closed in every case.
bool WriteWholeText(const String& path, const String& text) {
  c_FileStream* stream = c_FileStream::OpenStream(path, String("w"));
  if (stream == nullptr) return false;
  bool written = true;
  try {
    stream->WriteText(text, String("utf8"));
  } catch (c_StreamError*) {
    written = false;
  }
  stream->CloseStream();
  return written;
}

void RemoveLastCharacter() {
  playerName = playerName.SubRange(0, playerName.UnitCount() - 1);
}

}  // namespace

void ParseSavedScores() {
  for (int32_t j = 0; j < TableEntries; ++j) {
    tableNames[j + 1] = ClippedPiece(savedNamesText, NameLength * j, NameLength);
    tableScores[j + 1] = ClippedPiece(savedScoresText, 5 * j, 5).ParseInt();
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
  if (s < 100) return String();
  if (s > HighestSavedScore) s = HighestSavedScore;
  String digits = String::FromInt(s);
  while (digits.UnitCount() < 5) digits = String("0") + digits;
  return digits;
}

String NamesFileText() {
  String text;
  for (int32_t i = 1; i <= TableEntries; ++i) text = text + tableNames[i];
  return text;
}

String ScoresFileText() {
  String text;
  for (int32_t i = 1; i <= TableEntries; ++i) text = text + FormatScore(tableScores[i]);
  return text;
}

bool WriteHighScoreFiles(const String& folder) {
  const String texts[2] = {NamesFileText(), ScoresFileText()};
  const char* const names[2] = {kNamesFile, kScoresFile};
  std::vector<MappedFileMove> moves;
  bool written = true;
  for (int32_t i = 0; i < 2; ++i) {
    String target = folder + String(names[i]);
    String temporary = target + String(kTemporarySuffix);
    written = WriteWholeText(temporary, texts[i]) && written;
    int32_t bytes = static_cast<int32_t>(texts[i].ToUtf8().size());
    moves.push_back(MappedFileMove{temporary, target, bytes});
  }
  if (!written) {
    for (const MappedFileMove& move : moves) RemoveMappedFile(move.temporary);
    return false;
  }
  return CommitMappedFiles(moves);
}
