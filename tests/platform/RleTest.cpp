/*
 * Tests decoding of 8-bit and 4-bit run-length encoded data through CreateDIBitmapFromRLE:
 * escapes, deltas, truncated or overlong input, refused headers, the stored depth and colour
 * table, the memory touched for huge claimed sizes, and drawing the result like an equivalent DIB
 * section. The fixture replaces the global screen description with a default one for each test and
 * restores it afterwards, so tests that call SetScreen do not leak into others. Indices turns a
 * decoded bitmap back into table indices, so expectations can be written as small integer grids.
 * Data runs bottom row first, as the positive header heights require, while expectations list the
 * top row first.
 */
#include <gtest/gtest.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "platform/PlatformFixtures.h"
#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

// Seven distinct colours in RGBQUAD order (blue, green, red). Pixels that no command reaches read
// as index 0 in the expectations.
const std::vector<RGBQUAD> kTable = {
    {10, 10, 10, 0},    {0, 0, 255, 0},   {0, 255, 0, 0},   {255, 0, 0, 0},
    {255, 255, 255, 0}, {0, 128, 128, 0}, {128, 0, 128, 0},
};

class PlatformRle : public ::testing::Test {
 protected:
  void SetUp() override {
    // Saved before being replaced, so TearDown can restore it even when a test sets another
    // screen.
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
    // The bit count must match the compression. RefusesHeadersItCannotDecode shows that mismatched
    // pairs are refused.
    header.biBitCount = compression == BI_RLE8 ? 8 : 4;
    header.biCompression = compression;
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, data);
    EXPECT_TRUE(bitmap);
    if (!bitmap) return {};
    // The decoder is expected to return a bitmap whose isDIB flag is false.
    EXPECT_FALSE(bitmap->isDIB);
    std::vector<int> indices;
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        const COLORREF c = PixelColor(*bitmap, x, y);
        int index = -1;
        // The colours in kTable are all distinct, so at most one index can match.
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
  // In the first case, the bottom row gets 1 1 1 and the middle row the absolute run 2 3 2. The
  // delta then moves to x = 1 of the top row, so only three of the nine 4s fit before the row end,
  // giving the top row 0 4 4 4.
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
  // Each case decodes into a 4 x 3 bitmap, so each expectation has 12 indices. Pixels no command
  // reaches stay 0, and pixels sent past the row end or above the top row never appear.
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
  // The bytes 0x34 0x56 0x10 give 3 4 5 6 1, high nibble first. The encoded run of five with 0x12
  // alternates 1 and 2.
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
  // These headers are refused: a negative (top-down) height, bit counts that do not match the
  // compression, uncompressed input, and zero width or height.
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
    // Cleared first, so the error code checked below comes from this call.
    SetLastError(0);
    const std::vector<uint8_t> data = {0, 1};
    EXPECT_EQ(CreateDIBitmapFromRLE(header, kTable, data), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  }
  // 70000 x 70000 at 8 bits claims about 4.9 billion bytes. It is refused with a memory error, not
  // as a bad parameter.
  BITMAPINFOHEADER huge;
  huge.biWidth = 70000;
  huge.biHeight = 70000;
  huge.biBitCount = 8;
  huge.biCompression = BI_RLE8;
  EXPECT_EQ(CreateDIBitmapFromRLE(huge, kTable, std::vector<uint8_t>{0, 1}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
}

TEST_F(PlatformRle, KeepsTheFileDepthAndTableWhateverTheScreen) {
  // Twenty entries is more than a 4-bit bitmap can index. Entry 15 is the one that index 15 reads.
  std::vector<RGBQUAD> longTable(20, RGBQUAD{7, 7, 7, 0});
  longTable[15] = {1, 2, 3, 0};
  const struct {
    uint32_t compression;
    std::vector<RGBQUAD> table;
    std::vector<uint8_t> data;
    std::vector<uint32_t> indices;  // of the one row, as stored
  } cases[] = {
      {BI_RLE8, kTable, {1, 4, 2, 200, 0, 1}, {4, 200, 200, 0}},
      {BI_RLE4, kTable, {3, 0x4F, 0, 1}, {4, 15, 4, 0}},
      {BI_RLE4, longTable, {3, 0x4F, 0, 1}, {4, 15, 4, 0}},
  };
  for (const auto& c : cases) {
    const uint16_t bits = c.compression == BI_RLE8 ? 8 : 4;
    // The stored table is the file's table cut to 1 << bits entries, then padded with zero entries
    // up to that size.
    std::vector<RGBQUAD> expectedTable(
        c.table.begin(), c.table.begin() + std::min<size_t>(c.table.size(), 1u << bits));
    expectedTable.resize(size_t{1} << bits);
    // Runs on a 32-bit and an 8-bit screen; the checks below expect neither to change the stored
    // depth or table.
    for (int depth : {32, 8}) {
      SCOPED_TRACE(::testing::Message() << bits << " bits on a " << depth << "-bit screen");
      SetScreen({.bitsPerPixel = depth});
      BITMAPINFOHEADER header;
      header.biWidth = 4;
      header.biHeight = 1;
      header.biBitCount = bits;
      header.biCompression = c.compression;
      auto bitmap = CreateDIBitmapFromRLE(header, c.table, c.data);
      ASSERT_TRUE(bitmap);
      EXPECT_FALSE(bitmap->isDIB);
      EXPECT_EQ(bitmap->bitsPerPixel, bits);
      EXPECT_EQ(bitmap->colorTable, expectedTable);
      std::vector<uint32_t> indices(4);
      // Raw indices are kept even past the table: 200 with a seven-entry table, and 4 15 4 from
      // the nibbles of 0x4F.
      detail::RowReader(*bitmap).Values(bitmap->Row(0), 0, 4, indices.data());
      EXPECT_EQ(indices, c.indices);
      // Indices past the file's table read as black.
      EXPECT_EQ(PixelColor(*bitmap, 1, 0), c.table.size() > 15 ? RGB(3, 2, 1) : RGB(0, 0, 0));
    }
  }
}

// Bytes of the bitmap's pixel memory backed by pages: the pages the decoder wrote or read.
size_t ResidentBytes(const Bitmap& bitmap) {
  // The start is rounded down to a page boundary, because mincore needs a page-aligned address.
  const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
  const auto begin = reinterpret_cast<uintptr_t>(bitmap.bits.get()) / page * page;
  const auto end = reinterpret_cast<uintptr_t>(bitmap.bits.get()) + bitmap.ByteSize();
  // One status byte per page, with the span rounded up to whole pages.
  std::vector<unsigned char> resident((end - begin + page - 1) / page);
  // Returning SIZE_MAX on failure makes the caller's upper-bound check fail.
  if (mincore(reinterpret_cast<void*>(begin), end - begin, resident.data()) != 0) return SIZE_MAX;
  // Bit 0 of each status byte marks a resident page.
  return static_cast<size_t>(std::count_if(resident.begin(), resident.end(),
                                           [](unsigned char r) { return r & 1; })) *
         page;
}

// A header claiming hundreds of megabytes with a dozen bytes of data: decoding touches only the
// pages the data reaches, and everything else reads as index 0.
TEST_F(PlatformRle, HugeClaimedSizeCostsWhatTheDataReaches) {
  // Side 20000 at 8 bits and side 40000 at 4 bits both claim hundreds of megabytes. The data
  // writes three 1s on the bottom row, then a delta of (250, 200) moves to x = 253 on the row 200
  // above, where it writes 2 3 4 and ends.
  const struct {
    uint32_t compression;
    int32_t side;
    std::vector<uint8_t> data;
  } cases[] = {
      {BI_RLE8, 20000, {3, 1, 0, 2, 250, 200, 0, 3, 2, 3, 4, 0, 0, 1}},
      {BI_RLE4, 40000, {3, 0x11, 0, 2, 250, 200, 0, 3, 0x23, 0x40, 0, 1}},
  };
  // The first five kTable colours, by index, as COLORREF values.
  const COLORREF colors[] = {RGB(10, 10, 10), RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255),
                             RGB(255, 255, 255)};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.side);
    BITMAPINFOHEADER header;
    header.biWidth = c.side;
    header.biHeight = c.side;
    header.biBitCount = c.compression == BI_RLE8 ? 8 : 4;
    header.biCompression = c.compression;
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, c.data);
    ASSERT_TRUE(bitmap);
    // The 64 MiB limit is far below the claimed size, so most pages must stay untouched.
    EXPECT_LT(ResidentBytes(*bitmap), size_t{64} << 20);
    // The data is bottom-up: the bottom row is y = side - 1, and the delta's 200 rows up lands at
    // y = side - 201.
    const int32_t bottom = c.side - 1, raised = c.side - 201, last = c.side - 1;
    const struct {
      int32_t x, y, index;
    } pixels[] = {
        {0, bottom, 1},   {2, bottom, 1},   {3, bottom, 0},    {252, raised, 0},
        {253, raised, 2}, {254, raised, 3}, {255, raised, 4},  {256, raised, 0},
        {0, 0, 0},        {last, 0, 0},     {last, bottom, 0}, {c.side / 2, c.side / 2, 0},
    };
    // Checks the written pixels and their neighbours, plus the corners and the centre that no
    // command reached.
    for (const auto& p : pixels) {
      EXPECT_EQ(PixelColor(*bitmap, p.x, p.y), colors[p.index]) << p.x << "," << p.y;
    }
  }
}

