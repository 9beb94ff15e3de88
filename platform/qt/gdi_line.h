#pragma once
// The pixels of a one-pixel line as GDI chooses them (see docs/qpainter-dc.md).
#include <cstdint>
#include <cstdlib>

#include "platform/device_context.h"

namespace tavlin {

namespace gdi_line_detail {

// Wide enough for the products of any two int points.
using Wide = __int128;
// Rounds a quotient up, for a positive divisor.
template <typename Integer>
Integer CeilDiv(Integer numerator, Integer divisor) {
  return numerator >= 0 ? (numerator + divisor - 1) / divisor : -((-numerator) / divisor);
}

// GDI breaks ties towards one side in octants 3, 5, 6 and 8 (counted clockwise from the
// +x axis in y-down coordinates), so that a line and its reverse light the same pixels
// except for the end left out.
inline int TieBias(std::int64_t dx, std::int64_t dy) {
  int octant;
  if (dy > 0) {
    octant = dx > 0 ? (dx > dy ? 1 : 2) : (-dx > dy ? 4 : 3);
  } else {
    octant = dx < 0 ? (-dx > -dy ? 5 : 6) : (dx > -dy ? 8 : 7);
  }
  return octant == 3 || octant == 5 || octant == 6 || octant == 8 ? 1 : 0;
}

}  // namespace gdi_line_detail

// Calls visit(x, y, step) for the pixels of the line from `from` to `to`, leaving out
// `to`. Step k is the pixel's distance from `from` along the major axis (what dash
// patterns count). Only the steps whose major coordinate falls inside bounds are
// visited, so a line far longer than the device costs no more than one across it.
// Returns the number of steps of the whole line.
template <typename Visit>
std::int64_t WalkGdiLine(Point from, Point to, const Rect& bounds, Visit visit) {
  using gdi_line_detail::CeilDiv;
  const std::int64_t dx = std::int64_t{to.x} - from.x;
  const std::int64_t dy = std::int64_t{to.y} - from.y;
  const bool xMajor = std::llabs(dx) > std::llabs(dy);
  const std::int64_t major = xMajor ? std::llabs(dx) : std::llabs(dy);
  const std::int64_t minor = xMajor ? std::llabs(dy) : std::llabs(dx);
  if (major == 0) return 0;
  const int bias = gdi_line_detail::TieBias(dx, dy);
  const int majorSign = (xMajor ? dx : dy) < 0 ? -1 : 1;
  const int minorSign = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t start = xMajor ? from.x : from.y;
  const std::int64_t low = xMajor ? bounds.left : bounds.top;
  const std::int64_t high = xMajor ? bounds.right : bounds.bottom;

  // Steps k in [first, last) whose major coordinate start + k * majorSign is in [low, high).
  std::int64_t first = majorSign > 0 ? low - start : start - (high - 1);
  std::int64_t last = majorSign > 0 ? high - start : start - low + 1;
  if (first < 0) first = 0;
  if (last > major) last = major;
  const std::int64_t base = xMajor ? from.y : from.x;
  const auto walk = [&](auto offsetAt) {
    for (std::int64_t k = first; k < last; ++k) {
      const std::int64_t along = start + k * majorSign;
      const std::int64_t across = base + offsetAt(k) * minorSign;
      visit(static_cast<int>(xMajor ? along : across), static_cast<int>(xMajor ? across : along), k);
    }
  };
  // The minor offset after k steps of Bresenham's walk with GDI's tie bias. A level or
  // upright line (every tick and frame) never leaves its row or column; lines of a few
  // million pixels are worked out in 64 bits, longer ones in 128.
  constexpr std::int64_t kNarrow = std::int64_t{1} << 30;
  if (minor == 0) {
    walk([](std::int64_t) { return std::int64_t{0}; });
  } else if (major < kNarrow) {
    walk([&](std::int64_t k) { return CeilDiv(2 * minor * k - major + bias, 2 * major); });
  } else {
    using gdi_line_detail::Wide;
    walk([&](std::int64_t k) {
      return static_cast<std::int64_t>(CeilDiv(Wide{2} * minor * k - major + bias, Wide{2} * major));
    });
  }
  return major;
}

}  // namespace tavlin
