#pragma once
// Icons: a colour bitmap plus a monochrome AND mask, or 32 bits with alpha.

#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "tessel/Export.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"

namespace tessel::platform {

struct TESSEL_API Icon {
  int32_t width = 0;
  int32_t height = 0;
  std::unique_ptr<Bitmap> color;  // any depth; 32 bits with a non-zero alpha use the alpha
  std::unique_ptr<Bitmap> mask;   // 1 bit, bit 1: transparent (keeps the destination)
  bool hasAlpha = false;
};
using HICON = Icon*;

// An icon from one image of an icon file: a DIB whose header height is twice the icon's, colour
// bits followed by the AND mask, or a PNG stream when a PNG decoder is installed. `width` and
// `height` of 0 take the image's own size. Null with the last error set for data it cannot use.
TESSEL_API std::unique_ptr<Icon> CreateIconFromResourceEx(std::span<const uint8_t> image,
                                                          int32_t width, int32_t height);

// The PNG decoder for icon images, installed by the PNG module at start-up (the platform must not
// depend on it). It returns null when the data is not a usable PNG.
using PngIconDecoder = std::function<std::unique_ptr<Icon>(std::span<const uint8_t>)>;
TESSEL_API void SetPngIconDecoder(PngIconDecoder decoder);

// A fresh copy of the built-in application icon (32 x 32, IDI_APPLICATION).
TESSEL_API std::unique_ptr<Icon> LoadApplicationIcon();

constexpr uint32_t DI_MASK = 1;
constexpr uint32_t DI_IMAGE = 2;
constexpr uint32_t DI_NORMAL = 3;
// Draws the icon stretched to width x height (0 takes the icon's size): with DI_NORMAL the mask
// is ANDed and the colour XORed, or the colour alpha-blended for 32-bit icons with alpha.
TESSEL_API bool DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t width, int32_t height,
                           uint32_t step, void* flickerFreeBrush, uint32_t flags);

// Icons are released by destroying the owning pointer; callers that release one explicitly
// say so through this.
inline void DestroyIcon(std::unique_ptr<Icon>& icon) {
  icon.reset();
}

}  // namespace tessel::platform
