/*
 * Makes Ogg test files by writing WAV bytes to a folder and running oggenc on them through the
 * shell.
 */
#include "tests/decode/support/sound_files.h"

std::string MakeOgg(const TempFolder& dir, const std::string& name, const std::vector<uint8_t>& wav) {
  std::string source = dir.Write(name + ".source.wav", wav);
  std::string target = dir.Path(name);
  // Single quotes let paths hold spaces, but not a single quote itself.
  std::string command = "oggenc -Q -o '" + target + "' '" + source + "'";
  return std::system(command.c_str()) == 0 ? target : "";
}
