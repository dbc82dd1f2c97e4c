// The high-score table: reading the two saved texts, typing a name, placing
// a score and saving the table.
//
// The table lives in tableNames / tableScores (game_state.h): entries 1..10,
// best first, and a hidden slot 11 that holds the best score that fell off
// the table; it is never shown or written.
//
// Files, in the data folder, all UTF-8 without a byte-order mark or
// separators, each entry in a fixed slot so that the reader finds entry i at
// the same place whatever the others hold:
//   "score_names.dat"  the names of entries 1..10, three characters each; a
//                      shorter name is padded with spaces, which the reader
//                      trims again (names never end in a space);
//   "score_data.dat"   the scores of entries 1..10 as five-character pieces:
//                      zero-padded digits (100 -> "00100", 0 -> "00000"), a
//                      minus sign and four digits below zero ("-0050"), and
//                      "99999" for anything above it.
//   "score_replay.dat" the replay of entry 1's game (game/replay_file.h): a
//                      score that takes entry 1 writes its game's replay, any
//                      other save keeps the one there. A table saved before
//                      this file existed still reads as whole.
// Each file stops after its last entry that holds something (a name, or a
// score other than 0), so a table from play writes exactly as it always did:
// three characters per name, five per score, nothing for the empty entries at
// the end. A names text that would begin with U+FEFF gets a byte-order mark in
// front, since the reader drops a leading one.
// Saving never loses the previous table nor mixes two: the three files form one
// text file set (framework/files.h), replaced together and crash-safe, with
// "score_files.lock" beside them. A save locks the set, reads the table on
// disk again (another running copy may have saved since), places its entry
// by the table's rules and writes, so two copies saving keep both scores.
// The table is kept in the data folder when that can be written; otherwise
// (a system-wide install) in the per-user data folder, whose table, once
// its names and scores files are there, replaces the shipped one. A save that fails keeps
// the entry in the table, says why in one line on standard error, raises
// scoresUnsaved, and is tried again with the next save.
#pragma once

#include <cstdint>

#include "game/game_state.h"
#include "runtime/string.h"

constexpr int32_t HighestSavedScore = 99999;  // five digits
constexpr int32_t LowestSavedScore = -9999;   // a sign and four digits
constexpr int32_t ScorePieceLength = 5;

// Entries 1..10 as the two files hold them (entry i at index i - 1): what a
// read of the two texts gives and what a save writes.
struct HighScoreTable {
  String names[TableEntries];
  int32_t scores[TableEntries] = {};
};
bool operator==(const HighScoreTable& a, const HighScoreTable& b);

struct HighScoreTexts {
  String names;   // the text of "score_names.dat"
  String scores;  // the text of "score_data.dat"
};

// The table two saved texts hold. Any texts give a table, and
// ParseHighScoreTexts(FormatHighScoreTexts(t)) == t for every table t it
// gives (the texts taken through UTF-8 and the text-file decoding).
HighScoreTable ParseHighScoreTexts(const String& namesText, const String& scoresText);
// The two texts that hold the table.
HighScoreTexts FormatHighScoreTexts(const HighScoreTable& table);

// True from a save that failed until one succeeds; the title screen says so.
extern bool scoresUnsaved;

// Start-up: reads the saved texts into savedNamesText, savedScoresText and
// savedReplayText from where the table is kept (finishing or throwing away
// a save that a crash cut short), hands the replay to the title's attract
// mode, and forgets unsaved entries.
void LoadSavedScoreTexts();

// Cuts savedNamesText into 3-character pieces (trailing spaces trimmed) and
// savedScoresText into 5-character pieces (ParseInt: leading zeros allowed,
// anything else 0) for entries 1..10; pieces beyond the end of a text are
// empty or 0.
void ParseSavedScores();

// Whether the character code c is one of the name alphabet's.
bool IsNameChar(int32_t c);

// Takes one typed character c: appends an alphabet character while the name
// is short, removes the last character on backspace (8) or delete (127), and
// on enter (13) with a full name ends name entry and saves the table.
void NameEntryStep(int32_t c);

// The window is closing while a name is typed: the characters typed since
// the last update are taken as the next update would take them, then a
// complete name is saved as enter would save it. A shorter name cannot be
// kept (the table's names have three characters) and is dropped.
void AcceptNameOnClose();

// Called when a game starts while a name is still pending: the score that
// name will be stored with is the one the ended game finished with.
void KeepEndedScore();

// Places the ended game's score under playerName into the table as it is on
// disk and writes the files when the shown table changed. A score of 0
// changes and writes nothing.
void SaveHighScores();

// ---- [SECTION] The steps of SaveHighScores, open to tests

// Inserts s just after the last entry it does not beat; entries below move
// down one place and the one pushed past entry 10 goes to the hidden slot.
// A score that ranks below entry 10 takes the hidden slot only when it beats
// it. Returns the entry taken (1..11), or 0 when nothing changed.
int32_t PlaceScore(const String& name, int32_t s);

// The five-character piece of one score.
String FormatScore(int32_t s);
// Entries 1..10 of the current table.
HighScoreTable CurrentHighScoreTable();

// Writes the table's files of the current table into folder ("kelvaran://data/"
// for the game; it ends in a slash), all or none, under the set's lock,
// whatever the table on disk holds (a save merges into it instead; tests and
// the scores fuzzer write whole tables with this). False, with the old files
// untouched, when either cannot be written.
bool WriteHighScoreFiles(const String& folder);
