// The PNG writer's pixels: every source pixel format through colour and grey output, every filter
// mode and both interlace methods, read back by libpng and by our reader; and the filter the
// adaptive choice takes for a row.

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "png/PNGFilters.h"
#include "png/PNGWriteRows.h"
#include "png/PngPixels.h"
#include "png/WrittenPng.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "support/TestPicture.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

using platform::COLORREF;

// Sixteen distinct colours, among them white and black.
std::vector<platform::RGBQUAD> SixteenColors() {
  std::vector<platform::RGBQUAD> colors;
  for (int i = 0; i < 16; ++i)
    colors.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 13),
                      static_cast<uint8_t>(i * 40 % 256), 0});
  colors[0] = {255, 255, 255, 0};
  colors[15] = {0, 0, 0, 0};
  return colors;
}

// Every byte of every row varies, padding included.
void FillRandom(TBitmap& bitmap, TPixelFormat format, int32_t width, int32_t height,
                std::span<const platform::RGBQUAD> colors, uint32_t seed) {
  uint32_t state = seed;
  MakeBitmap(bitmap, format, width, height, colors, [&](int32_t, std::span<uint8_t> row) {
    for (uint8_t& byte : row) {
      state = state * 1664525u + 1013904223u;
      byte = static_cast<uint8_t>(state >> 24);
      // Indices stay inside the sixteen colours.
      if (format == TPixelFormat::pf8bit) byte &= 15;
    }
  });
}

std::vector<COLORREF> ColorsOfPicture(const Picture& picture) {
  std::vector<COLORREF> colors;
  for (const Rgba& c : picture.pixels) colors.push_back(platform::RGB(c.r, c.g, c.b));
  return colors;
}

// What grey output makes of the bitmap's colours: the luminance at 8 bits, its top 4 bits for a
// 4-bit source (which libpng widens by 17); a 1-bit source whose entry 1 is the darker writes
// entry 0 as white and entry 1 as black.
std::vector<COLORREF> GreyOf(const std::vector<COLORREF>& colors, int32_t sourceBits,
                             COLORREF entry0) {
  std::vector<COLORREF> grey;
  for (COLORREF c : colors) {
    uint8_t level =
        Luminance(platform::GetRValue(c), platform::GetGValue(c), platform::GetBValue(c));
    if (sourceBits == 4) level = static_cast<uint8_t>(level / 16 * 17);
    if (sourceBits == 1) level = c == entry0 ? 255 : 0;
    grey.push_back(platform::RGB(level, level, level));
  }
  return grey;
}

TEST(PngWriterPixels, EverySourceFormatThroughColourAndGrey) {
  struct Source {
    TPixelFormat format;
    int32_t bits;
  };
  const Source sources[] = {{TPixelFormat::pf1bit, 1},   {TPixelFormat::pf4bit, 4},
                            {TPixelFormat::pf8bit, 8},   {TPixelFormat::pf15bit, 15},
                            {TPixelFormat::pf16bit, 16}, {TPixelFormat::pf24bit, 24},
                            {TPixelFormat::pf32bit, 32}};
  const std::vector<platform::RGBQUAD> colors = SixteenColors();
  for (const Source& source : sources) {
    for (bool grey : {false, true}) {
      for (uint8_t interlace : {0, 1}) {
        SCOPED_TRACE(std::to_string(source.bits) + (grey ? " bits as grey" : " bits as colour") +
                     (interlace ? ", Adam7" : ""));
        TKAUPNG png;
        FillRandom(png.MainBitmap(), source.format, 29, 19, colors, 5 + source.bits);
        png.IsGrey = grey;
        png.Interlace = interlace;
        png.FilterMode = 0;
        const std::vector<COLORREF> shown = BitmapColors(png.MainBitmap());
        const std::vector<COLORREF> expected =
            grey ? GreyOf(shown, source.bits, platform::RGB(255, 255, 255)) : shown;
        const std::vector<uint8_t> file = SaveToMemory(png);
        const auto reference = DecodeWithLibPng(file);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->colorType, grey ? 0 : source.bits <= 8 ? 3 : 2);
        EXPECT_EQ(reference->interlace, interlace);
        EXPECT_EQ(ColorsOfPicture(reference->picture), expected);
        TKAUPNG back;
        LoadPng(back, file);
        EXPECT_EQ(ColorsOfPicture(PixelsOf(back)), expected);
      }
    }
  }
}

