/*
 * Tests the per-row pixel readers and writers of bitmap sections. Each format case builds a
 * two-row top-down section with CreateDIBSection, writes spans through detail::RowWriter and reads
 * them back through detail::RowReader, keeping the pixels around each span intact. Another test
 * fixes the raw byte layout of the packed formats. The last two cover the nearest-entry mapping of
 * ToValues and how PixelColor reads indices past the end of the colour table.
 */
#include "platform/RowFormats.h"

#include <gtest/gtest.h>

#include <vector>

#include "tessel/platform/Bitmap.h"

namespace tessel::platform {
namespace {

using detail::Bgra;

// One pixel format under test. masks go straight to CreateDIBSection and are empty for the BI_RGB
// cases. colors holds only values the format can store without loss, so a write followed by a read
// must give them back unchanged.
struct FormatCase {
  const char* name;
  uint16_t bitsPerPixel;
  uint32_t compression;
  std::vector<uint32_t> masks;
  // Colours this format stores exactly.
  std::vector<Bgra> colors;
};

// Sixteen distinct entries in RGBQUAD order (blue, green, red, reserved). For example, i = 3 gives
// {51, 207, 15, 0}. The first field alone differs for every i, so no two entries collide and an
// indexed write of an entry maps back to that same entry.
std::vector<RGBQUAD> Table16() {
  std::vector<RGBQUAD> table;
  for (int i = 0; i < 16; ++i) {
    table.push_back({static_cast<uint8_t>(i * 17), static_cast<uint8_t>(255 - i * 16),
                     static_cast<uint8_t>(i * 5), 0});
  }
  return table;
}

std::unique_ptr<Bitmap> MakeSection(const FormatCase& c, int32_t width) {
  BITMAPINFOHEADER header;
  header.biWidth = width;
  // A negative height makes the section top-down with two rows, so Row(0) is the top row and
  // Row(1) the second.
  header.biHeight = -2;
  header.biBitCount = c.bitsPerPixel;
  header.biCompression = c.compression;
  std::vector<RGBQUAD> table;
  if (c.bitsPerPixel <= 8) {
    table = Table16();
    // The table gets 2^min(depth, 4) entries: 2 for 1-bit and 16 for both 4-bit and 8-bit, because
    // Table16 has only 16 entries. For the 1-bit case the resize cuts the table down to its first
    // two entries.
    table.resize(size_t{1} << std::min<int>(c.bitsPerPixel, 4));
  }
  return CreateDIBSection(header, table, c.masks);
}

std::vector<FormatCase> Cases() {
  std::vector<Bgra> indexed;
  // Indexed formats store exactly the table colours, so their test colours are the table entries
  // converted to Bgra.
  for (const RGBQUAD& q : Table16()) indexed.push_back(detail::ToBgra(q));
  return {
      {"Index1", 1, BI_RGB, {}, {indexed[0], indexed[1]}},
      {"Index4", 4, BI_RGB, {}, indexed},
      {"Index8", 8, BI_RGB, {}, indexed},
      // 5-bit channels widen by repeating their top bits: 0x84 = 10000 -> 10000100.
      {"Rgb555", 16, BI_RGB, {}, {0x00000000, 0x00FFFFFF, 0x00840000, 0x0000FF00, 0x00000084}},
      {"Rgb565",
       16,
       BI_BITFIELDS,
       {0xF800, 0x07E0, 0x001F},
       {0x00000000, 0x00FFFFFF, 0x00840000, 0x00008200, 0x00FF0084}},
      {"Rgb444", 16, BI_BITFIELDS, {0x0F00, 0x00F0, 0x000F}, {0x00112233, 0x00FFEE00, 0}},
      {"Bgr24", 24, BI_RGB, {}, {0x00123456, 0x00FFFFFF, 0x00000001, 0x00ABCDEF}},
      {"Bgra32", 32, BI_RGB, {}, {0x80123456, 0xFFFFFFFF, 0x00000001, 0x7FABCDEF}},
      {"Rgb10", 32, BI_BITFIELDS, {0x3FF00000, 0x000FFC00, 0x000003FF}, {0x00123456, 0x00FF00FF}},
  };
}

TEST(PlatformRowFormats, EveryFormatRoundTripsItsExactColoursAtAnyOffset) {
  for (const FormatCase& c : Cases()) {
    SCOPED_TRACE(c.name);
    // An odd width, so that no span of the packed formats ends on a byte boundary.
    const int32_t width = 23;
    auto bitmap = MakeSection(c, width);
    ASSERT_TRUE(bitmap);
    detail::RowWriter writer(*bitmap);
    const detail::RowReader reader(*bitmap);
    // Odd offsets and lengths exercise partial bytes of the packed formats.
    for (int32_t x : {0, 1, 3, 5}) {
      std::vector<Bgra> row;
      // Each span stops one pixel short of the row's end, so a sentinel is left on both sides. For
      // x = 5 there are 17 pixels, covering 5..21, with sentinels at 0..4 and 22. Stepping by 7
      // through the colour list puts different neighbours next to each other.
      for (int32_t i = 0; x + i < width - 1; ++i)
        row.push_back(c.colors[(i * 7 + x) % c.colors.size()]);
      const auto count = static_cast<int32_t>(row.size());
      // Scratch space for the writer, sized to the widest span it is handed.
      std::vector<uint32_t> scratch(width);
      // Sentinels on both sides of the span must survive.
      const Bgra sentinel = c.colors.back();
      std::vector<Bgra> all(width, sentinel);
      // The whole row is filled with the sentinel first, then the span is written over it. Reading
      // the full row afterwards shows whether the shared bytes at the span's edges kept their
      // neighbours' bits.
      writer.Colors(bitmap->Row(1), 0, width, all.data(), scratch.data());
      writer.Colors(bitmap->Row(1), x, count, row.data(), scratch.data());
      std::vector<Bgra> back(width);
      reader.Colors(bitmap->Row(1), 0, width, back.data());
      for (int32_t i = 0; i < width; ++i) {
        const Bgra expected = i >= x && i < x + count ? row[i - x] : sentinel;
        EXPECT_EQ(back[i], expected) << "x=" << x << " i=" << i;
      }
    }
  }
}

TEST(PlatformRowFormats, PackedLayoutsMatchTheFileFormats) {
  // Pixel bytes as a file stores them, read through each format.
  struct Layout {
    FormatCase format;
    std::vector<uint8_t> bytes;
    Bgra first;
    Bgra second;
  };
  // The entries are Index1, Index4, Rgb555, Rgb565 and Bgr24 from Cases(). 1-bit takes the top bit
  // first, so 0b01 gives entries 0 and 1, and 4-bit takes the high nibble first (0x3C gives 3,
  // then 12). The 16-bit values are little-endian: 0x001F is full blue and 0x7C00 full red in
  // 5-5-5, and 0x07E0 is full green and 0xF800 full red in 5-6-5. 24-bit bytes run blue, green,
  // red, so 1, 2, 3 reads as 0x00030201.
  const std::vector<Layout> layouts = {
      {Cases()[0], {0b01000000}, detail::ToBgra(Table16()[0]), detail::ToBgra(Table16()[1])},
      {Cases()[1], {0x3C}, detail::ToBgra(Table16()[3]), detail::ToBgra(Table16()[12])},
      {Cases()[3], {0x1F, 0x00, 0x00, 0x7C}, 0x000000FF, 0x00FF0000},
      {Cases()[4], {0xE0, 0x07, 0x00, 0xF8}, 0x0000FF00, 0x00FF0000},
      {Cases()[6], {1, 2, 3, 4, 5, 6}, 0x00030201, 0x00060504},
  };
  for (const Layout& layout : layouts) {
    SCOPED_TRACE(layout.format.name);
    auto bitmap = MakeSection(layout.format, 2);
    ASSERT_TRUE(bitmap);
    // The file bytes go into the top row only; the two pixels read back come from it.
    std::copy(layout.bytes.begin(), layout.bytes.end(), bitmap->Row(0));
    Bgra out[2];
    detail::RowReader(*bitmap).Colors(bitmap->Row(0), 0, 2, out);
    EXPECT_EQ(out[0], layout.first);
    EXPECT_EQ(out[1], layout.second);
  }
}

TEST(PlatformRowFormats, IndexedWritersPickTheNearestEntry) {
  BITMAPINFOHEADER header;
  header.biWidth = 4;
  header.biHeight = 1;
  header.biBitCount = 8;
  // The entries are black, red (the third RGBQUAD field is red) and white.
  const std::vector<RGBQUAD> table = {{0, 0, 0, 0}, {0, 0, 255, 0}, {255, 255, 255, 0}};
  auto bitmap = CreateDIBSection(header, table);
  ASSERT_TRUE(bitmap);
  detail::RowWriter writer(*bitmap);
  const Bgra colors[4] = {0x00200000, 0x00E00010, 0x00F0F0F0, 0x00E00010};
  uint32_t values[4];
  // 0x00200000 (dark red) maps to black. 0x00E00010 (mostly red) maps to the red entry. 0x00F0F0F0
  // maps to white. A repeated colour gets the same index again.
  writer.ToValues(colors, 4, values);
  EXPECT_EQ(values[0], 0u);
  EXPECT_EQ(values[1], 1u);
  EXPECT_EQ(values[2], 2u);
  EXPECT_EQ(values[3], 1u);
}

TEST(PlatformRowFormats, IndicesBeyondTheTableReadAsBlack) {
  BITMAPINFOHEADER header;
  header.biWidth = 2;
  header.biHeight = 1;
  header.biBitCount = 8;
  const std::vector<RGBQUAD> table = {{10, 20, 30, 0}};
  auto bitmap = CreateDIBSection(header, table);
  ASSERT_TRUE(bitmap);
  // The second pixel gets index 200, far past the single entry, while the first pixel keeps index
  // 0.
  bitmap->Row(0)[1] = 200;
  // PixelColor returns an RGB value. The entry {10, 20, 30} holds blue 10 and red 30, so it reads
  // as RGB(30, 20, 10), and the index past the table reads as black.
  EXPECT_EQ(PixelColor(*bitmap, 0, 0), RGB(30, 20, 10));
  EXPECT_EQ(PixelColor(*bitmap, 1, 0), RGB(0, 0, 0));
}

}  // namespace
}  // namespace tessel::platform
