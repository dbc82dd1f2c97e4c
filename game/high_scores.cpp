// The high-score table: parsing, name entry, placement and saving.
#include "game/high_scores.h"

#include <vector>

#include "framework/files.h"
#include "framework/input.h"
#include "game/game_state.h"
#include "game/replay.h"

namespace {

const char* const NamesFile = "score_names.dat";
const char* const ScoresFile = "score_data.dat";
// The best game's replay, kept with the table that names it. It joined the
// set after the other two, so a set without it is still whole.
const char* const ReplayFile = "score_replay.dat";
constexpr size_t ReplayText = 2;
// Names the lock and the commit marker kept beside the two files.
const char* const ScoreSetName = "score_files";
constexpr uint16_t Padding = ' ';
constexpr uint16_t ByteOrderMark = 0xFEFF;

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
  while (end > 0 && piece.UnitAt(end - 1) == Padding) --end;
  return piece.SubRange(0, end);
}

String PaddedName(const String& name) {
  String slot = name.UnitCount() > NameLength ? name.SubRange(0, NameLength) : name;
  while (slot.UnitCount() < NameLength) slot = slot + String::FromUnit(Padding);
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
  gameState.playerName = gameState.playerName.SubRange(0, gameState.playerName.UnitCount() - 1);
}

TextFileSet ScoreFiles(const String& folder) {
  return TextFileSet{folder, {String(NamesFile), String(ScoresFile), String(ReplayFile)},
                     String(ScoreSetName), ReplayText};
}

// Entries 1..10 of the current table as the set's texts, with the replay.
std::vector<String> CurrentTableTexts(const String& replay) {
  HighScoreTexts formatted = FormatHighScoreTexts(CurrentHighScoreTable());
  return {formatted.names, formatted.scores, replay};
}

// Entries accepted since the last save that succeeded. Each save places them
// all again into the table it reads from disk, so an entry whose save failed
// is written by the next save that can write.
struct PendingEntry {
  String name;
  int32_t score;
  String replay;  // the game's replay file, or empty
};
std::vector<PendingEntry> pendingEntries;

// Entries 1..10 become the table the texts hold (the hidden slot stays), then
// every pending entry is placed. Whether a shown entry changed; *replay
// becomes the replay of entry 1 when one of the pending entries took it last.
bool PlacePendingEntries(const std::vector<String>& texts, String* replay) {
  HighScoreTable table = ParseHighScoreTexts(texts[0], texts[1]);
  for (int32_t j = 0; j < TableEntries; ++j) {
    gameState.tableNames[j + 1] = table.names[j];
    gameState.tableScores[j + 1] = table.scores[j];
  }
  *replay = texts[ReplayText];
  bool changed = false;
  for (const PendingEntry& entry : pendingEntries) {
    int32_t at = PlaceScore(entry.name, entry.score);
    changed = changed || (at >= 1 && at <= TableEntries);
    if (at == 1) *replay = entry.replay;
  }
  return changed;
}

// Saves the pending entries into the folder where the table is kept: the
// data folder when it can be written, else the per-user folder (made when
// first needed), whose table starts as the shipped one. False with *why when
// they could not be saved; the newest entry is then in the table all the same.
bool SavePendingEntries(String* why, String* replay) {
  bool beside = FolderWritable(String(DataFolder));
  String folder = beside ? String(DataFolder) : UserDataFolder();
  bool placed = false;
  bool saved = false;
  if (folder.IsEmpty()) {
    *why = String("there is no home folder to keep them in (HOME is not set)");
  } else if (beside || MakePrivateDataFolder(folder, why)) {
    String onDisk;
    saved = UpdateTextFileSet(ScoreFiles(folder), [&](std::vector<String>& texts, bool complete) {
      onDisk = texts[ReplayText];
      if (!beside && !complete) texts = LoadTextFileSet(ScoreFiles(String(DataFolder)));
      placed = true;
      if (!PlacePendingEntries(texts, replay)) return false;
      texts = CurrentTableTexts(*replay);
      return true;
    }, why);
    // Saved without the replay: the one on disk stays the table's.
    if (saved && !why->IsEmpty()) *replay = onDisk;
  }
  if (!placed) PlaceScore(pendingEntries.back().name, pendingEntries.back().score);
  return saved;
}

}  // namespace

bool scoresUnsaved = false;

