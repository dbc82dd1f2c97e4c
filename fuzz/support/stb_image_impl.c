/* stb_image's decoders compiled into the fuzz build, so that the sanitizers
   and the fuzzer's coverage reach inside them (Debian's prebuilt libstb is
   not instrumented). The product links that prebuilt library instead. */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>

/* The font harness writes its page image with stb_image_write. */
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb_image_write.h>
