// The picture builder: size limits and their errors, every pixel format, rows, palette and masks
// handed to bitmaps without a copy.

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <optional>
#include <vector>

#include "support/AddressSpaceLimit.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel::test {
namespace {

using platform::RGB;
using platform::RGBQUAD;

// Which exception a refused case must end in: an unusable size, layout or mask set is kInvalid,
// and a size past what a bitmap may hold is kOutOfMemory.
enum class Outcome { kInvalid, kOutOfMemory };

// Every case must throw from the constructor, and the catch that runs decides which outcome is
// credited: a case that throws the other class fails its EXPECT_EQ, and a builder that gets made
// is an added failure. The sizes work out as follows. 65536 x 32768 at 8 bits is exactly 2^31
// bytes. A 32-bit row INT32_MAX pixels wide needs about 8 GiB before any height. 0x40000000 pixels
// at 3 bytes is 3 x 2^30 bytes a row. 65536 x 65536 at 32 bits is 2^34 bytes.
TEST(PictureBuilderTest, SizesAndLayoutsItCannotMakeAreRefusedBeforeAllocating) {
  using Masks = std::array<uint32_t, 3>;
  // One row of the table. An empty `masks` leaves channelMasks unset, while Masks{} gives three
  // zero masks, which is the empty-mask case. The overlapping case shares bit 0x0800 between its
  // first two masks.
  const struct {
    TPixelFormat format;
    int32_t width;
    int32_t height;
    std::optional<Masks> masks;
    Outcome outcome;
  } cases[] = {
      {TPixelFormat::pf8bit, 0, 5, {}, Outcome::kInvalid},
      {TPixelFormat::pf24bit, 5, 0, {}, Outcome::kInvalid},
      {TPixelFormat::pf32bit, -1, 5, {}, Outcome::kInvalid},
      {TPixelFormat::pf1bit, 5, INT32_MIN, {}, Outcome::kInvalid},
      {TPixelFormat::pfDevice, INT32_MIN, INT32_MIN, {}, Outcome::kInvalid},
      // Overlapping and empty channel masks.
      {TPixelFormat::pf16bit, 4, 4, Masks{0xF800, 0x0FE0, 0x001F}, Outcome::kInvalid},
      {TPixelFormat::pf32bit, 4, 4, Masks{}, Outcome::kInvalid},
      // 2^31 bytes, one more than a bitmap may hold; rows whose stride alone passes it.
      {TPixelFormat::pf8bit, 65536, 32768, {}, Outcome::kOutOfMemory},
      {TPixelFormat::pf32bit, INT32_MAX, 1, {}, Outcome::kOutOfMemory},
      {TPixelFormat::pf1bit, INT32_MAX, INT32_MAX, {}, Outcome::kOutOfMemory},
      {TPixelFormat::pf24bit, 0x40000000, 3, {}, Outcome::kOutOfMemory},
      {TPixelFormat::pfDevice, 65536, 65536, {}, Outcome::kOutOfMemory},
  };
  for (const auto& c : cases) {
    // Joins the format's integer value and the size, so every failure message names its case.
    const std::string what = std::to_string(static_cast<int>(c.format)) + " " +
                             std::to_string(c.width) + "x" + std::to_string(c.height);
    TPictureOptions options;
    options.channelMasks = c.masks;
    // Only EOutOfMemory and EInvalidGraphic are caught; any other exception leaves the loop and
    // gtest reports it as a failure of the whole test.
    try {
      TPictureBuilder picture(c.format, c.width, c.height, options);
      ADD_FAILURE() << what << ": made";
    } catch (const EOutOfMemory& e) {
      EXPECT_EQ(c.outcome, Outcome::kOutOfMemory) << what;
      // The exact class name is required, not only a class that the catch accepts.
      EXPECT_STREQ(e.ClassName(), "EOutOfMemory") << what;
      // Both messages are compared with the string table text from LoadResString, so the wording
      // lives there and not in a literal.
      EXPECT_EQ(e.Message(), LoadResString(StringId::OutOfMemory)) << what;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(c.outcome, Outcome::kInvalid) << what;
      EXPECT_EQ(e.Message(), LoadResString(StringId::InvalidBitmap)) << what;
    }
  }
}

// MaskRow throws while no mask exists, even for a row inside the picture. After AddMask both
// accessors still refuse -1, the height itself (2) and INT32_MIN.
TEST(PictureBuilderTest, RowsOutsideThePictureAreRefused) {
  TPictureBuilder picture(TPixelFormat::pf8bit, 3, 2);
  EXPECT_THROW(picture.MaskRow(0), EInvalidGraphicOperation) << "no mask yet";
  picture.AddMask(TMaskKind::mkMonochrome);
  for (int32_t y : {-1, 2, INT32_MIN}) {
    EXPECT_THROW(picture.Row(y), EInvalidGraphicOperation) << y;
    EXPECT_THROW(picture.MaskRow(y), EInvalidGraphicOperation) << y;
  }
}

// The table gives the bits a bitmap stores for each format: pf15bit is kept in 16 bits and
// pfDevice in 32. PixelBytes is the packed width rounded up to bytes, (7 x bits + 7) / 8, which is
// 1 at 1 bit, 4 at 4 bits and 21 at 24 bits. Stride pads that to a multiple of 4, for example 24
// in the 24-bit case.
TEST(PictureBuilderTest, EveryFormatReachesTheBitmapAsItself) {
  const struct {
    TPixelFormat format;
    uint16_t bits;
  } formats[] = {{TPixelFormat::pf1bit, 1},   {TPixelFormat::pf4bit, 4},
                 {TPixelFormat::pf8bit, 8},   {TPixelFormat::pf15bit, 16},
                 {TPixelFormat::pf16bit, 16}, {TPixelFormat::pf24bit, 24},
                 {TPixelFormat::pf32bit, 32}, {TPixelFormat::pfDevice, 32}};
  for (const auto& f : formats) {
    TPictureBuilder picture(f.format, 7, 3);
    EXPECT_EQ(picture.BitsPerPixel(), f.bits);
    EXPECT_EQ(picture.Stride() % 4, 0u);
    EXPECT_EQ(picture.PixelBytes(), (7u * f.bits + 7) / 8);
    // Zeroed unless asked otherwise.
    for (int32_t y = 0; y < 3; ++y)
      for (uint8_t byte : picture.Row(y)) ASSERT_EQ(byte, 0) << static_cast<int>(f.format);
    TBitmap bitmap;
    // After AssignTo the bitmap reports the builder's own format and size.
    picture.AssignTo(bitmap);
    EXPECT_EQ(bitmap.PixelFormat(), f.format);
    EXPECT_EQ(bitmap.WidthOf(), 7);
    EXPECT_EQ(bitmap.HeightOf(), 3);
  }
}

// The bitmap's pixels are the builder's rows themselves, written before or after the handover.
TEST(PictureBuilderTest, RowsAndPaletteGoToTheBitmapWithoutACopy) {
  // RGBQUAD stores blue, green, red and then a reserved byte: {30, 20, 10, 0} is RGB(10, 20, 30),
  // and {0, 0, 255, 0} is red.
  const std::vector<RGBQUAD> colors{{30, 20, 10, 0}, {0, 0, 255, 0}, {0, 255, 0, 0}};
  for (const bool topDown : {false, true}) {
    TPictureOptions options;
    options.topDown = topDown;
    // With pcOverwritten nothing relies on the builder zeroing the rows, since the loop below
    // fills every one.
    options.contents = TPixelContents::pcOverwritten;
    TPictureBuilder picture(TPixelFormat::pf8bit, 5, 3, options);
    picture.SetPalette(colors);
    std::vector<uint8_t*> rows;
    for (int32_t y = 0; y < 3; ++y) {
      const std::span<uint8_t> row = picture.Row(y);
      // Five 8-bit pixels padded to a multiple of 4 give 8 bytes a row.
      ASSERT_EQ(row.size(), 8u);
      // Row y holds palette index y throughout: row 0 the first colour, row 1 red, row 2 green.
      std::ranges::fill(row, static_cast<uint8_t>(y));
      rows.push_back(row.data());
    }
    // Storage order: the top row first only when top-down.
    EXPECT_EQ(picture.Pixels().data(), topDown ? rows[0] : rows[2]);

    TBitmap bitmap;
    picture.AssignTo(bitmap);
    // This write comes after AssignTo, and it shows in the bitmap only because the surface uses
    // the same storage; it turns pixel 4 of row 1 green.
    picture.Row(1)[4] = 2;
    platform::Bitmap& surface = *bitmap.HandleOf();
    // Each surface row pointer is the builder's row pointer, whichever storage order was asked
    // for.
    for (int32_t y = 0; y < 3; ++y) EXPECT_EQ(surface.Row(y), rows[y]) << y;
    EXPECT_EQ(platform::PixelColor(surface, 3, 1), RGB(255, 0, 0));
    EXPECT_EQ(platform::PixelColor(surface, 4, 1), RGB(0, 255, 0));
    EXPECT_EQ(platform::PixelColor(surface, 0, 2), RGB(0, 255, 0));
    EXPECT_EQ(platform::PixelColor(surface, 0, 0), RGB(10, 20, 30));
    ASSERT_NE(bitmap.PaletteOf(), nullptr);
    // The bitmap palette holds the same colours in red, green, blue order.
    EXPECT_EQ(bitmap.PaletteOf()->entries, (std::vector<platform::PALETTEENTRY>{
                                               {10, 20, 30, 0}, {255, 0, 0, 0}, {0, 255, 0, 0}}));
  }
}

// A palette longer than the depth's table stays whole as the bitmap's palette; no colours leave
// an indexed picture black; a deeper picture keeps a suggested palette.
TEST(PictureBuilderTest, PaletteAndColourTableFollowTheDepth) {
  // Twenty distinct entries, more than any indexed depth used here can hold.
  std::vector<RGBQUAD> many(20);
  for (size_t i = 0; i < many.size(); ++i) many[i] = {static_cast<uint8_t>(i), 0, 0, 0};
  TPictureBuilder oneBit(TPixelFormat::pf1bit, 9, 1);
  oneBit.SetPalette(many);
  TBitmap bitmap;
  oneBit.AssignTo(bitmap);
  // The 1-bit colour table keeps 2 entries while the bitmap palette keeps all 20.
  EXPECT_EQ(platform::ColorTableOf(*bitmap.HandleOf()).size(), 2u);
  EXPECT_EQ(bitmap.PaletteOf()->entries.size(), 20u);

  TPictureBuilder uncoloured(TPixelFormat::pf4bit, 2, 1);
  // At 4 bits, 0x7F holds pixel 0 = 7 and pixel 1 = 15; with an empty colour table, pixel 1 reads
  // black.
  uncoloured.Row(0)[0] = 0x7F;
  uncoloured.SetPalette({});
  uncoloured.AssignTo(bitmap);
  EXPECT_TRUE(platform::ColorTableOf(*bitmap.HandleOf()).empty());
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 1, 0), RGB(0, 0, 0));

  TPictureBuilder deep(TPixelFormat::pf24bit, 2, 1);
  deep.SetPalette(many);
  deep.AssignTo(bitmap);
  EXPECT_EQ(bitmap.PaletteOf()->entries.size(), 20u);

  // Without SetPalette an indexed picture has the format's standard colours.
  TPictureBuilder standard(TPixelFormat::pf1bit, 2, 1);
  // At 1 bit, 0x40 sets pixel 1 and leaves pixel 0 clear, so they read white and black.
  standard.Row(0)[0] = 0x40;
  standard.AssignTo(bitmap);
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 0, 0), RGB(0, 0, 0));
  EXPECT_EQ(platform::PixelColor(*bitmap.HandleOf(), 1, 0), RGB(255, 255, 255));
}

