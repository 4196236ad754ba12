// Image data: every colour type and depth against libpng on pictures large enough to span many
// inflate strips, and the ways the compressed data can end badly.

#include <gtest/gtest.h>

#include <png.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

// Smooth gradients with noise, so that a writer's filter choice varies from row to row.
Picture PhotoLike(int32_t width, int32_t height, uint32_t seed) {
  // A linear congruential generator gives repeatable noise from -8 to 7 over each channel. Red
  // rises across the picture, green rises down it, blue follows the diagonal from 64, and alpha
  // falls from 255 towards 55 across the row.
  Picture picture{width, height, {}};
  uint32_t state = seed;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      const auto noise = static_cast<int>(state >> 28) - 8;
      auto channel = [&](int v) { return static_cast<uint8_t>(std::clamp(v + noise, 0, 255)); };
      picture.pixels.push_back({channel(x * 255 / width), channel(y * 255 / height),
                                channel((x + y) * 127 / (width + height) + 64),
                                channel(255 - x * 200 / width)});
    }
  }
  return picture;
}

TEST(PngImageData, LargePicturesOfEveryKindMatchLibpng) {
  struct Kind {
    int colorType;
    int depth;
  };
  const Kind kinds[] = {{PNG_COLOR_TYPE_GRAY, 8},      {PNG_COLOR_TYPE_GRAY, 16},
                        {PNG_COLOR_TYPE_GA, 8},        {PNG_COLOR_TYPE_GA, 16},
                        {PNG_COLOR_TYPE_RGB, 8},       {PNG_COLOR_TYPE_RGB, 16},
                        {PNG_COLOR_TYPE_RGB_ALPHA, 8}, {PNG_COLOR_TYPE_RGB_ALPHA, 16}};
  // Odd sizes, so rows and Adam7 passes do not divide evenly.
  const Picture picture = PhotoLike(301, 203, 7);
  for (const Kind& kind : kinds) {
    for (bool interlace : {false, true}) {
      SCOPED_TRACE("colour type " + std::to_string(kind.colorType) + ", depth " +
                   std::to_string(kind.depth) + (interlace ? ", Adam7" : ""));
      // libpng both writes and reads each file, so the test checks this decoder against libpng's
      // own result.
      const std::vector<uint8_t> file =
          EncodeWithLibPng(picture, kind.colorType, kind.depth, interlace);
      const auto reference = DecodeWithLibPng(file);
      ASSERT_TRUE(reference);
      TKAUPNG png;
      ASSERT_NO_THROW(LoadPng(png, file));
      EXPECT_TRUE(PixelsOf(png).pixels == reference->picture.pixels);
    }
  }
}

// Filters rows of `bpp`-byte pixels with one filter type throughout, as a writer would.
std::vector<uint8_t> FilterAll(const std::vector<std::vector<uint8_t>>& rows, uint8_t type,
                               size_t bpp) {
  // Output is row after row, each prefixed by its filter byte. a is the byte bpp places to the
  // left, b the byte above, and c the one above-left. All three are 0 off the left edge, and on
  // the first row b and c come from zeros.
  std::vector<uint8_t> out;
  std::vector<uint8_t> above(rows[0].size(), 0);
  for (const std::vector<uint8_t>& row : rows) {
    out.push_back(type);
    for (size_t i = 0; i < row.size(); ++i) {
      const int a = i >= bpp ? row[i - bpp] : 0;
      const int b = above[i];
      const int c = i >= bpp ? above[i - bpp] : 0;
      const int p = a + b - c;
      const int pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
      // Paeth breaks ties in favour of a, then b.
      const int paeth = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
      const int predictor[5] = {0, a, b, (a + b) / 2, paeth};
      // The uint8_t cast makes the difference wrap modulo 256, as the PNG filters require.
      out.push_back(static_cast<uint8_t>(row[i] - predictor[type]));
    }
    above = row;
  }
  return out;
}

