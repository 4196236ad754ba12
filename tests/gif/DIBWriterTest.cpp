// The frame image writer: refused formats and sizes, rows addressed from the top, the colour
// table taken from a palette and padded with black, and delivery into a bitmap.

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "gif/DIBWriter.h"
#include "gif/GIFException.h"
#include "tessel/runtime/StringTable.h"

namespace tessel::test {
namespace {

using platform::PALETTEENTRY;

// Runs the action and returns the message of the first E it throws, or a marker text if it throws
// nothing. Exceptions of any other type pass on to the test.
template <typename E>
std::string MessageOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const E& e) {
    return e.Message();
  }
  return "(nothing raised)";
}

TEST(DIBWriterTest, RefusesOtherFormatsAndEmptySizes) {
  TBitmap bitmap;
  for (TPixelFormat format :
       {TPixelFormat::pfDevice, TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf15bit,
        TPixelFormat::pf16bit, TPixelFormat::pf32bit}) {
    // Each listed format is refused when the writer is constructed, before any memory is taken.
    EXPECT_EQ(MessageOf<GIFException>([&] { TDIBWriter(bitmap, nullptr, 2, 2, format); }),
              "Unsupported PixelFormat");
  }
  // The arguments are height, then width, so each pair makes at least one side zero.
  for (const std::pair<int32_t, int32_t>& size :
       {std::pair{0, 4}, std::pair{4, 0}, std::pair{0, 0}}) {
    EXPECT_EQ(MessageOf<GIFException>([&] {
                TDIBWriter(bitmap, nullptr, size.first, size.second, TPixelFormat::pf8bit);
              }),
              "Invalid image dimensions");
  }
  // Failed constructions leave the target bitmap untouched.
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(DIBWriterTest, RowsOutsideTheImageOrAfterDeliveryAreRefused) {
  TBitmap bitmap;
  // Three rows of five bytes each; rows are numbered from 0 at the top.
  TDIBWriter writer(bitmap, nullptr, 3, 5, TPixelFormat::pf8bit);
  // One row below the first and one past the last both get the graphics out-of-range message.
  for (int32_t row : {-1, 3}) {
    EXPECT_EQ(MessageOf<EInvalidGraphicOperation>([&] { writer.ScanLineOf(row); }),
              LoadResString(StringId::ScanLineOutOfRange));
  }
  for (int32_t row = 0; row < 3; ++row) std::memset(writer.ScanLineOf(row).data(), 1, 5);
  writer.FlushToBitmap();
  // After delivery the writer holds no image memory, so any row request fails.
  EXPECT_EQ(MessageOf<GIFException>([&] { writer.ScanLineOf(0); }), "Image has no DIB");
  EXPECT_FALSE(bitmap.IsEmpty());
}

TEST(DIBWriterTest, EightBitImageTakesThePaletteThenBlack) {
  // Three palette entries; every other entry of the 256-entry table must come out black.
  const std::vector<PALETTEENTRY> entries{{10, 20, 30, 4}, {200, 100, 50, 4}, {1, 2, 3, 0}};
  const std::unique_ptr<platform::Palette> palette = platform::CreatePalette(entries);
  TBitmap bitmap;
  TDIBWriter writer(bitmap, palette.get(), 2, 3, TPixelFormat::pf8bit);
  // Indices 7 and 255 lie past the three palette colours.
  const std::vector<std::vector<uint8_t>> rows{{0, 1, 2}, {2, 7, 255}};
  for (int32_t y = 0; y < 2; ++y) {
    const std::span<uint8_t> line = writer.ScanLineOf(y);
    ASSERT_EQ(line.size(), 3u);
    std::memcpy(line.data(), rows[y].data(), 3);
  }
  writer.FlushToBitmap();

  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  ASSERT_EQ(bitmap.WidthOf(), 3);
  ASSERT_EQ(bitmap.HeightOf(), 2);
  const std::span<const platform::RGBQUAD> table = platform::ColorTableOf(*bitmap.HandleOf());
  ASSERT_EQ(table.size(), 256u);
  for (size_t i = 0; i < 256; ++i) {
    // Palette entries are red, green, blue plus a flags byte, while the table is blue, green, red
    // plus a zero reserved byte; the flags are not carried over.
    const platform::RGBQUAD expected =
        i < entries.size()
            ? platform::RGBQUAD{entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0}
            : platform::RGBQUAD{};
    EXPECT_EQ(table[i], expected) << i;
  }
  for (int32_t y = 0; y < 2; ++y) {
    EXPECT_EQ(std::vector<uint8_t>(bitmap.ScanLine(y), bitmap.ScanLine(y) + 3), rows[y]);
  }
  // Pixel (1,0) holds index 1, the second palette entry.
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 1, 0), platform::RGB(200, 100, 50));
  // Pixel (1,1) holds index 7, one of the black padding entries.
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 1, 1), platform::RGB(0, 0, 0));
}

TEST(DIBWriterTest, TwentyFourBitRowsAreBlueGreenRed) {
  TBitmap bitmap;
  TDIBWriter writer(bitmap, nullptr, 2, 2, TPixelFormat::pf24bit);
  // Three bytes per pixel, stored blue, green, red: bytes 4, 5, 6 at x=1 read back as RGB(6,5,4).
  const uint8_t top[] = {1, 2, 3, 4, 5, 6};
  const uint8_t bottom[] = {7, 8, 9, 10, 11, 12};
  std::memcpy(writer.ScanLineOf(0).data(), top, 6);
  std::memcpy(writer.ScanLineOf(1).data(), bottom, 6);
  writer.FlushToBitmap();
  ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 1, 0), platform::RGB(6, 5, 4));
  // Pixel (0,1) is the first three bytes of the second row, 7, 8, 9, so y=1 is the row written
  // second.
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 0, 1), platform::RGB(9, 8, 7));
}

TEST(DIBWriterTest, NothingIsDeliveredWithoutRowsAndHugeImagesRunOutOfMemory) {
  TBitmap bitmap;
  TDIBWriter idle(bitmap, nullptr, 4, 4, TPixelFormat::pf8bit);
  // Flushing a writer that never handed out a row leaves the bitmap empty.
  idle.FlushToBitmap();
  EXPECT_TRUE(bitmap.IsEmpty());

  // 65535 by 65535 pixels at 3 bytes each is about 12.9 billion bytes. Construction succeeds, and
  // the allocation fails on the first row request.
  TDIBWriter huge(bitmap, nullptr, 65535, 65535, TPixelFormat::pf24bit);
  EXPECT_EQ(MessageOf<EOutOfMemory>([&] { huge.ScanLineOf(0); }),
            "Failed to allocate memory for GIF DIB");
  // The failed allocation leaves the bitmap empty as well.
  EXPECT_TRUE(bitmap.IsEmpty());
}

}  // namespace
}  // namespace tessel::test
