#include "PngOutput.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "OutputFile.h"
#include "tessel/platform/Bitmap.h"

namespace tessel::tool {

namespace {

struct FilterName {
  std::string_view name;
  uint8_t mode;
};

constexpr FilterName kFilterNames[] = {
    {"adaptive", 0}, {"none", 1}, {"sub", 2}, {"up", 3}, {"average", 4}, {"paeth", 5},
};

// Whether all pixels of one index have the same mask value, so that a palette file can carry the
// mask as one alpha per entry.
bool OneAlphaPerIndex(const platform::Bitmap& pixels, const platform::Bitmap& mask) {
  std::array<int16_t, 256> alpha;
  alpha.fill(-1);
  const int bits = pixels.bitsPerPixel;
  const int indexMask = (1 << bits) - 1;
  for (int32_t y = 0; y < pixels.height; ++y) {
    const uint8_t* row = pixels.Row(y);
    const uint8_t* levels = mask.Row(y);
    for (int32_t x = 0; x < pixels.width; ++x) {
      const int bit = x * bits;
      const auto index = static_cast<size_t>(row[bit >> 3] >> (8 - bits - (bit & 7)) & indexMask);
      if (alpha[index] == -1) alpha[index] = levels[x];
      if (alpha[index] != levels[x]) return false;
    }
  }
  return true;
}

// The writer keeps a mask beside 8-bit grey or truecolour pixels, and in a palette picture only
// as one alpha per entry; grey of fewer bits, or a palette picture whose mask varies within an
// index, would lose its alpha without a word. Such a picture is written from 24 bits instead, and
// a background given as a palette entry becomes that entry's colour first.
void KeepAlpha(TKAUPNG& png) {
  TBitmap& main = png.MainBitmap();
  TBitmap& alpha = png.AlphaBitmap();
  // The writer leaves out a mask that does not fit the picture; there is nothing to keep then.
  if (!png.HasAlpha || alpha.IsEmpty() || alpha.PixelFormat() != TPixelFormat::pf8bit ||
      alpha.WidthOf() != main.WidthOf() || alpha.HeightOf() != main.HeightOf())
    return;
  const TPixelFormat format = main.PixelFormat();
  const bool fewBits = format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit;
  const bool dropsMask = png.IsGrey ? fewBits
                                    : (fewBits || format == TPixelFormat::pf8bit) &&
                                          !OneAlphaPerIndex(*main.HandleOf(), *alpha.HandleOf());
  if (!dropsMask) return;
  if (png.BackgroundColor != -1 && (png.BackgroundColor & 0xFF000000) == 0x01000000) {
    const platform::HPALETTE palette = main.PaletteOf();
    const auto index = static_cast<size_t>(png.BackgroundColor & 0xFFFF);
    if (palette && index < palette->entries.size()) {
      const platform::PALETTEENTRY& entry = palette->entries[index];
      png.BackgroundColor =
          static_cast<int32_t>(platform::RGB(entry.peRed, entry.peGreen, entry.peBlue));
    } else {
      png.BackgroundColor = -1;
    }
  }
  main.SetPixelFormat(TPixelFormat::pf24bit);
}

}  // namespace

PngOptions ParsePngOptions(const ParsedArguments& arguments) {
  PngOptions options;
  if (const auto level = arguments.Find("--level"))
    options.level = ParseIntIn("--level", *level, 0, 9);
  if (const auto filter = arguments.Find("--filter")) {
    const auto* found = std::ranges::find(kFilterNames, *filter, &FilterName::name);
    if (found == std::end(kFilterNames))
      throw UsageError("--filter: '" + *filter +
                       "' is not one of none, sub, up, average, paeth, adaptive");
    options.filter = found->mode;
  }
  options.interlace = arguments.Has("--interlace");
  options.grey = arguments.Has("--grey");
  return options;
}

void ApplyPngOptions(TKAUPNG& png, const PngOptions& options) {
  png.CompressionLevel = options.level;
  png.FilterMode = options.filter;
  png.Interlace = options.interlace ? 1 : 0;
  if (options.grey) png.IsGrey = true;
}

void SavePngFile(TBitmap& bitmap, TBitmap* transparency, const PngOptions& options,
                 const std::string& fileName) {
  TKAUPNG png;
  png.CopyFrom(&bitmap);
  if (transparency) {
    png.AlphaBitmap().CopyFrom(transparency);
    png.HasAlpha = true;
  }
  ApplyPngOptions(png, options);
  SavePngFile(png, fileName);
}

void SavePngFile(TKAUPNG& png, const std::string& fileName) {
  KeepAlpha(png);
  SaveGraphicFile(png, fileName);
}

}  // namespace tessel::tool
