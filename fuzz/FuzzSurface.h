#pragma once
// A small 32-bit surface with a canvas over it that the fuzzers draw what they loaded into.

#include <cstdint>
#include <memory>

#include "tessel/graphics/Canvas.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"

namespace tessel::fuzz {

class FuzzSurface {
 public:
  FuzzSurface(int32_t width, int32_t height);
  ~FuzzSurface();

  platform::HDC Dc() { return dc_.get(); }
  TCanvas& Canvas() { return canvas_; }

 private:
  std::unique_ptr<platform::Bitmap> bitmap_;
  std::unique_ptr<platform::DC> dc_;
  TCanvas canvas_;
};

// Starts the library once, as loading it would.
void StartLibrary();

}  // namespace tessel::fuzz
