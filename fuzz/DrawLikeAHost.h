// What a host does with a decoded bitmap, for the fuzz targets: read its corners and centre and
// draw it onto a canvas of its own, stretched and with its corner colour transparent.
#pragma once

#include <cstdint>
#include <utility>

#include "tessel/graphics/Bitmap.h"

inline void DrawLikeAHost(tessel::TBitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  const int32_t width = bitmap.WidthOf();
  const int32_t height = bitmap.HeightOf();
  const std::pair<int32_t, int32_t> points[] = {
      {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}};
  for (auto [x, y] : points) bitmap.Canvas().Pixel(x, y);
  tessel::TBitmap surface;
  surface.SetPixelFormat(tessel::TPixelFormat::pf32bit);
  surface.SetSize(16, 12);
  surface.Canvas().StretchDraw({0, 0, 16, 12}, &bitmap);
  bitmap.SetTransparent(true);
  surface.Canvas().StretchDraw({15, 1, 2, 11}, &bitmap);
}
