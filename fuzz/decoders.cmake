# The decoder code the harnesses reach, compiled with the fuzz build's
# sanitizers: stb_image from Debian's header, and libogg + libvorbisfile from
# Debian's sources (fuzz/fetch-decoders.sh) when TW_DECODER_SOURCES names
# them; without those the prebuilt libvorbisfile is linked, uninstrumented.
add_library(tw_stb_image STATIC ${PROJECT_SOURCE_DIR}/fuzz/support/stb_image_impl.c)
target_include_directories(tw_stb_image SYSTEM PUBLIC ${STB_INCLUDE_DIR})
target_compile_options(tw_stb_image PRIVATE -w)
target_link_libraries(tw_stb INTERFACE tw_stb_image m)

set(TW_DECODER_SOURCES "" CACHE PATH "Unpacked libogg and libvorbis sources (fuzz/fetch-decoders.sh)")
if(TW_DECODER_SOURCES AND EXISTS ${TW_DECODER_SOURCES}/vorbis/lib/vorbisfile.c)
  set(ogg ${TW_DECODER_SOURCES}/ogg)
  set(vorbis ${TW_DECODER_SOURCES}/vorbis)
  # What libogg's configure would write for this platform.
  file(WRITE ${CMAKE_BINARY_DIR}/decoders/ogg/config_types.h [=[
#ifndef __CONFIG_TYPES_H__
#define __CONFIG_TYPES_H__
#include <stdint.h>
typedef int16_t ogg_int16_t;
typedef uint16_t ogg_uint16_t;
typedef int32_t ogg_int32_t;
typedef uint32_t ogg_uint32_t;
typedef int64_t ogg_int64_t;
typedef uint64_t ogg_uint64_t;
#endif
]=])
  set(vorbis_sources mdct.c smallft.c block.c envelope.c window.c lsp.c lpc.c analysis.c
      synthesis.c psy.c info.c floor1.c floor0.c res0.c mapping0.c registry.c codebook.c
      sharedbook.c lookup.c bitrate.c vorbisfile.c)
  list(TRANSFORM vorbis_sources PREPEND ${vorbis}/lib/)
  add_library(tw_vorbis_from_source STATIC ${ogg}/src/framing.c ${ogg}/src/bitwise.c ${vorbis_sources})
  target_include_directories(tw_vorbis_from_source SYSTEM BEFORE PUBLIC ${CMAKE_BINARY_DIR}/decoders
                             ${ogg}/include ${vorbis}/include)
  target_include_directories(tw_vorbis_from_source PRIVATE ${vorbis}/lib)
  # Two C idioms of libogg that UBSan flags on every valid stream: a zero
  # offset added to a null buffer pointer before the first read, and bytes
  # shifted into an int's sign bit by the bit reader. Only those two checks
  # are off, for this library alone; ASan and the other checks stay on.
  target_compile_options(tw_vorbis_from_source PRIVATE -w
                         -fno-sanitize=pointer-overflow,shift-base)
  target_link_libraries(tw_vorbis_from_source PUBLIC m)
  target_link_libraries(tw_vorbisfile INTERFACE tw_vorbis_from_source)
  message(STATUS "Ogg Vorbis decoder compiled from ${TW_DECODER_SOURCES}")
else()
  message(WARNING "No decoder sources (TW_DECODER_SOURCES): the Ogg harness links Debian's "
                  "uninstrumented libvorbisfile")
  pkg_check_modules(VORBISFILE REQUIRED IMPORTED_TARGET vorbisfile)
  target_link_libraries(tw_vorbisfile INTERFACE PkgConfig::VORBISFILE)
endif()