void LoadSavedScoreTexts() {
  pendingEntries.clear();
  scoresUnsaved = false;
  // The per-user table replaces the shipped one only when it is whole.
  String user = FolderWritable(String(DataFolder)) ? String() : UserDataFolder();
  bool complete = false;
  std::vector<String> texts;
  std::vector<TextFileRead> reads;
  if (!user.IsEmpty()) texts = LoadTextFileSet(ScoreFiles(user), &complete, &reads);
  if (!complete) texts = LoadTextFileSet(ScoreFiles(String(DataFolder)), nullptr, &reads);
  gameState.savedNamesText = texts[0];
  gameState.savedScoresText = texts[1];
  gameState.savedReplayText = texts[ReplayText];
  const TextFileRead& replay = reads[ReplayText];
  SetStoredReplayFile(gameState.savedReplayText, replay.there, replay.problem);
}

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
  if (!texts.names.IsEmpty() && texts.names.UnitAt(0) == ByteOrderMark)
    texts.names = String::FromUnit(ByteOrderMark) + texts.names;
  int32_t scores = UsedEntries([&](int32_t i) { return table.scores[i] != 0; });
  for (int32_t i = 0; i < scores; ++i) texts.scores = texts.scores + FormatScore(table.scores[i]);
  return texts;
}

HighScoreTable CurrentHighScoreTable() {
  HighScoreTable table;
  for (int32_t i = 0; i < TableEntries; ++i) {
    table.names[i] = gameState.tableNames[i + 1];
    table.scores[i] = gameState.tableScores[i + 1];
  }
  return table;
}

void ParseSavedScores() {
  HighScoreTable table = ParseHighScoreTexts(gameState.savedNamesText, gameState.savedScoresText);
  for (int32_t j = 0; j < TableEntries; ++j) {
    gameState.tableNames[j + 1] = table.names[j];
    gameState.tableScores[j + 1] = table.scores[j];
  }
}

bool IsNameChar(int32_t c) {
  for (const char* p = NameAlphabet; *p; ++p)
    if (c == static_cast<unsigned char>(*p)) return true;
  return false;
}

void NameEntryStep(int32_t c) {
  if (c == 0) return;
  if (gameState.playerName.UnitCount() < NameLength && IsNameChar(c))
    gameState.playerName = gameState.playerName + String::FromUnit(c);
  if ((c == CharBackspace || c == CharDelete) && !gameState.playerName.IsEmpty())
    RemoveLastCharacter();
  if (c == CharEnter && gameState.playerName.UnitCount() == NameLength) {
    gameState.enteringName = false;
    SaveHighScores();
  }
}

void AcceptNameOnClose() {
  while (gameState.enteringName && CharsWaiting() > 0) NameEntryStep(TakeChar());
  if (!gameState.enteringName || gameState.playerName.UnitCount() != NameLength) return;
  gameState.enteringName = false;
  SaveHighScores();
}

void KeepEndedScore() {
  if (!gameState.enteringName || gameState.endedScoreKept) return;
  gameState.endedScore = gameState.score;
  gameState.endedScoreKept = true;
}

void SaveHighScores() {
  bool ended = gameState.endedScoreKept;
  int32_t s = ended ? gameState.endedScore : gameState.score;
  gameState.endedScoreKept = false;
  if (s <= 0) return;
  // A replay shows its entry in its own table, which it gives back when it
  // ends, and saves nothing.
  if (replayShowing) {
    PlaceScore(gameState.playerName, s);
    return;
  }
  String replay = String::FromUtf8(RecordedReplayText(ended, gameState.playerName, s));
  pendingEntries.push_back(PendingEntry{gameState.playerName, s, replay});
  String why;
  String savedReplay;
  if (SavePendingEntries(&why, &savedReplay)) {
    pendingEntries.clear();
    scoresUnsaved = false;
    // The replay alone never costs the table its save.
    if (!why.IsEmpty())
      ReportProblem(String("Tumblewick: the best game's replay could not be saved: ") + why);
    // The title's attract mode shows the best game the table now names.
    if (savedReplay != gameState.savedReplayText) {
      gameState.savedReplayText = savedReplay;
      SetStoredReplay(savedReplay);
    }
    return;
  }
  scoresUnsaved = true;
  ReportProblem(String("Tumblewick: the high scores could not be saved: ") + why);
}

int32_t PlaceScore(const String& name, int32_t s) {
  int32_t p = 1;
  while (p <= TableEntries && s <= gameState.tableScores[p]) ++p;
  if (p > TableEntries) {
    if (s <= gameState.tableScores[HiddenSlot]) return 0;
  } else {
    for (int32_t i = HiddenSlot; i > p; --i) {
      gameState.tableNames[i] = gameState.tableNames[i - 1];
      gameState.tableScores[i] = gameState.tableScores[i - 1];
    }
  }
  gameState.tableNames[p] = name;
  gameState.tableScores[p] = s;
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
  String why;
  return UpdateTextFileSet(ScoreFiles(folder), [](std::vector<String>& texts, bool) {
    texts = CurrentTableTexts(texts[ReplayText]);
    return true;
  }, &why);
}
