#pragma once
// A 32-bit drawing surface with a canvas over it, filled with a background whose colour differs
// from pixel to pixel so that any pixel a drawing touches shows.

#include <cstdint>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "support/PixelCompare.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"

namespace tessel::test {

class Surface {
 public:
  Surface(int32_t width, int32_t height);
  ~Surface();

  static platform::COLORREF Background(int32_t x, int32_t y);

  platform::HDC Dc() { return dc_.get(); }
  TCanvas& Canvas() { return canvas_; }
  int32_t Width() const { return bitmap_->width; }
  int32_t Height() const { return bitmap_->height; }
  platform::COLORREF Pixel(int32_t x, int32_t y) const;
  Colors Pixels() const;

 private:
  std::unique_ptr<platform::Bitmap> bitmap_;
  std::unique_ptr<platform::DC> dc_;
  TCanvas canvas_;
};

// Rectangles and the colours they are filled with, later ones over earlier ones.
using Fills = std::vector<std::pair<platform::RECT, platform::COLORREF>>;

// The background of a `width` x `height` surface with `fills` painted over it.
Colors Painted(int32_t width, int32_t height, const Fills& fills);

// The background with `picture` stretched into `rect`, each pixel taking the nearest picture
// pixel; picture pixels equal to `transparent` leave the background showing.
Colors Stretched(int32_t width, int32_t height, const Picture& picture, const platform::RECT& rect,
                 std::optional<Rgba> transparent = std::nullopt);

// The background with `pattern` repeated from the surface's origin inside `rect`.
Colors Tiled(int32_t width, int32_t height, const Picture& pattern, const platform::RECT& rect);

}  // namespace tessel::test