TEST(PictureBuilderTest, MasksGoToTheirTakersWithoutACopy) {
  TPictureBuilder picture(TPixelFormat::pf24bit, 10, 2);
  // An alpha mask has one byte per pixel, so MaskRow(1)[9] is pixel 9 of row 1.
  picture.AddMask(TMaskKind::mkAlpha);
  ASSERT_TRUE(picture.HasMask());
  picture.MaskRow(1)[9] = 200;
  uint8_t* const alphaRow = picture.MaskRow(1).data();
  TBitmap alpha;
  // AssignMaskTo makes an 8-bit bitmap over the same mask rows, with a 256-entry grey palette, so
  // the value 200 reads as RGB(200, 200, 200).
  picture.AssignMaskTo(alpha);
  EXPECT_EQ(alpha.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_EQ(alpha.HandleOf()->Row(1), alphaRow);
  EXPECT_EQ(platform::PixelColor(*alpha.HandleOf(), 9, 1), RGB(200, 200, 200));
  EXPECT_EQ(alpha.PaletteOf()->entries.size(), 256u);

  TPictureBuilder icon(TPixelFormat::pf32bit, 10, 2);
  // A monochrome mask packs 8 pixels into a byte. Byte 1 covers pixels 8 to 15, and pixel 8 stays
  // 0.
  icon.AddMask(TMaskKind::mkMonochrome);
  icon.MaskRow(0)[1] = 0x40;  // pixel 9
  uint8_t* const maskRow = icon.MaskRow(0).data();
  // TakeMask hands over the mask bitmap with the builder's own row storage. TakeSurface still has
  // a surface to give afterwards.
  const std::unique_ptr<platform::Bitmap> mask = icon.TakeMask();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->bitsPerPixel, 1);
  EXPECT_EQ(mask->Row(0), maskRow);
  EXPECT_EQ(platform::PixelColor(*mask, 9, 0), RGB(255, 255, 255));
  EXPECT_EQ(platform::PixelColor(*mask, 8, 0), RGB(0, 0, 0));
  EXPECT_NE(icon.TakeSurface(), nullptr);
}

