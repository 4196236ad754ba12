/*
 * Turns a PNG held in memory into a 32-bit icon. It loads the data, draws the main bitmap into a
 * 32-bit surface, and fills each pixel's alpha byte from the alpha bitmap or from the transparent
 * colour. It then builds the monochrome AND mask from those alphas. The surface and mask are moved
 * into the icon.
 */
#include "png/PNGIcon.h"

#include <vector>

#include "tessel/graphics/PackedPixels.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::png {

std::unique_ptr<platform::Icon> DecodePngIcon(std::span<const uint8_t> data) {
  TMemoryStream stream(std::vector<uint8_t>(data.begin(), data.end()));
  TKAUPNG png;
  try {
    // Any library exception during loading means the data is not a usable PNG and gives null.
    png.LoadStream(stream);
  } catch (const Exception&) {
    return nullptr;
  }
  if (png.IsEmpty()) return nullptr;
  TBitmap& main = png.MainBitmap();
  TPictureBuilder picture(main, TPixelFormat::pf32bit);
  picture.AddMask(TMaskKind::mkMonochrome);
  const auto width = static_cast<size_t>(picture.Width());

  // The alpha bitmap stores 255 minus the alpha, which is why the loop inverts it.
  const platform::Bitmap* alpha = png.HasAlpha ? png.AlphaBitmap().HandleOf() : nullptr;
  // A single transparent colour becomes alpha 0 on the pixels of that colour.
  const bool keyed = !alpha && main.IsTransparent();
  const platform::COLORREF key = keyed ? main.TransparentColor() : 0;
  // The COLORREF is repacked in the surface's byte order: blue in the lowest byte, then green and
  // red.
  const uint32_t keyBgr = platform::GetBValue(key) | platform::GetGValue(key) << 8 |
                          static_cast<uint32_t>(platform::GetRValue(key)) << 16;
  for (int32_t y = 0; y < picture.Height(); ++y) {
    uint8_t* pixels = picture.Row(y).data();
    const uint8_t* transparency = alpha ? alpha->Row(y) : nullptr;
    for (size_t x = 0; x < width; ++x) {
      uint8_t* p = pixels + 4 * x;
      uint8_t a = 255;
      if (transparency) {
        a = static_cast<uint8_t>(255 - transparency[x]);
      } else if (keyed && (p[0] | p[1] << 8 | static_cast<uint32_t>(p[2]) << 16) == keyBgr) {
        a = 0;
      }
      p[3] = a;
    }
    // The AND mask keeps the destination where the colour is fully transparent.
    packed::PackRowWith<1>(picture.MaskRow(y), width,
                           [pixels](size_t x) { return pixels[4 * x + 3] == 0; });
  }
  auto icon = std::make_unique<platform::Icon>();
  icon->width = picture.Width();
  icon->height = picture.Height();
  icon->hasAlpha = true;
  // The icon takes ownership of the mask and surface from the picture builder.
  icon->mask = picture.TakeMask();
  icon->color = picture.TakeSurface();
  return icon;
}

}  // namespace tessel::png
