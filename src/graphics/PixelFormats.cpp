/*
 * Creates, converts and inspects bitmap surfaces by pixel format. CreateSurface maps each format
 * to a DIB of the right depth and masks, or to a screen-compatible bitmap for the device format.
 * ResizeSurface and ConvertSurface build a new surface and blit the old one onto it. The palette
 * helpers move colours between palettes and colour tables, swapping to the table's blue-green-red
 * order. PixelFormatOf reverses the mapping, using a surface's depth and green mask.
 */
#include "graphics/PixelFormats.h"

#include <algorithm>
#include <array>

#include "tessel/platform/DC.h"
#include "tessel/platform/Raster.h"

namespace tessel {

namespace {

// These are the red, green and blue masks of 16-bit pixels: 5-5-5 for pf15bit and 5-6-5 for
// pf16bit.
constexpr std::array<uint32_t, 3> kMasks555{0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks565{0xF800, 0x07E0, 0x001F};

std::vector<platform::RGBQUAD> TableOf(platform::HPALETTE palette) {
  std::vector<platform::RGBQUAD> table;
  for (const platform::PALETTEENTRY& e : palette->entries)
    table.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  return table;
}

std::unique_ptr<platform::Bitmap> CreateDib(
    int32_t width, int32_t height, uint16_t bits, std::span<const platform::RGBQUAD> table,
    std::span<const uint32_t> masks = {},
    platform::DibContents contents = platform::DibContents::kZeroed) {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = bits;
  // Given masks make a bit-field DIB; without them the DIB is plain RGB.
  header.biCompression = masks.empty() ? platform::BI_RGB : platform::BI_BITFIELDS;
  return platform::CreateDIBSection(header, table, masks, contents);
}

// A surface of the same kind, size and colour table as `like`, at a new size.
std::unique_ptr<platform::Bitmap> CreateLike(const platform::Bitmap& like, int32_t width,
                                             int32_t height) {
  if (!like.isDIB) {
    // A non-DIB surface gives a device bitmap: monochrome for 1 bit, screen-compatible otherwise.
    if (like.bitsPerPixel == 1) return platform::CreateBitmap(width, height, 1);
    return platform::CreateScreenCompatibleBitmap(width, height);
  }
  std::span<const uint32_t> masks;
  // Masks are carried over only for 16 and 32 bits, the depths that take them.
  if (like.bitsPerPixel == 16 || like.bitsPerPixel == 32) masks = like.masks;
  std::unique_ptr<platform::Bitmap> made =
      CreateDib(width, like.topDown ? -height : height, like.bitsPerPixel, like.colorTable, masks);
  return made;
}

// Copies `source` onto `target` at the top-left, converting colours.
void Blit(platform::Bitmap& target, platform::Bitmap& source) {
  const auto targetDC = platform::CreateCompatibleDC(nullptr);
  const auto sourceDC = platform::CreateCompatibleDC(nullptr);
  platform::SelectObject(targetDC.get(), &target);
  platform::SelectObject(sourceDC.get(), &source);
  platform::BitBlt(targetDC.get(), 0, 0, source.width, source.height, sourceDC.get(), 0, 0,
                   platform::SRCCOPY);
}

}  // namespace

TPixelFormat PixelFormatOfDepth(uint16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
      return TPixelFormat::pf1bit;
    case 4:
      return TPixelFormat::pf4bit;
    case 8:
      return TPixelFormat::pf8bit;
    case 16:
      // A depth of 16 alone reads as 5-5-5. PixelFormatOf picks pf16bit only from the green mask.
      return TPixelFormat::pf15bit;
    case 24:
      return TPixelFormat::pf24bit;
    default:
      return TPixelFormat::pf32bit;
  }
}

TPixelFormat PixelFormatOf(const platform::Bitmap& surface) {
  if (!surface.isDIB) return TPixelFormat::pfDevice;
  // A green mask of 0x07E0 marks the 5-6-5 layout.
  if (surface.bitsPerPixel == 16 && surface.masks[1] == kMasks565[1]) return TPixelFormat::pf16bit;
  return PixelFormatOfDepth(surface.bitsPerPixel);
}

std::vector<platform::RGBQUAD> StandardColors(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      // Black, then white.
      return {platform::RGBQUAD{0, 0, 0, 0}, platform::RGBQUAD{255, 255, 255, 0}};
    case TPixelFormat::pf4bit:
      return TableOf(platform::SystemPalette16());
    case TPixelFormat::pf8bit:
      return TableOf(platform::CreateHalftonePalette().get());
    // Formats above 8 bits have no table.
    default:
      return {};
  }
}