TEST(PngImageData, EveryFilterOverManyStripsGivesTheRowsBack) {
  struct Kind {
    uint8_t colorType;
    uint8_t depth;
    size_t bpp;
  };
  // bpp is the number of bytes per pixel: 1 for grey 8, 2 for grey 16, 3 for RGB 8, 4 for RGBA 8,
  // 6 for RGB 16 and 8 for RGBA 16.
  const Kind kinds[] = {{0, 8, 1}, {0, 16, 2}, {2, 8, 3}, {6, 8, 4}, {2, 16, 6}, {6, 16, 8}};
  // Noisy gradients, and flat areas with sparse specks (long runs of zeros under Paeth, with the
  // rows above equal or not).
  for (const Kind& kind : kinds) {
    for (bool flat : {false, true}) {
      // Rows of up to 11992 bytes, so each row spans many inflate strips.
      const int32_t width = 1499;
      const int32_t height = 61;
      std::vector<std::vector<uint8_t>> rows;
      uint32_t state = kind.colorType * 100u + kind.depth;
      for (int32_t y = 0; y < height; ++y) {
        std::vector<uint8_t> row;
        for (size_t i = 0; i < width * kind.bpp; ++i) {
          state = state * 1664525u + 1013904223u;
          const size_t x = i / kind.bpp;
          if (flat) {
            // Roughly 3 bytes in 256 become a random speck. The rest is constant over 37-pixel
            // blocks in 13-row bands, with a small per-channel offset.
            const bool speck = (state >> 24) < 3;
            row.push_back(
                static_cast<uint8_t>(speck ? state >> 16 : (x / 37 + y / 13) * 40 + i % kind.bpp));
          } else {
            // A slope across the row and down the picture, plus noise from 0 to 7.
            row.push_back(static_cast<uint8_t>((i * 3 + y * 5) / 4 + (state >> 29)));
          }
        }
        rows.push_back(std::move(row));
      }
      for (uint8_t type = 0; type < 5; ++type) {
        SCOPED_TRACE("colour type " + std::to_string(kind.colorType) + ", depth " +
                     std::to_string(kind.depth) + ", filter " + std::to_string(type) +
                     (flat ? ", flat" : ""));
        // All rows go into a single IDAT, filtered with the same type throughout.
        const std::vector<uint8_t> file =
            BuildPng({Ihdr(width, height, kind.depth, kind.colorType),
                      {"IDAT", Deflate(FilterAll(rows, type, kind.bpp))},
                      {"IEND", {}}});
        TKAUPNG png;
        ASSERT_NO_THROW(LoadPng(png, file));
        const auto reference = DecodeWithLibPng(file);
        ASSERT_TRUE(reference);
        EXPECT_TRUE(PixelsOf(png).pixels == reference->picture.pixels);
      }
    }
  }
}