TEST(PictureBuilderTest, ConvertedCopyHoldsTheSourcesColours) {
  TPictureBuilder source(TPixelFormat::pf8bit, 3, 2);
  source.SetPalette(std::vector<RGBQUAD>{{0, 0, 0, 0}, {50, 100, 150, 0}});
  source.Row(1)[2] = 1;
  TBitmap bitmap;
  source.AssignTo(bitmap);
  // The copy is made from the bitmap at 32 bits, with each palette index replaced by its colour.
  // Pixel 2 of row 1 starts at byte 8 and holds the entry's stored bytes 50, 100, 150.
  TPictureBuilder copy(bitmap, TPixelFormat::pf32bit);
  EXPECT_EQ(copy.BitsPerPixel(), 32);
  const std::span<uint8_t> row = copy.Row(1);
  EXPECT_EQ((std::vector<uint8_t>(row.begin() + 8, row.begin() + 11)),
            (std::vector<uint8_t>{50, 100, 150}));

  TBitmap empty;
  // A default TBitmap holds no picture to copy.
  EXPECT_THROW(TPictureBuilder(empty, TPixelFormat::pf32bit), EInvalidGraphic);
}

#if TESSEL_ADDRESS_LIMIT_TESTS
// Exits with 3 when a picture larger than the address space allows ends in EOutOfMemory.
[[noreturn]] void BuildWithLittleMemory(TPixelFormat format, TMaskKind mask) {
  // This runs in the death test's child process, so the limit never reaches the process running
  // the other tests.
  LimitAddressSpace();
  try {
    // Other exits tell the cases apart: 4 when the exception names another class, 5 for any other
    // exception, 6 when nothing throws.
    TPictureBuilder picture(format, 30000, 20000);
    picture.AddMask(mask);
  } catch (const EOutOfMemory& e) {
    std::exit(std::string(e.ClassName()) == "EOutOfMemory" ? 3 : 4);
  } catch (...) {
    std::exit(5);
  }
  std::exit(6);
}

// EXPECT_EXIT runs each call in a child and requires exit status 3. The empty pattern accepts any
// stderr.
TEST(PictureBuilderDeathTest, MemoryTheSystemWillNotGiveIsAnOutOfMemoryError) {
  // The picture itself (1.8 GB), and a mask beside a picture that fits (0.6 + 0.6 GB).
  EXPECT_EXIT(BuildWithLittleMemory(TPixelFormat::pf24bit, TMaskKind::mkAlpha),
              ::testing::ExitedWithCode(3), "");
  // Here the 8-bit picture itself fits, and AddMask is the allocation expected to fail.
  EXPECT_EXIT(BuildWithLittleMemory(TPixelFormat::pf8bit, TMaskKind::mkAlpha),
              ::testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
}  // namespace tessel::test
