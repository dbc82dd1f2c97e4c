// The desktop host's sound-file loading: the decoder is chosen by the path's
// lower-cased extension (".wav" or ".ogg"; anything else is not a sound), and
// the decoded PCM is counted as memory held outside collected objects.
//
// QzGlfwGame::ReadSoundData (declared in glfw_game.h) is defined in
// sound_data.cpp on top of these. The decoders themselves take an open file,
// never a path: wav_reader.h and ogg_reader.h.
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
