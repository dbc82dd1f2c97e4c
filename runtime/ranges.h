// Range checks for calls that address a caller's array or byte buffer by
// offset, size and pitch (pixel stores and read-backs, stream transfers).
//
// Every sum and product is taken in 64 bits, so no choice of 32-bit
// arguments can wrap back inside the range; negative offsets, sizes and
// pitches are judged as the numbers they are. A range that does not fit is a
// programming error of the caller: RequireRange raises the runtime's fatal
// error naming the call, before a single element is touched.
#pragma once

#include <cstdint>

#include "runtime/errors.h"
#include "runtime/string.h"

// count elements from offset on lie inside [0, length): offset and count are
// not negative and offset + count <= length (an empty span may sit at length).
inline bool SpanInside(int64_t offset, int64_t count, int64_t length) {
  return offset >= 0 && count >= 0 && offset <= length && count <= length - offset;
}

// rows runs of width elements, starting pitch elements apart from offset on
// (pitch may be negative or smaller than width), lie inside [0, length).
// With no row or an empty row nothing is touched: only the offset is held to
// [0, length], as for an empty span.
inline bool RowsInside(int64_t offset, int64_t width, int64_t rows, int64_t pitch, int64_t length) {
  if (width < 0 || rows < 0) return false;
  if (width == 0 || rows == 0) return SpanInside(offset, 0, length);
  int64_t last = offset + (rows - 1) * pitch;  // |(2^31)(2^31)| fits in 63 bits
  int64_t low = offset < last ? offset : last;
  int64_t high = offset < last ? last : offset;
  return low >= 0 && SpanInside(high, width, length);
}

// The rectangle (x, y, w, h) lies inside a width x height grid; an empty
// rectangle must still start inside the grid's bounds.
inline bool RectInside(int64_t x, int64_t y, int64_t w, int64_t h, int64_t width, int64_t height) {
  return SpanInside(x, w, width) && SpanInside(y, h, height);
}

// Raises "<call>: <problem>" unless inside.
inline void RequireRange(bool inside, const char* call, const char* problem) {
  if (!inside) RaiseError(String(call) + String(": ") + String(problem));
}