// The decoded bitmap is a source like the same picture in a DIB section with the file's table.
TEST_F(PlatformRle, DrawsLikeTheSamePictureInADibSection) {
  constexpr int32_t width = 6, height = 4;
  // Values 9, 11 and 15 lie past kTable's seven entries, so both sides also compare how such
  // indices read.
  const uint8_t picture[height][width] = {
      {1, 2, 3, 4, 5, 6}, {0, 9, 2, 2, 11, 3}, {4, 4, 6, 1, 0, 0}, {2, 3, 15, 5, 1, 4}};
  for (uint16_t bits : {uint16_t{8}, uint16_t{4}}) {
    SCOPED_TRACE(bits);
    std::vector<uint8_t> data;  // absolute runs, bottom row first
    for (int32_t y = height - 1; y >= 0; --y) {
      data.insert(data.end(), {0, static_cast<uint8_t>(width)});
      // At 4 bits two pixels share a byte, high nibble first.
      for (int32_t x = 0; x < width; x += bits == 8 ? 1 : 2) {
        data.push_back(bits == 8 ? picture[y][x]
                                 : static_cast<uint8_t>(picture[y][x] << 4 | picture[y][x + 1]));
      }
      // Absolute runs must end on an even byte. Every earlier row adds an even count, so the
      // total's parity is this run's parity.
      if (data.size() % 2) data.push_back(0);
      data.insert(data.end(), {0, 0});
    }
    BITMAPINFOHEADER header;
    header.biWidth = width;
    header.biHeight = height;
    header.biBitCount = bits;
    header.biCompression = bits == 8 ? BI_RLE8 : BI_RLE4;
    testing::Surface decoded = testing::Select(CreateDIBitmapFromRLE(header, kTable, data));
    ASSERT_TRUE(decoded.bitmap);
    // A DIB section with the same table, holding the same indices written directly through the row
    // writer.
    testing::Surface reference = testing::MakeSurface(width, height, bits, kTable);
    for (int32_t y = 0; y < height; ++y) {
      const std::vector<uint32_t> row(picture[y], picture[y] + width);
      detail::RowWriter(*reference.bitmap).Values(reference.bitmap->Row(y), 0, width, row.data());
    }
    EXPECT_EQ(decoded.Pixels(), reference.Pixels());
    // A copy of the decoded bitmap must also read the same as the reference.
    auto copy = CopyBitmap(*decoded.bitmap);
    ASSERT_TRUE(copy);
    EXPECT_EQ(testing::Select(std::move(copy)).Pixels(), reference.Pixels());

    constexpr COLORREF key = RGB(0, 255, 0);  // kTable[2]
    // The draws are a plain blit, an offset SRCINVERT, a mirrored enlarging stretch, a halftone
    // shrink and a colour-keyed stretch, each run from both sources.
    const std::function<bool(HDC, HDC)> draws[] = {
        [](HDC dst, HDC src) { return BitBlt(dst, 1, 1, width, height, src, 0, 0, SRCCOPY); },
        [](HDC dst, HDC src) { return BitBlt(dst, 0, 0, width, height, src, 1, 1, SRCINVERT); },
        [](HDC dst, HDC src) {
          SetStretchBltMode(dst, COLORONCOLOR);
          return StretchBlt(dst, 9, 0, -9, 7, src, 0, 0, width, height, SRCCOPY);
        },
        [](HDC dst, HDC src) {
          SetStretchBltMode(dst, HALFTONE);
          return StretchBlt(dst, 0, 0, 3, 2, src, 0, 0, width, height, SRCCOPY);
        },
        [](HDC dst, HDC src) {
          return TransparentBlt(dst, 0, 0, 9, 5, src, 0, 0, width, height, key);
        },
    };
    // The targets are 24-bit, 8-bit and 4-bit DIB sections with kTable, plus 8-bit and 1-bit
    // bitmaps from CreateBitmap. All are prefilled with RGB(128, 0, 128), the colour of kTable[6].
    auto targets = [] {
      std::vector<testing::Surface> made;
      made.push_back(testing::MakeSurface(9, 7, 24));
      made.push_back(testing::MakeSurface(9, 7, 8, kTable));
      made.push_back(testing::MakeSurface(9, 7, 4, kTable));
      made.push_back(testing::Select(CreateBitmap(9, 7, 8)));
      made.push_back(testing::Select(CreateBitmap(9, 7, 1)));
      for (testing::Surface& s : made) FillRect(s.hdc(), RECT{0, 0, 9, 7}, RGB(128, 0, 128));
      return made;
    };
    for (size_t d = 0; d < std::size(draws); ++d) {
      // Fresh targets for each draw, so results do not build up across draws.
      std::vector<testing::Surface> fromDecoded = targets(), fromReference = targets();
      for (size_t t = 0; t < fromDecoded.size(); ++t) {
        SCOPED_TRACE(::testing::Message() << "draw " << d << ", target " << t);
        ASSERT_TRUE(draws[d](fromDecoded[t].hdc(), decoded.hdc()));
        ASSERT_TRUE(draws[d](fromReference[t].hdc(), reference.hdc()));
        EXPECT_EQ(fromDecoded[t].Pixels(), fromReference[t].Pixels());
      }
    }
  }
}

