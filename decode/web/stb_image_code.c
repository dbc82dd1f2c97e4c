/* stb_image's code, from Debian's header, for builds without the machine's
 * prebuilt libstb (the browser's). */
#define STB_IMAGE_IMPLEMENTATION
#include <stb_image.h>
