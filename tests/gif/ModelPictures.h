#pragma once
// GIF pictures built straight through the model, for rendering tests that need exact control of
// frame places, colour tables and transparency.

#include <cstdint>
#include <optional>
#include <vector>

#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "support/PixelCompare.h"
#include "support/TestPicture.h"
#include "tessel/gif/GIFPicture.h"

namespace tessel::test {

struct FrameSetup {
  int32_t left = 0;
  int32_t top = 0;
  IndexedPicture picture{};
  bool localColors = true;  // false: the frame uses the global table
  std::optional<uint8_t> transparent = std::nullopt;
};

// Appends a frame; the logical screen grows to hold it.
TGIFSubImage& AddFrame(TGIFPicture& image, const FrameSetup& setup);
void SetGlobalColors(TGIFPicture& image, const std::vector<Rgba>& colors);

// The colour of a frame pixel as its table gives it (black past the table).
platform::COLORREF FrameColor(const FrameSetup& setup, int32_t x, int32_t y);
bool IsTransparentPixel(const FrameSetup& setup, int32_t x, int32_t y);

// A 24-bit bitmap holding `picture`.
void FillBitmap(TBitmap& bitmap, const Picture& picture);

}  // namespace tessel::test
