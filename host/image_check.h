// Checks on image bytes made before a decoder sees them, for faults the
// decoder itself does not stop.
//
// A JPEG Huffman table (a DHT segment) lists how many codes it has of each
// length 1..16; a table can hold at most 256 codes, one per byte value, and
// stb_image writes the list of code lengths into a fixed array of 257 entries
// without checking the sum. JpegHuffmanTablesFit walks the file's segments the
// way that decoder does (fill bytes, stuffed bytes and restart markers in the
// entropy-coded data included) and refuses any table that declares more.
#pragma once

#include <cstddef>
#include <cstdint>

// False when bytes are a JPEG (optional 0xFF fill, then the start-of-image
// marker) holding a Huffman table of more than 256 codes; true otherwise,
// including for anything that is not a JPEG.
bool JpegHuffmanTablesFit(const uint8_t* bytes, size_t size);
