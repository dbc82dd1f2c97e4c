// The framework's file services for games: the data folder's name, text
// files in it, and sets of text files that change together.
//
// A game reads and writes its files through these calls and never through
// the host, so that the path scheme and the host's file operations stay
// below the framework. Paths resolve as images and sounds do
// (ResolveDataPath): a bare name lands in the data folder beside the
// executable. Main thread only.
//
// A text file set (TextFileSet) is a few files in one folder that are
// replaced together: a crash at any instant leaves the old texts or the new
// ones, and several running copies of a game can update the same set, one
// after the other, each starting from what the last one wrote. Beside the
// files the set keeps "<setName>.lock" (it stays) and, only while a
// replacement runs, "<name>.new" files and "<setName>.commit" (the host's
// file sets keep the protocol).
#pragma once

#include <vector>

#include "host/game_host.h"
#include "runtime/string.h"

// The data folder beside the executable, in the host's path scheme: where
// bare asset names resolve (ResolveDataPath) and where the game keeps its
// files. The one spelling of it above the host.
constexpr const char* DataFolder = "kelvaran://data/";

// Bare asset names go to the data folder: returns path unchanged when it is
// absolute (a scheme or drive such as "kelvaran://" or "c:/", or a leading
// "/") or starts with "./"; otherwise DataFolder + path.
String ResolveDataPath(const String& path);

// A whole text file, decoded as the host decodes text (byte-order mark,
// UTF-8, Latin-1 fallback); the empty text when it cannot be read or when no
// host exists.
String LoadDataText(const String& path);

// The host's one record of a set: its folder (in the path scheme or
// absolute, ending in "/"), its files' names, and the name of its lock and
// commit marker.
using TextFileSet = QzFileSet;

// The texts of the set's files in name order (a missing file reads as the
// empty text); *complete tells whether every file was there. A replacement
// that a crash cut short reads as finished when it was committed and as
// never begun otherwise; where the folder can be written, it is first
// finished or thrown away on disk.
// What reading one file of a set found (whether it is there, and why it
// could not be read).
using TextFileRead = QzFileRead;
std::vector<String> LoadTextFileSet(const TextFileSet& set, bool* complete = nullptr,
                                    std::vector<TextFileRead>* reads = nullptr);

// Gets the set's current texts and whether all its files were there; returns
// whether it changed the texts (which must keep their count).
using TextFileSetChange = QzFileSetChange;

// Under the set's lock: reads the current texts, lets change edit them and,
// when it changed them, writes them as UTF-8 without a byte-order mark, all
// or none; a file whose text it left as read is not touched. False, with
// every file as it was and *why saying which folder and the system's reason,
// when the folder cannot be locked or written (change is then not called
// when the lock failed). True with *why not empty: saved, but an optional
// file (TextFileSet::optionalFrom) could not be replaced and was left as it
// was, for the reason *why gives.
bool UpdateTextFileSet(const TextFileSet& set, const TextFileSetChange& change, String* why);

// Whether files in the folder can be created and replaced.
bool FolderWritable(const String& folder);
// The host's per-user data folder, ending in "/"; empty when the environment
// names no home or when no host exists.
String UserDataFolder();
// Makes the folder and the missing ones on its way, each readable by its
// owner only; false with *why when it cannot.
bool MakePrivateDataFolder(const String& folder, String* why);
// One line on standard error, for problems a player should be told about
// even when nothing is drawn.
void ReportProblem(const String& line);
