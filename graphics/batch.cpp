/*
 * Fills an index table that splits each quad's four vertices into two triangles.
 */
#include "graphics/batch.h"

gxtkBatch::gxtkBatch() {
  for (int32_t q = 0; q < MaxQuads; ++q) {
    // Past 16384 quads this 16-bit value would wrap.
    uint16_t base = static_cast<uint16_t>(q * 4);
    uint16_t* entry = quadIndexTable + q * 6;
    // Quad 1 gets 4, 5, 6 and 4, 6, 7.
    entry[0] = base;
    entry[1] = static_cast<uint16_t>(base + 1);
    entry[2] = static_cast<uint16_t>(base + 2);
    entry[3] = base;
    entry[4] = static_cast<uint16_t>(base + 2);
    entry[5] = static_cast<uint16_t>(base + 3);
  }
}