TEST(PngWriterPixels, MaskBecomesAlphaForEveryDeepSource) {
  for (TPixelFormat format : {TPixelFormat::pf8bit, TPixelFormat::pf15bit, TPixelFormat::pf16bit,
                              TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    for (bool grey : {false, true}) {
      if (format == TPixelFormat::pf8bit && !grey) continue;  // palette output keeps no mask
      SCOPED_TRACE(static_cast<int>(format) * 10 + grey);
      TKAUPNG png;
      FillRandom(png.MainBitmap(), format, 13, 9, SixteenColors(), 3);
      FillRandom(png.AlphaBitmap(), TPixelFormat::pf8bit, 13, 9, {}, 4);
      png.HasAlpha = true;
      png.IsGrey = grey;
      const std::vector<uint8_t> file = SaveToMemory(png);
      const auto reference = DecodeWithLibPng(file);
      ASSERT_TRUE(reference);
      EXPECT_EQ(reference->colorType, grey ? 4 : 6);
      const platform::Bitmap& mask = *png.AlphaBitmap().HandleOf();
      for (int32_t y = 0; y < 9; ++y)
        for (int32_t x = 0; x < 13; ++x)
          ASSERT_EQ(reference->picture.At(x, y).a, 255 - mask.Row(y)[x]) << x << "," << y;
      TKAUPNG back;
      LoadPng(back, file);
      EXPECT_EQ(PixelsOf(back).pixels, reference->picture.pixels);
    }
  }
}

// A mask of another size or depth, or the bitmap itself as its mask, is left out.
TEST(PngWriterPixels, MaskThatDoesNotFitIsIgnored) {
  TKAUPNG png;
  FillRandom(png.MainBitmap(), TPixelFormat::pf24bit, 8, 6, {}, 1);
  png.HasAlpha = true;
  const auto colorTypeWith = [&](TPixelFormat format, int32_t width, int32_t height) {
    FillRandom(png.AlphaBitmap(), format, width, height, SixteenColors(), 2);
    const auto reference = DecodeWithLibPng(SaveToMemory(png));
    return reference ? reference->colorType : -1;
  };
  EXPECT_EQ(colorTypeWith(TPixelFormat::pf8bit, 8, 6), 6);
  EXPECT_EQ(colorTypeWith(TPixelFormat::pf8bit, 7, 6), 2);
  EXPECT_EQ(colorTypeWith(TPixelFormat::pf8bit, 8, 5), 2);
  EXPECT_EQ(colorTypeWith(TPixelFormat::pf24bit, 8, 6), 2);
  EXPECT_EQ(colorTypeWith(TPixelFormat::pf4bit, 8, 6), 2);
}

// The filter byte of each row of a picture written without interlace.
std::vector<uint8_t> FilterBytes(const std::vector<uint8_t>& file, size_t rows, size_t rowBytes) {
  std::vector<uint8_t> data;
  for (const PngChunk& chunk : ParseChunks(file))
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  std::vector<uint8_t> raw(rows * (rowBytes + 1));
  uLongf size = raw.size();
  EXPECT_EQ(uncompress(raw.data(), &size, data.data(), data.size()), Z_OK);
  EXPECT_EQ(size, raw.size());
  std::vector<uint8_t> filters;
  for (size_t y = 0; y < rows; ++y) filters.push_back(raw[y * (rowBytes + 1)]);
  return filters;
}

TEST(PngWriterPixels, EveryFilterModeAndInterlaceReadsBack) {
  struct Source {
    TPixelFormat format;
    bool mask;
  };
  const Source sources[] = {{TPixelFormat::pf24bit, false},
                            {TPixelFormat::pf32bit, true},
                            {TPixelFormat::pf8bit, false},
                            {TPixelFormat::pf4bit, false},
                            {TPixelFormat::pf1bit, false}};
  const Picture photo = RandomPicture(41, 23, 9);
  for (const Source& source : sources) {
    TKAUPNG png;
    // Smooth rows with some noise, so that every filter has something to gain.
    MakeBitmap(png.MainBitmap(), source.format, 41, 23, SixteenColors(),
               [&](int32_t y, std::span<uint8_t> row) {
                 for (size_t i = 0; i < row.size(); ++i)
                   row[i] = static_cast<uint8_t>(
                       (i * 3 + y * 5 + photo.pixels[(i + y * 41u) % photo.pixels.size()].r % 7) &
                       (source.format == TPixelFormat::pf8bit ? 15 : 255));
               });
    FillRandom(png.AlphaBitmap(), TPixelFormat::pf8bit, 41, 23, {}, 8);
    png.HasAlpha = source.mask;
    const Picture expected = PixelsOf(png);
    for (uint8_t mode = 0; mode <= 6; ++mode) {
      for (uint8_t interlace : {0, 1}) {
        SCOPED_TRACE(std::to_string(static_cast<int>(source.format)) + " mode " +
                     std::to_string(mode) + (interlace ? " Adam7" : ""));
        png.FilterMode = mode;
        png.Interlace = interlace;
        const std::vector<uint8_t> file = SaveToMemory(png);
        const auto reference = DecodeWithLibPng(file);
        ASSERT_TRUE(reference);
        EXPECT_EQ(reference->picture.pixels, expected.pixels);
        // A single filter is used on every row; 1 and anything above 5 is None.
        if (!interlace && mode >= 1) {
          const auto bits =
              static_cast<size_t>(reference->bitDepth) * (reference->colorType == 6   ? 4
                                                          : reference->colorType == 2 ? 3
                                                                                      : 1);
          const std::vector<uint8_t> filters = FilterBytes(file, 23, (41 * bits + 7) / 8);
          EXPECT_EQ(filters, std::vector<uint8_t>(23, mode >= 2 && mode <= 5 ? mode - 1 : 0));
        }
      }
    }
  }
}

TEST(PngWriterPixels, AdaptiveChoiceTakesAFewValuedRowAsItIs) {
  TKAUPNG png;
  png.FilterMode = 0;
  // Row 0: eight byte values in a pattern Sub would spread; row 1: a ramp that Sub makes constant;
  // row 2: noise.
  const Picture noise = RandomPicture(100, 1, 3);
  MakeBitmap(png.MainBitmap(), TPixelFormat::pf24bit, 100, 3, {},
             [&](int32_t y, std::span<uint8_t> row) {
               for (size_t i = 0; i < 300; ++i) {
                 const Rgba& n = noise.pixels[i / 3];
                 row[i] = y == 0   ? static_cast<uint8_t>((i * 37 % 8) * 29)
                          : y == 1 ? static_cast<uint8_t>(i / 3)
                                   : (i % 3 == 0   ? n.r
                                      : i % 3 == 1 ? n.g
                                                   : n.b);
               }
             });
  const std::vector<uint8_t> filters = FilterBytes(SaveToMemory(png), 3, 300);
  EXPECT_EQ(filters[0], 0);
  EXPECT_EQ(filters[1], 1);
}

TEST(PngWriterPixels, RowScore) {
  uint32_t histogram[kHistogramCounts];
  // Nine different values: 9 bytes, 10 with a repeat.
  const std::vector<uint8_t> nine = {0, 1, 2, 3, 4, 5, 6, 7, 8, 8};
  const std::vector<uint8_t> eight = {0, 1, 2, 3, 4, 5, 6, 7, 7, 7, 7, 7};
  const std::vector<uint8_t> one(50, 9);
  EXPECT_EQ(RowScore(eight, true, histogram), -1);
  EXPECT_EQ(RowScore(one, false, histogram), -1);
  // Trunc(10 / 1.5 / 9 x 1000 + (2 + 1 + 1) / 10 x 1000) and, for narrow pixels,
  // Trunc(10 / 1.5 / 9 x 1500 + (2 + 1) / 10 x 1000).
  EXPECT_EQ(RowScore(nine, true, histogram), 1140);
  EXPECT_EQ(RowScore(nine, false, histogram), 1411);
}

TEST(PngWriterPixels, OneBitGreyWhiteThenBlackIsInverted) {
  const platform::RGBQUAD whiteThenBlack[] = {{255, 255, 255, 0}, {0, 0, 0, 0}};
  TKAUPNG png;
  // Index 0 (white) on the left half, 1 (black) on the right.
  MakeBitmap(png.MainBitmap(), TPixelFormat::pf1bit, 16, 2, whiteThenBlack,
             [](int32_t, std::span<uint8_t> row) {
               row[0] = 0x00;
               row[1] = 0xFF;
             });
  png.IsGrey = true;
  const std::vector<uint8_t> file = SaveToMemory(png);
  std::vector<uint8_t> data;
  for (const PngChunk& chunk : ParseChunks(file))
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  std::vector<uint8_t> raw(6);
  uLongf size = raw.size();
  ASSERT_EQ(uncompress(raw.data(), &size, data.data(), data.size()), Z_OK);
  EXPECT_EQ(raw, (std::vector<uint8_t>{0, 0xFF, 0x00, 0, 0xFF, 0x00}));
  const auto reference = DecodeWithLibPng(file);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->colorType, 0);
  EXPECT_EQ(reference->picture.At(0, 0), (Rgba{255, 255, 255, 255}));
  EXPECT_EQ(reference->picture.At(15, 1), (Rgba{0, 0, 0, 255}));
}

