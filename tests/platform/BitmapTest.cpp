/*
 * Tests for the bitmap layer: the DIB row-stride arithmetic, how CreateDIBSection rejects bad or
 * oversized headers and which last-error code it leaves, how pixel format, masks and color table
 * are stored, how device-dependent bitmaps pick their depth from the screen, deep copies, and the
 * reuse of large pixel blocks. PixelColor and Row are used on every kind of bitmap, so the tests
 * check their addressing as well as the creators. Tests that change the shared screen with
 * SetScreen save Screen() first and put it back, so the tests that run later see the original
 * screen.
 */
#include "tessel/platform/Bitmap.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "tessel/platform/LastError.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

// Sets only the four fields these tests vary. Compression defaults to BI_RGB, so a caller names it
// only for run-length or bitfield cases.
BITMAPINFOHEADER Header(int32_t width, int32_t height, uint16_t bits,
                        uint32_t compression = BI_RGB) {
  BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = bits;
  header.biCompression = compression;
  return header;
}

// Each row is rounded up to a whole number of 4-byte words. For example, 33 pixels at 1 bit are 33
// bits, which is 5 bytes, rounded up to 8. 5 pixels at 24 bits are 15 bytes, rounded up to 16. 9
// pixels at 4 bits are 36 bits, which is 5 bytes, rounded up to 8. Zero and negative widths give
// 0.
TEST(PlatformBitmap, StrideRoundsRowsUpToFourBytes) {
  EXPECT_EQ(DibStride(1, 1), 4u);
  EXPECT_EQ(DibStride(33, 1), 8u);
  EXPECT_EQ(DibStride(3, 24), 12u);
  EXPECT_EQ(DibStride(5, 24), 16u);
  EXPECT_EQ(DibStride(7, 4), 4u);
  EXPECT_EQ(DibStride(9, 4), 8u);
  // The expected value is larger than 32 bits can hold, so the stride must be computed without
  // wrapping.
  EXPECT_EQ(DibStride(INT32_MAX, 32), size_t{INT32_MAX} * 4);
  EXPECT_EQ(DibStride(0, 8), 0u);
  EXPECT_EQ(DibStride(-3, 8), 0u);
}

TEST(PlatformBitmap, DibSectionsRefuseInvalidAndOversizedHeaders) {
  // The 565 masks are three disjoint, contiguous bit runs. The overlapping set shares bit 11
  // between red and green. In the gappy set, bit 11 is missing from the red run.
  const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  const uint32_t overlapping[3] = {0xF800, 0x0FE0, 0x001F};
  const uint32_t gappy[3] = {0xF400, 0x07E0, 0x001F};
  struct Case {
    const char* name;
    BITMAPINFOHEADER header;
    std::span<const uint32_t> masks;
    uint32_t error;
  };
  // Case "2^31 bytes" is 16384 × 4 × 32768 bytes, exactly 2^31, and is refused. A negative height
  // asks for a top-down bitmap, so INT32_MIN + 1 is a top-down bitmap INT32_MAX rows tall. Its
  // 4-byte rows then overflow the limit.
  const Case cases[] = {
      {"zero width", Header(0, 4, 24), {}, ERROR_INVALID_PARAMETER},
      {"negative width", Header(-1, 4, 24), {}, ERROR_INVALID_PARAMETER},
      {"zero height", Header(4, 0, 24), {}, ERROR_INVALID_PARAMETER},
      {"depth 2", Header(4, 4, 2), {}, ERROR_INVALID_PARAMETER},
      {"depth 0", Header(4, 4, 0), {}, ERROR_INVALID_PARAMETER},
      {"run-length", Header(4, 4, 8, BI_RLE8), {}, ERROR_INVALID_PARAMETER},
      {"bitfields at 24 bits", Header(4, 4, 24, BI_BITFIELDS), masks565, ERROR_INVALID_PARAMETER},
      {"bitfields without masks", Header(4, 4, 16, BI_BITFIELDS), {}, ERROR_INVALID_PARAMETER},
      {"overlapping masks", Header(4, 4, 16, BI_BITFIELDS), overlapping, ERROR_INVALID_PARAMETER},
      {"masks with gaps", Header(4, 4, 16, BI_BITFIELDS), gappy, ERROR_INVALID_PARAMETER},
      {"2^31 bytes", Header(16384, 32768, 32), {}, ERROR_NOT_ENOUGH_MEMORY},
      {"row too wide", Header(INT32_MAX, 2, 32), {}, ERROR_NOT_ENOUGH_MEMORY},
      {"tallest", Header(1, INT32_MIN + 1, 8), {}, ERROR_NOT_ENOUGH_MEMORY},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Clearing the last error first makes sure the checked code comes from this call and not from
    // an earlier one.
    SetLastError(0);
    EXPECT_EQ(CreateDIBSection(c.header, {}, c.masks), nullptr);
    EXPECT_EQ(GetLastError(), c.error);
  }
  // Just under the limit is granted (calloc leaves the pages untouched).
  auto largest = CreateDIBSection(Header(16384, 32767, 32), {});
  ASSERT_TRUE(largest);
  // This is one row fewer than the refused 2^31-byte case: 2^31 minus 65536 bytes, so the limit
  // sits between the two.
  EXPECT_EQ(largest->ByteSize(), size_t{16384} * 4 * 32767);
}

