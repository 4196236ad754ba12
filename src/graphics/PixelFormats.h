#pragma once
// Surface work behind TBitmap: making, converting and resizing surfaces of a pixel format, and
// the palettes and masks derived from them.

#include <memory>
#include <span>
#include <vector>

#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"

namespace tessel {

TPixelFormat PixelFormatOf(const platform::Bitmap& surface);
// The format of a device-independent depth; 16 bits are 5-5-5 unless masks say otherwise.
TPixelFormat PixelFormatOfDepth(uint16_t bitsPerPixel);

// How a new surface is laid out and what its pixels hold (device-dependent surfaces are always
// zeroed and top-down).
struct TSurfaceLayout {
  platform::DibContents contents = platform::DibContents::kZeroed;
  bool topDown = false;
  std::span<const uint32_t> masks;  // 16 and 32 bits: channel masks in place of the format's
  bool standardColors = true;       // false: indexed surfaces start without a colour table
};

// The colour table an indexed format starts with: black and white, the 16 VGA colours, the
// halftone palette; none for the other formats.
std::vector<platform::RGBQUAD> StandardColors(TPixelFormat format);

// A surface of the format (pfDevice: the screen's) with the format's standard colours; null with
// the platform's last error set when it cannot be made.
std::unique_ptr<platform::Bitmap> CreateSurface(TPixelFormat format, int32_t width, int32_t height,
                                                const TSurfaceLayout& layout = {});
void FillSurface(platform::Bitmap& surface, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, platform::COLORREF color);
// The surface at a new size in the same format: old pixels at the top-left, new area `fill`.
std::unique_ptr<platform::Bitmap> ResizeSurface(const platform::Bitmap& surface, int32_t width,
                                                int32_t height, platform::COLORREF fill);
std::unique_ptr<platform::Bitmap> ConvertSurface(const platform::Bitmap& surface,
                                                 TPixelFormat format);
// A DIB section with the same depth and pixels as a device-dependent surface.
std::unique_ptr<platform::Bitmap> SurfaceAsDIB(const platform::Bitmap& surface);
bool IsBlackAndWhite(const platform::Bitmap& surface);
void ApplyPaletteToSurface(platform::Bitmap& surface, const platform::Palette& palette);
platform::COLORREF ResolvePaletteIndex(const platform::Palette& palette, uint32_t index);
// Monochrome mask: bit 1 where the pixel has the colour `key`.
std::unique_ptr<platform::Bitmap> BuildMask(const platform::Bitmap& surface,
                                            platform::COLORREF key);

}  // namespace tessel
