// The framework's file services for games: text files in the data folder.
//
// A game reads its files through these calls and never through the host, so
// that the path scheme and the host's file operations stay below the
// framework. Paths resolve as images and sounds do (ResolveDataPath): a bare
// name lands in the data folder beside the executable. Main thread only.
#pragma once

#include "runtime/string.h"

// A whole text file, decoded as the host decodes text (byte-order mark,
// UTF-8, Latin-1 fallback); the empty text when it cannot be read or when no
// host exists.
String LoadDataText(const String& path);