// A grey picture whose row y is all y, in IDAT chunks of the given size.
std::vector<uint8_t> RowNumbers(int32_t width, int32_t height, size_t chunkSize = 1 << 20) {
  // Heights up to 256 keep each row value distinct, because the value is a byte.
  std::vector<std::vector<uint8_t>> rows;
  for (int32_t y = 0; y < height; ++y) rows.emplace_back(width, static_cast<uint8_t>(y));
  std::vector<PngChunk> chunks{Ihdr(width, height, 8, 0)};
  // The compressed stream is split into IDAT chunks of chunkSize bytes, with the last one shorter.
  for (PngChunk& c : IdatChunks(Deflate(UnfilteredRows(rows)), chunkSize))
    chunks.push_back(std::move(c));
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

std::vector<uint8_t> FirstColumn(TKAUPNG& png) {
  const Picture pixels = PixelsOf(png);
  std::vector<uint8_t> column;
  // For grey pictures red equals the sample, so the column lists each row's value.
  for (int32_t y = 0; y < pixels.height; ++y) column.push_back(pixels.At(0, y).r);
  return column;
}

// The load must throw EKAUPNG with the read-error message. Returning normally is recorded as a
// failure.
void ExpectReadError(TKAUPNG& png, std::span<const uint8_t> file) {
  try {
    LoadPng(png, file);
    ADD_FAILURE() << "loaded";
  } catch (const EKAUPNG& e) {
    EXPECT_EQ(e.Message(), "Read Image (PNG): Read Error");
  }
}

TEST(PngImageData, DataCutShortRaisesAndKeepsTheRowsDecoded) {
  // Reads from the data never go past its end: what the cut chunk holds is not used, the
  // chunks before it are.
  std::vector<uint8_t> file = RowNumbers(3000, 200, 64);
  const size_t cut = file.size() / 2;
  TKAUPNG png;
  ExpectReadError(png, std::span(file).first(cut));
  ASSERT_FALSE(png.IsEmpty());
  const std::vector<uint8_t> column = FirstColumn(png);
  size_t decoded = 0;
  while (decoded < column.size() && column[decoded] == decoded) ++decoded;
  EXPECT_GT(decoded, 10u);
  EXPECT_LT(decoded, 200u);
  // Rows never reached hold nothing from elsewhere.
  for (size_t y = decoded; y < column.size(); ++y) EXPECT_EQ(column[y], 0) << y;
}

TEST(PngImageData, InterlacedDataCutShortLeavesUnreachedPixelsZero) {
  const Picture picture = PhotoLike(301, 203, 9);
  const std::vector<uint8_t> file =
      Resplit(EncodeWithLibPng(picture, PNG_COLOR_TYPE_RGB, 8, true), 64);
  TKAUPNG png;
  ExpectReadError(png, std::span(file).first(file.size() / 2));
  const Picture decoded = PixelsOf(png);
  ASSERT_EQ(decoded.width, 301);
  // Pass 1 came whole; the last pass, which holds every odd row, never arrived.
  const Rgba& first = picture.At(8, 8);
  EXPECT_EQ(decoded.At(8, 8), (Rgba{first.r, first.g, first.b, 255}));
  // Row 201 is odd, so it belongs only to the seventh pass. Its pixels stay zero, read as opaque
  // black because the file is RGB.
  for (int32_t x = 0; x < 301; x += 7) EXPECT_EQ(decoded.At(x, 201), (Rgba{0, 0, 0, 255})) << x;
}

TEST(PngImageData, BadCompressedDataRaisesReadError) {
  const std::vector<std::vector<uint8_t>> rows = {{1, 2}, {3, 4}, {5, 6}};
  TKAUPNG png;
  // A filter type of 5.
  std::vector<uint8_t> raw = UnfilteredRows(rows);
  // Each row is one filter byte plus two samples, so raw[3] is the second row's filter byte.
  raw[3] = 5;
  ExpectReadError(png, BuildPng({Ihdr(2, 3, 8, 0), {"IDAT", Deflate(raw)}, {"IEND", {}}}));
  // A compressed stream that ends before the last row.
  raw = UnfilteredRows({rows[0], rows[1]});
  ExpectReadError(png, BuildPng({Ihdr(2, 3, 8, 0), {"IDAT", Deflate(raw)}, {"IEND", {}}}));
  // A stream that asks for a preset dictionary.
  std::vector<uint8_t> dictionary = Deflate(UnfilteredRows(rows));
  // Setting the preset-dictionary flag in the zlib FLG byte breaks the header check. The next step
  // adds enough to FLG to make CMF * 256 + FLG a multiple of 31 again, so only the dictionary
  // request is wrong.
  dictionary[1] |= 0x20;
  dictionary[1] =
      static_cast<uint8_t>(dictionary[1] + (31 - (dictionary[0] * 256 + dictionary[1]) % 31) % 31);
  ExpectReadError(png, BuildPng({Ihdr(2, 3, 8, 0), {"IDAT", dictionary}, {"IEND", {}}}));
  // Another chunk where more data is needed.
  const std::vector<uint8_t> data = Deflate(UnfilteredRows(rows));
  // A tEXt chunk between two parts of the stream counts as the end of the image data, and the
  // compressed stream is then incomplete.
  ExpectReadError(png, BuildPng({Ihdr(2, 3, 8, 0),
                                 {"IDAT", {data.begin(), data.begin() + 5}},
                                 {"tEXt", {'a', 0, 'b'}},
                                 {"IDAT", {data.begin() + 5, data.end()}},
                                 {"IEND", {}}}));
  // Garbage.
  ExpectReadError(png, BuildPng({Ihdr(2, 3, 8, 0), {"IDAT", {1, 2, 3, 4, 5}}, {"IEND", {}}}));
}

TEST(PngImageData, EmptyChunksAmongTheDataArePassedOver) {
  const std::vector<uint8_t> file = RowNumbers(40, 30, 50);
  std::vector<PngChunk> chunks = ParseChunks(file);
  std::vector<PngChunk> padded;
  for (PngChunk& chunk : chunks) {
    // An empty IDAT goes before every IDAT except the first. padded holds only IHDR when the first
    // IDAT arrives, so its size is then 1.
    if (chunk.type == "IDAT" && padded.size() > 1) padded.push_back({"IDAT", {}});
    padded.push_back(chunk);
  }
  TKAUPNG expected;
  LoadPng(expected, file);
  TKAUPNG png;
  LoadPng(png, BuildPng(padded));
  EXPECT_EQ(PixelsOf(png).pixels, PixelsOf(expected).pixels);
}

TEST(PngImageData, FileEndingAfterTheImageKeepsItWithoutTransparentColour) {
  std::vector<uint8_t> file = SimplePng(Ihdr(2, 1, 8, 0), {{7, 9}}, {{"tRNS", {0, 7}}});
  TKAUPNG png;
  LoadPng(png, file);
  EXPECT_TRUE(png.IsTransparent());
  // IEND is a 12-byte chunk with no data, so cutting the last 12 bytes removes exactly that chunk.
  file.resize(file.size() - 12);  // no IEND
  LoadPng(png, file);
  // The transparent colour is dropped when the file ends before IEND, while the pixel values stay
  // intact.
  EXPECT_FALSE(png.IsTransparent());
  EXPECT_EQ(FirstColumn(png), std::vector<uint8_t>{7});
}

}  // namespace
}  // namespace tessel::test
