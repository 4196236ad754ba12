#include "PngOutput.h"

#include <algorithm>
#include <string_view>

#include "OutputFile.h"

namespace tessel::tool {

namespace {

struct FilterName {
  std::string_view name;
  uint8_t mode;
};

constexpr FilterName kFilterNames[] = {
    {"adaptive", 0}, {"none", 1}, {"sub", 2}, {"up", 3}, {"average", 4}, {"paeth", 5},
};

// The writer keeps a mask only beside 8-bit grey or truecolour pixels: a palette picture, or a grey
// one of fewer than 8 bits, would lose its alpha without a word. Such a picture is written from 24
// bits instead, and a background given as a palette entry becomes that entry's colour first.
void KeepAlpha(TKAUPNG& png) {
  if (!png.HasAlpha) return;
  TBitmap& main = png.MainBitmap();
  const TPixelFormat format = main.PixelFormat();
  const bool dropsMask = format == TPixelFormat::pf1bit || format == TPixelFormat::pf4bit ||
                         (format == TPixelFormat::pf8bit && !png.IsGrey);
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
