/* stb_image's code, from Debian's header, for builds without the machine's
 * prebuilt libstb (the browser's). Only its PNG decoder: the page's pictures
 * are the generator's PNGs, and the other formats' decoders would be most of
 * the page's code for images it never loads (another format loads as a
 * missing image). */
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb_image.h>