// Three table entries are passed for a 1-bit image, but only two are kept. The stride is 4 because
// 3 bits round up to one word.
TEST(PlatformBitmap, DibSectionsKeepTheirFormat) {
  const RGBQUAD table[3] = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  auto indexed = CreateDIBSection(Header(3, 2, 1), table);
  ASSERT_TRUE(indexed);
  EXPECT_TRUE(indexed->isDIB);
  EXPECT_EQ(ColorTableOf(*indexed).size(), 2u);  // no more entries than the depth can index
  EXPECT_EQ(indexed->stride, 4u);

  const uint32_t masks565[3] = {0xF800, 0x07E0, 0x001F};
  auto rgb565 = CreateDIBSection(Header(3, 2, 16, BI_BITFIELDS), {}, masks565);
  ASSERT_TRUE(rgb565);
  EXPECT_EQ(rgb565->masks, (std::array<uint32_t, 3>{0xF800, 0x07E0, 0x001F}));
  // A 16-bit BI_RGB section gets the 555 masks by default and no color table.
  auto rgb555 = CreateDIBSection(Header(3, 2, 16), {});
  ASSERT_TRUE(rgb555);
  EXPECT_EQ(rgb555->masks, (std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}));
  EXPECT_TRUE(ColorTableOf(*rgb555).empty());

  // Row(0) is the top row in either storage order.
  auto bottomUp = CreateDIBSection(Header(1, 3, 8), table);
  auto topDown = CreateDIBSection(Header(1, -3, 8), table);
  ASSERT_TRUE(bottomUp && topDown);
  EXPECT_FALSE(bottomUp->topDown);
  EXPECT_TRUE(topDown->topDown);
  // In a bottom-up bitmap three rows tall, the top row is stored last, two strides past the start
  // of the bits.
  EXPECT_EQ(bottomUp->Row(0), bottomUp->bits.get() + 2 * bottomUp->stride);
  EXPECT_EQ(topDown->Row(0), topDown->bits.get());
  bottomUp->Row(0)[0] = 2;
  // Index 2 selects table entry {7, 8, 9}. RGBQUAD stores blue, green, red in that order, so the
  // color read back is RGB(9, 8, 7).
  EXPECT_EQ(PixelColor(*bottomUp, 0, 0), RGB(9, 8, 7));
  // Row 3 lies outside a bitmap three rows tall, so the read gives CLR_INVALID instead of touching
  // memory.
  EXPECT_EQ(PixelColor(*bottomUp, 0, 3), CLR_INVALID);
}

