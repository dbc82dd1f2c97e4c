// The framework's file services for games: the data folder's name and text
// files in it.
//
// A game reads its files through these calls and never through the host, so
// that the path scheme and the host's file operations stay below the
// framework. Paths resolve as images and sounds do (ResolveDataPath): a bare
// name lands in the data folder beside the executable. Main thread only.
#pragma once

#include "runtime/string.h"

// The data folder beside the executable, in the host's path scheme: where
// bare asset names resolve (ResolveDataPath) and where the game keeps its
// files. The one spelling of it above the host.
constexpr const char* DataFolder = "kelvaran://data/";

// A whole text file, decoded as the host decodes text (byte-order mark,
// UTF-8, Latin-1 fallback); the empty text when it cannot be read or when no
// host exists.
String LoadDataText(const String& path);
