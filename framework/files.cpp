// Text files in the data folder, read through the host.
#include "framework/files.h"

#include "framework/app.h"
#include "framework/image.h"

String LoadDataText(const String& path) {
  if (!gameHost) return String();
  return gameHost->ReadTextFile(ResolveDataPath(path));
}
