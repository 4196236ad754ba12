#include "png/PNGIcon.h"

#include <cstring>
#include <vector>

#include "graphics/PixelFormats.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::png {

std::unique_ptr<platform::Icon> DecodePngIcon(std::span<const uint8_t> data) {
  TMemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
  TKAUPNG png;
  try {
    png.LoadStream(stream);
  } catch (const Exception&) {
    return nullptr;
  }
  if (png.IsEmpty()) return nullptr;
  TBitmap& main = png.MainBitmap();
  auto color = ConvertSurface(*main.HandleOf(), TPixelFormat::pf32bit);
  const int32_t width = color ? color->width : 0;
  const int32_t height = color ? color->height : 0;
  auto mask = color ? platform::CreateBitmap(width, height, 1) : nullptr;
  if (!mask) return nullptr;

  const platform::Bitmap* alpha = png.HasAlpha ? png.AlphaBitmap().HandleOf() : nullptr;
  // A single transparent colour becomes alpha 0 on the pixels of that colour.
  const bool keyed = !alpha && main.IsTransparent();
  const platform::COLORREF key = keyed ? main.TransparentColor() : 0;
  const uint32_t keyBgr = platform::GetBValue(key) | platform::GetGValue(key) << 8 |
                          static_cast<uint32_t>(platform::GetRValue(key)) << 16;
  for (int32_t y = 0; y < height; ++y) {
    uint8_t* pixels = color->Row(y);
    uint8_t* maskLine = mask->Row(y);
    std::memset(maskLine, 0, mask->stride);
    const uint8_t* transparency = alpha ? alpha->Row(y) : nullptr;
    for (int32_t x = 0; x < width; ++x) {
      uint8_t* p = pixels + 4 * x;
      uint8_t a = 255;
      if (transparency) {
        a = static_cast<uint8_t>(255 - transparency[x]);
      } else if (keyed && (p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16) == keyBgr) {
        a = 0;
      }
      p[3] = a;
      if (a == 0) maskLine[x >> 3] = static_cast<uint8_t>(maskLine[x >> 3] | 0x80 >> (x & 7));
    }
  }
  auto icon = std::make_unique<platform::Icon>();
  icon->width = width;
  icon->height = height;
  icon->hasAlpha = true;
  icon->color = std::move(color);
  icon->mask = std::move(mask);
  return icon;
}

}  // namespace tessel::png