// An indexed bitmap without colours gets a grey ramp as its palette (a palette file without PLTE
// would be invalid); its values and its mask are kept.
TEST(PngWriterPixels, PaletteLessIndexedBitmapSavesWithAGreyRamp) {
  struct Case {
    TPixelFormat format;
    int depth;
    uint8_t value;  // of the pixel written
    uint8_t level;  // libpng's 8-bit grey
  };
  for (const Case& c :
       {Case{TPixelFormat::pf8bit, 8, 200, 200}, Case{TPixelFormat::pf4bit, 4, 0x77, 7 * 17},
        Case{TPixelFormat::pf1bit, 1, 0xFF, 255}}) {
    SCOPED_TRACE(c.depth);
    TKAUPNG png;
    MakeBitmap(png.MainBitmap(), c.format, 2, 2, {}, [&](int32_t, std::span<uint8_t> row) {
      std::fill(row.begin(), row.end(), c.value);
    });
    MakeBitmap(png.AlphaBitmap(), TPixelFormat::pf8bit, 2, 2, {},
               [&](int32_t, std::span<uint8_t> row) { std::fill(row.begin(), row.end(), 55); });
    png.HasAlpha = true;
    ASSERT_EQ(png.PaletteOf(), nullptr);
    const std::vector<uint8_t> file = SaveToMemory(png);
    const auto reference = DecodeWithLibPng(file);
    ASSERT_TRUE(reference);
    EXPECT_EQ(reference->colorType, 3);
    EXPECT_EQ(reference->bitDepth, c.depth);
    EXPECT_EQ(reference->picture.At(1, 1), (Rgba{c.level, c.level, c.level, 200}));
    TKAUPNG back;
    LoadPng(back, file);
    // The first byte holds both pixels (the 1-bit row's other bits are padding).
    const uint8_t pixelBits = c.depth == 1 ? 0xC0 : 0xFF;
    EXPECT_EQ(back.MainBitmap().ScanLine(1)[0] & pixelBits, c.value & pixelBits);
    EXPECT_TRUE(back.HasAlpha);
  }
}

}  // namespace
}  // namespace tessel::test
