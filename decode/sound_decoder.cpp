#include "decode/sound_decoder.h"

#include "decode/ogg_reader.h"
#include "decode/tone_recipe.h"
#include "decode/wav_reader.h"

namespace {

bool EndsWith(const String& text, const char* suffix) {
  String tail(suffix);
  int32_t from = text.UnitCount() - tail.UnitCount();
  return from >= 0 && text.SubRange(from) == tail;
}

// Whether the file starts as a recipe does. One byte is enough and is put
// back, so the readers still find the file at its start: no WAV ("RIFF")
// or Ogg ("OggS") file starts with the recipe's first byte.
bool StartsAsRecipe(std::FILE* file) {
  int first = std::getc(file);
  if (first == EOF) return false;
  std::ungetc(first, file);
  return first == ToneRecipeMagic[0];
}

}  // namespace

SoundFileKind SoundFileKindOf(const String& path) {
  String lowered = path.Lowered();
  if (EndsWith(lowered, ".wav")) return SoundFileKind::Wav;
  if (EndsWith(lowered, ".ogg")) return SoundFileKind::Ogg;
  return SoundFileKind::None;
}

void* DecodeSoundFile(std::FILE* file, SoundFileKind kind, int32_t* length, int32_t* channels,
                      int32_t* format, int32_t* hertz) {
  if (kind != SoundFileKind::None && StartsAsRecipe(file))
    return ReadToneRecipe(file, length, channels, format, hertz);
  switch (kind) {
    case SoundFileKind::Wav: return ReadWavSound(file, length, channels, format, hertz);
    case SoundFileKind::Ogg: return ReadOggSound(file, length, channels, format, hertz);
    case SoundFileKind::None: break;
  }
  return nullptr;
}