std::unique_ptr<platform::Bitmap> CreateSurface(TPixelFormat format, int32_t width, int32_t height,
                                                const TSurfaceLayout& layout) {
  if (format == TPixelFormat::pfDevice)
    return platform::CreateScreenCompatibleBitmap(width, height);
  // A height that cannot be negated is refused here rather than wrapped into a positive one.
  const int32_t storedHeight = !layout.topDown ? height : height > 0 ? -height : 0;
  const std::vector<platform::RGBQUAD> table =
      layout.standardColors ? StandardColors(format) : std::vector<platform::RGBQUAD>{};
  const auto dib = [&](uint16_t bits, std::span<const uint32_t> masks) {
    // Masks in the layout override the format's defaults, at any depth.
    if (!layout.masks.empty()) masks = layout.masks;
    return CreateDib(width, storedHeight, bits, table, masks, layout.contents);
  };
  switch (format) {
    case TPixelFormat::pf1bit:
      return dib(1, {});
    case TPixelFormat::pf4bit:
      return dib(4, {});
    case TPixelFormat::pf8bit:
      return dib(8, {});
    case TPixelFormat::pf15bit:
      return dib(16, kMasks555);
    case TPixelFormat::pf16bit:
      return dib(16, kMasks565);
    case TPixelFormat::pf24bit:
      return dib(24, {});
    default:
      return dib(32, {});
  }
}

void FillSurface(platform::Bitmap& surface, int32_t left, int32_t top, int32_t right,
                 int32_t bottom, platform::COLORREF color) {
  const auto dc = platform::CreateCompatibleDC(nullptr);
  platform::SelectObject(dc.get(), &surface);
  platform::FillRect(dc.get(), {left, top, right, bottom}, color);
}

std::unique_ptr<platform::Bitmap> ResizeSurface(const platform::Bitmap& surface, int32_t width,
                                                int32_t height, platform::COLORREF fill) {
  std::unique_ptr<platform::Bitmap> resized = CreateLike(surface, width, height);
  if (!resized) return nullptr;
  // The whole new surface is filled first, then the old one is copied at the top-left. Growing
  // 100×50 to 120×60 leaves the right 20 columns and bottom 10 rows in the fill colour; shrinking
  // crops the right and bottom.
  FillSurface(*resized, 0, 0, width, height, fill);
  Blit(*resized, const_cast<platform::Bitmap&>(surface));
  return resized;
}

std::unique_ptr<platform::Bitmap> ConvertSurface(const platform::Bitmap& surface,
                                                 TPixelFormat format) {
  std::unique_ptr<platform::Bitmap> converted =
      CreateSurface(format, surface.width, surface.height);
  // The colour conversion is done by the blit itself, into a surface made at the target format. A
  // null result on failure is passed on.
  if (converted) Blit(*converted, const_cast<platform::Bitmap&>(surface));
  return converted;
}

std::unique_ptr<platform::Bitmap> SurfaceAsDIB(const platform::Bitmap& surface) {
  std::unique_ptr<platform::Bitmap> copy = platform::CopyBitmap(surface);
  if (!copy) return nullptr;
  copy->isDIB = true;
  // A 1-bit copy with no table gets a black-then-white table.
  if (copy->bitsPerPixel == 1 && copy->colorTable.empty())
    copy->colorTable = {platform::RGBQUAD{0, 0, 0, 0}, platform::RGBQUAD{255, 255, 255, 0}};
  return copy;
}

bool IsBlackAndWhite(const platform::Bitmap& surface) {
  if (surface.bitsPerPixel != 1) return false;
  const auto table = platform::ColorTableOf(surface);
  // A 1-bit surface with fewer than two table entries counts as black and white.
  if (table.size() < 2) return true;
  return table[0] == platform::RGBQUAD{0, 0, 0, 0} &&
         table[1] == platform::RGBQUAD{255, 255, 255, 0};
}

void ApplyPaletteToSurface(platform::Bitmap& surface, const platform::Palette& palette) {
  // Surfaces above 8 bits have no colour table and are left alone.
  if (surface.bitsPerPixel > 8) return;
  // The table keeps at most 2^bits entries, so a 256-entry palette gives a 4-bit surface 16.
  const size_t count = std::min<size_t>(palette.entries.size(), size_t{1} << surface.bitsPerPixel);
  surface.colorTable.clear();
  for (size_t i = 0; i < count; ++i) {
    const platform::PALETTEENTRY& e = palette.entries[i];
    surface.colorTable.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  }
}

platform::COLORREF ResolvePaletteIndex(const platform::Palette& palette, uint32_t index) {
  // An index past the end of the palette gives black.
  if (index >= palette.entries.size()) return platform::RGB(0, 0, 0);
  const platform::PALETTEENTRY& e = palette.entries[index];
  return platform::RGB(e.peRed, e.peGreen, e.peBlue);
}

std::unique_ptr<platform::Bitmap> BuildMask(const platform::Bitmap& surface,
                                            platform::COLORREF key) {
  std::unique_ptr<platform::Bitmap> mask = platform::CreateBitmap(surface.width, surface.height, 1);
  if (!mask) return nullptr;
  const auto maskDC = platform::CreateCompatibleDC(nullptr);
  const auto sourceDC = platform::CreateCompatibleDC(nullptr);
  platform::SelectObject(maskDC.get(), mask.get());
  platform::SelectObject(sourceDC.get(), const_cast<platform::Bitmap*>(&surface));
  // The key is set as the source's background colour, which a colour-to-monochrome copy uses to
  // decide each mask bit.
  platform::SetBkColor(sourceDC.get(), key);
  platform::BitBlt(maskDC.get(), 0, 0, surface.width, surface.height, sourceDC.get(), 0, 0,
                   platform::SRCCOPY);
  return mask;
}

}  // namespace tessel
