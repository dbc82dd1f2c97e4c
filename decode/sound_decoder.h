// The sound decoders' front: the decoder is chosen by the path's lower-cased
// extension (".wav" or ".ogg"; anything else is not a sound) and runs on an
// open file; a sound recipe (tone_recipe.h) is known by its first bytes
// under either name, so the page's sounds keep the names the game loads.
//
// Part of decode/, the decoders' own library: they take an open file or
// bytes, never a path to open, and know nothing of the window or the host.
// The host's ReadSoundData (host/sound_data.cpp) opens the file through its
// path scheme, calls DecodeSoundFile and counts the PCM as external bytes.
// The decoders themselves: wav_reader.h, ogg_reader.h and tone_recipe.h.
#pragma once

#include <cstdint>
#include <cstdio>

#include "runtime/string.h"

enum class SoundFileKind { None, Wav, Ogg };

// The decoder for path, from its extension in any letter case.
SoundFileKind SoundFileKindOf(const String& path);

// Decodes an open file of the given kind (null for SoundFileKind::None). The
// caller keeps and closes the file and frees the result.
void* DecodeSoundFile(std::FILE* file, SoundFileKind kind, int32_t* length, int32_t* channels,
                      int32_t* format, int32_t* hertz);
