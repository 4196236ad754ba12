#include <gtest/gtest.h>

#include <vector>

#include "platform/PlatformFixtures.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

const std::vector<RGBQUAD> kTable = {
    {10, 10, 10, 0},    {0, 0, 255, 0},   {0, 255, 0, 0},   {255, 0, 0, 0},
    {255, 255, 255, 0}, {0, 128, 128, 0}, {128, 0, 128, 0},
};

class PlatformRle : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = Screen();
    SetScreen({});
  }
  void TearDown() override { SetScreen(saved_); }

  // Decodes and turns every pixel back into its table index (-1 for colours not in the table).
  static std::vector<int> Indices(uint32_t compression, int32_t width, int32_t height,
                                  const std::vector<uint8_t>& data) {
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = compression == BI_RLE8 ? 8 : 4;
    header.biCompression = compression;
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, data);
    EXPECT_TRUE(bitmap);
    if (!bitmap) return {};
    EXPECT_FALSE(bitmap->isDIB);
    std::vector<int> indices;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const COLORREF c = PixelColor(*bitmap, x, y);
        int index = -1;
        for (size_t i = 0; i < kTable.size(); ++i) {
          if (RGB(kTable[i].rgbRed, kTable[i].rgbGreen, kTable[i].rgbBlue) == c) {
            index = static_cast<int>(i);
          }
        }
        indices.push_back(index);
      }
    }
    return indices;
  }

  ScreenInfo saved_;
};

TEST_F(PlatformRle, Rle8RunsEscapesAndDeltas) {
  struct Case {
    const char* name;
    std::vector<uint8_t> data;
    std::vector<int> expected;  // top row first; the data runs bottom-up
  };
  const Case cases[] = {
      {"encoded, absolute with padding, end of line, delta, overlong run, end of bitmap",
       {3, 1, 0, 0,                 // bottom row: 1 1 1, end of line
        0, 3, 2, 3, 2, 0xEE, 0, 0,  // absolute 2 3 2 plus its pad byte, end of line
        0, 2, 1, 0,                 // delta one pixel right
        9, 4,                       // nine 4s, only three fit
        0, 1, 3, 3},                // end of bitmap; the rest is never read
       {0, 4, 4, 4, 2, 3, 2, 0, 1, 1, 1, 0}},
      {"delta across rows", {1, 5, 0, 2, 2, 1, 1, 3, 0, 1}, {0, 0, 0, 0, 0, 0, 0, 3, 5, 0, 0, 0}},
      {"data cut short inside an absolute run", {0, 5, 1, 2}, {0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 0, 0}},
      {"data cut short inside a delta", {2, 6, 0, 2, 1}, {0, 0, 0, 0, 0, 0, 0, 0, 6, 6, 0, 0}},
      {"no end of bitmap", {4, 1, 0, 0, 4, 2}, {0, 0, 0, 0, 2, 2, 2, 2, 1, 1, 1, 1}},
      {"rows past the top are ignored", {0, 2, 0, 5, 1, 1}, std::vector<int>(12, 0)},
      {"absolute run past the row end",
       {0, 2, 3, 0, 0, 5, 1, 2, 3, 4, 5, 6, 0, 0, 0, 1},  // delta to x = 3, five pixels, pad
       {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Indices(BI_RLE8, 4, 3, c.data), c.expected);
  }
}

TEST_F(PlatformRle, Rle4AlternatesNibbles) {
  const std::vector<uint8_t> data = {5,    0x12, 0,    0,  // bottom row: 1 2 1 2 1
                                     0,    5,    0x34, 0x56,
                                     0x10, 0xEE,  // absolute 3 4 5 6 1, three bytes padded to four
                                     0,    1};
  EXPECT_EQ(Indices(BI_RLE4, 5, 2, data), (std::vector<int>{3, 4, 5, 6, 1, 1, 2, 1, 2, 1}));
  // A cut-short absolute run keeps the nibbles it has.
  EXPECT_EQ(Indices(BI_RLE4, 5, 1, {0, 4, 0x21}), (std::vector<int>{2, 1, 0, 0, 0}));
}

TEST_F(PlatformRle, RefusesHeadersItCannotDecode) {
  struct Case {
    uint32_t compression;
    uint16_t bits;
    int32_t width, height;
  };
  const Case cases[] = {
      {BI_RLE8, 8, 4, -4}, {BI_RLE8, 4, 4, 4}, {BI_RLE4, 8, 4, 4},
      {BI_RGB, 8, 4, 4},   {BI_RLE8, 8, 0, 4}, {BI_RLE8, 8, 4, 0},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER header;
    header.biWidth = c.width;
    header.biHeight = c.height;
    header.biBitCount = c.bits;
    header.biCompression = c.compression;
    SetLastError(0);
    const std::vector<uint8_t> data = {0, 1};
    EXPECT_EQ(CreateDIBitmapFromRLE(header, kTable, data), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  BITMAPINFOHEADER huge;
  huge.biWidth = 70000;
  huge.biHeight = 70000;
  huge.biBitCount = 8;
  huge.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBitmapFromRLE(huge, kTable, std::vector<uint8_t>{0, 1}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(PlatformRle, ResultIsInTheScreenFormat) {
  BITMAPINFOHEADER header;
  header.biWidth = 2;
  header.biHeight = 1;
  header.biBitCount = 8;
  header.biCompression = BI_RLE8;
  const std::vector<uint8_t> data = {1, 4, 1, 5, 0, 1};
  for (int depth : {32, 24, 16, 8, 4}) {
    SCOPED_TRACE(depth);
    SetScreen({.bitsPerPixel = depth});
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, data);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->bitsPerPixel, depth <= 8 ? 8 : depth);
    EXPECT_EQ(PixelColor(*bitmap, 0, 0), RGB(255, 255, 255));
    if (depth <= 8) {
      EXPECT_EQ(bitmap->colorTable.size(), 256u);  // the halftone palette
    }
  }
}

TEST_F(PlatformRle, ArbitraryDataNeverOverruns) {
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  };
  for (int trial = 0; trial < 300; ++trial) {
    std::vector<uint8_t> data(next() % 96);
    for (uint8_t& b : data) b = next() % 4 == 0 ? next() % 3 : next();
    BITMAPINFOHEADER header;
    header.biWidth = 1 + next() % 9;
    header.biHeight = 1 + next() % 9;
    header.biBitCount = trial % 2 ? 8 : 4;
    header.biCompression = trial % 2 ? BI_RLE8 : BI_RLE4;
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, data);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, header.biWidth);
  }
}

}  // namespace
}  // namespace tessel::platform