TEST(PlatformBitmap, DeviceDependentBitmapsFollowTheScreen) {
  const ScreenInfo saved = Screen();
  struct Case {
    int32_t screenDepth;
    uint16_t depth;
    size_t tableSize;
  };
  // Depths of 16 bits and above are kept without a table. Screens below 8 bits get 8-bit bitmaps
  // with a 256-entry table.
  const Case cases[] = {{32, 32, 0}, {24, 24, 0}, {16, 16, 0},
                        {8, 8, 256}, {4, 8, 256}, {1, 8, 256}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screenDepth);
    SetScreen({.bitsPerPixel = c.screenDepth});
    auto bitmap = CreateScreenCompatibleBitmap(5, 3);
    ASSERT_TRUE(bitmap);
    EXPECT_FALSE(bitmap->isDIB);
    EXPECT_EQ(bitmap->bitsPerPixel, c.depth);
    EXPECT_EQ(bitmap->colorTable.size(), c.tableSize);
    // (4, 2) is the bottom-right pixel of the 5 × 3 bitmap, and a new bitmap reads black there.
    EXPECT_EQ(PixelColor(*bitmap, 4, 2), RGB(0, 0, 0));
  }
  SetScreen(saved);

  auto mono = CreateBitmap(9, 2, 1);
  ASSERT_TRUE(mono);
  EXPECT_FALSE(mono->isDIB);
  // 0x80 sets the high bit of the second byte in row 1. Pixels are packed most significant bit
  // first, so this is pixel 8. Pixel 7 is the lowest bit of byte 0 and stays 0.
  mono->Row(1)[1] = 0x80;
  EXPECT_EQ(PixelColor(*mono, 8, 1), RGB(255, 255, 255));
  EXPECT_EQ(PixelColor(*mono, 7, 1), RGB(0, 0, 0));
  SetLastError(0);
  EXPECT_EQ(CreateBitmap(0, 2, 1), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // A depth of 7 is not accepted.
  EXPECT_EQ(CreateBitmap(2, 2, 7), nullptr);
}

TEST(PlatformBitmap, CopiesAreDeep) {
  const RGBQUAD table[2] = {{0, 0, 0, 0}, {255, 0, 0, 0}};
  auto original = CreateDIBSection(Header(5, -2, 4), table);
  ASSERT_TRUE(original);
  // With 4 bits per pixel, byte 2 holds pixels 4 and 5, high nibble first. 0x10 therefore gives
  // pixel 4 index 1. Entry 1 has blue 255, so the pixel reads RGB(0, 0, 255).
  original->Row(1)[2] = 0x10;
  auto copy = CopyBitmap(*original);
  ASSERT_TRUE(copy);
  EXPECT_NE(copy->bits.get(), original->bits.get());
  EXPECT_EQ(PixelColor(*copy, 4, 1), RGB(0, 0, 255));
  // Clearing the original afterwards must not change the copy. This shows the bits were
  // duplicated, not shared.
  original->Row(1)[2] = 0;
  EXPECT_EQ(PixelColor(*copy, 4, 1), RGB(0, 0, 255));
  EXPECT_EQ(copy->colorTable, original->colorTable);
  EXPECT_EQ(copy->topDown, original->topDown);
}

// Large pixel blocks are recycled only for sections whose maker overwrites them: a section asked
// for zeroed is zero even right after a dirty block of its size was released.
TEST(PlatformBitmap, RecycledPixelsGoOnlyToSectionsThatOverwriteThem) {
  const BITMAPINFOHEADER header = Header(2048, 2048, 32);  // 16 MiB
  const auto dirty = [&](DibContents contents) {
    auto bitmap = CreateDIBSection(header, {}, {}, contents);
    EXPECT_NE(bitmap, nullptr);
    if (bitmap) std::fill(bitmap->Bits().begin(), bitmap->Bits().end(), uint8_t{0xAB});
    return bitmap;
  };
  // A zero-initialised section is dirtied with 0xAB and released, so a 16 MiB dirty block is
  // available for reuse.
  dirty(DibContents::kZeroed).reset();
  // With no contents argument the section is asked for zeroed, so it must not receive the dirty
  // block.
  auto zeroed = CreateDIBSection(header, {});
  ASSERT_NE(zeroed, nullptr);
  EXPECT_TRUE(
      std::all_of(zeroed->Bits().begin(), zeroed->Bits().end(), [](uint8_t b) { return b == 0; }));
  zeroed.reset();
  dirty(DibContents::kOverwritten).reset();
  // A kOverwritten section promises to write every byte itself, so it may receive the recycled
  // block without clearing it.
  auto overwritten = CreateDIBSection(header, {}, {}, DibContents::kOverwritten);
  ASSERT_NE(overwritten, nullptr);
  EXPECT_EQ(overwritten->ByteSize(), size_t{2048} * 2048 * 4);
  EXPECT_EQ(overwritten->Row(2047)[0], 0xAB);  // the released block came back
}

}  // namespace
}  // namespace tessel::platform