TEST_F(PlatformRle, ArbitraryDataNeverOverruns) {
  // A fixed seed makes the 300 trials the same on every run.
  uint32_t state = 12345;
  auto next = [&state] {
    state = state * 1664525u + 1013904223u;
    return static_cast<uint8_t>(state >> 24);
  };
  for (int trial = 0; trial < 300; ++trial) {
    // Data lengths run from 0 to 95 bytes.
    std::vector<uint8_t> data(next() % 96);
    // About a quarter of the bytes are 0, 1 or 2, the RLE escape values, so end-of-line,
    // end-of-bitmap and delta commands come up often.
    for (uint8_t& b : data) b = next() % 4 == 0 ? next() % 3 : next();
    BITMAPINFOHEADER header;
    // Widths and heights run from 1 to 9.
    header.biWidth = 1 + next() % 9;
    header.biHeight = 1 + next() % 9;
    // Odd trials use RLE8 and even trials RLE4.
    header.biBitCount = trial % 2 ? 8 : 4;
    header.biCompression = trial % 2 ? BI_RLE8 : BI_RLE4;
    auto bitmap = CreateDIBitmapFromRLE(header, kTable, data);
    // Every input must still produce a bitmap with the header's width.
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->width, header.biWidth);
  }
}

}  // namespace
}  // namespace tessel::platform
