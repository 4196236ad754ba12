// The built-in application icon: a generic program window drawn in code.

#include <array>
#include <cstring>

#include "platform/RowFormats.h"
#include "tessel/platform/Icon.h"

namespace tessel::platform {

namespace {

// The icon is 32 by 32, and Fill indexes the canvas without bounds checks, so every rectangle
// drawn into it must lie within 0 to 32 on both axes.
constexpr int32_t kSize = 32;

using Canvas = std::array<std::array<uint32_t, kSize>, kSize>;  // [y][x], 0xAARRGGBB

// Each channel is expected to be 0 to 255; a larger value would spill into the next channel's
// bits.
constexpr uint32_t Argb(uint32_t a, uint32_t r, uint32_t g, uint32_t b) {
  return (a << 24) | (r << 16) | (g << 8) | b;
}

// Fills [x0, x1) x [y0, y1).
constexpr void Fill(Canvas& canvas, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                    uint32_t color) {
  for (int32_t y = y0; y < y1; ++y) {
    for (int32_t x = x0; x < x1; ++x) canvas[y][x] = color;
  }
}

// Runs at compile time, and later fills paint over earlier ones, so the order matters: frame over
// shadow, client area over frame, the grey edge over the client area's top row. Pixels no fill
// touches stay 0, which is alpha 0 and therefore transparent.
constexpr Canvas DrawWindowGlyph() {
  Canvas canvas{};
  Fill(canvas, 3, 5, 31, 29, Argb(72, 0, 0, 0));         // soft shadow
  Fill(canvas, 1, 3, 29, 27, Argb(255, 48, 48, 48));     // frame
  Fill(canvas, 2, 9, 28, 26, Argb(255, 255, 255, 255));  // client area
  // Column x gets t = x - 2. For example, x = 2 gives (16, 72, 168) and x = 27 gives t = 25 and
  // (66, 147, 218), so every channel stays below 256.
  for (int32_t x = 2; x < 28; ++x) {                     // title bar, darker at the left
    const uint32_t t = static_cast<uint32_t>(x - 2);
    Fill(canvas, x, 4, x + 1, 9, Argb(255, 16 + 2 * t, 72 + 3 * t, 168 + 2 * t));
  }
  Fill(canvas, 17, 5, 20, 8, Argb(255, 224, 224, 224));   // minimise
  Fill(canvas, 21, 5, 24, 8, Argb(255, 224, 224, 224));   // maximise
  Fill(canvas, 25, 5, 28, 8, Argb(255, 216, 64, 56));     // close
  Fill(canvas, 2, 9, 28, 10, Argb(255, 160, 160, 160));   // edge under the title bar
  Fill(canvas, 5, 13, 22, 14, Argb(255, 176, 176, 176));  // lines of content
  Fill(canvas, 5, 16, 25, 17, Argb(255, 176, 176, 176));
  Fill(canvas, 5, 19, 17, 20, Argb(255, 176, 176, 176));
  Fill(canvas, 5, 22, 21, 23, Argb(255, 176, 176, 176));
  return canvas;
}

constexpr Canvas kGlyph = DrawWindowGlyph();

}  // namespace

std::unique_ptr<Icon> LoadApplicationIcon() {
  // Only width, height and depth are set. A positive height makes CreateDIBSection build a
  // bottom-up surface, and with BI_RGB at 32 bits it uses the 8-8-8 masks.
  BITMAPINFOHEADER header;
  header.biWidth = kSize;
  header.biHeight = kSize;
  header.biBitCount = 32;
  auto color = CreateDIBSection(header, {});
  auto mask = CreateBitmap(kSize, kSize, 1);
  // If either surface cannot be made, there is no icon.
  if (!color || !mask) return nullptr;
  detail::RowWriter maskWriter(*mask);
  std::array<uint32_t, kSize> transparent{};
  for (int32_t y = 0; y < kSize; ++y) {
    std::memcpy(color->Row(y), kGlyph[y].data(), kSize * 4);
    // The mask bit is 1 only where alpha is 0. The half-transparent shadow (alpha 72) therefore
    // counts as opaque in the mask and relies on the alpha channel instead.
    for (int32_t x = 0; x < kSize; ++x) transparent[x] = (kGlyph[y][x] >> 24) == 0 ? 1 : 0;
    maskWriter.Values(mask->Row(y), 0, kSize, transparent.data());
  }
  auto icon = std::make_unique<Icon>();
  icon->width = kSize;
  icon->height = kSize;
  icon->hasAlpha = true;
  icon->color = std::move(color);
  icon->mask = std::move(mask);
  return icon;
}

}  // namespace tessel::platform
