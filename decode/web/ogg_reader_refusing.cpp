// The Ogg Vorbis reader where libvorbisfile cannot be had (the browser
// build): every stream is refused, as a corrupt one is, so an Ogg sound
// loads as missing and the game plays on without it. The game's own sounds
// are WAV files.
#include "decode/ogg_reader.h"

void* ReadOggSound(std::FILE*, int32_t*, int32_t*, int32_t*, int32_t*) { return nullptr; }
