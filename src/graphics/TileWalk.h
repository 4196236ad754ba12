#pragma once
// The cells of a tiling: columns start at `left` and step by `stepX` while a cell's left edge is
// left of `right`; rows likewise from `top` by `stepY` while above `bottom`. Cells that lie wholly
// outside the canvas's surface would draw nothing and are skipped, so that the work follows the
// surface, not the rectangle.

#include <algorithm>
#include <cstdint>

#include "tessel/graphics/Canvas.h"
#include "tessel/platform/Types.h"

namespace tessel {

// Rectangle arithmetic runs in 64 bits and is kept to the coordinate range.
inline int32_t Coordinate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

// The part of the canvas that drawing can reach: its surface, or nothing when it has none.
inline platform::RECT VisibleArea(TCanvas& canvas) {
  const platform::HDC dc = canvas.Handle();
  if (!dc || !dc->bitmap) return {};
  return {0, 0, dc->bitmap->width, dc->bitmap->height};
}

// Calls draw(cell) for every cell of `width` x `height` that can touch `visible`.
template <typename Draw>
void ForEachTile(int64_t left, int64_t top, int64_t right, int64_t bottom, int32_t width,
                 int32_t height, int32_t stepX, int32_t stepY, const platform::RECT& visible,
                 const Draw& draw) {
  if (stepX <= 0 || stepY <= 0) return;
  // The first cell of each axis whose far edge passes the visible start.
  const auto first = [](int64_t start, int32_t extent, int32_t step, int32_t visibleStart) {
    if (start + extent > visibleStart) return start;
    return start + ((visibleStart - extent - start) / step + 1) * step;
  };
  const int64_t endX = std::min<int64_t>(right, visible.right);
  const int64_t endY = std::min<int64_t>(bottom, visible.bottom);
  const int64_t firstY = first(top, height, stepY, visible.top);
  for (int64_t x = first(left, width, stepX, visible.left); x < endX; x += stepX) {
    for (int64_t y = firstY; y < endY; y += stepY) {
      draw(platform::RECT{Coordinate(x), Coordinate(y), Coordinate(x + width),
                          Coordinate(y + height)});
    }
  }
}

}  // namespace tessel
