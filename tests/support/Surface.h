#pragma once
// A 32-bit drawing surface with a canvas over it, filled with a background whose colour differs
// from pixel to pixel so that any pixel a drawing touches shows.

#include <cstdint>
#include <memory>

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

}  // namespace tessel::test
