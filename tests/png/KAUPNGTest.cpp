// The PNG graphic: defaults, what a load leaves, copying into bitmaps and between graphics, and
// the transparent flag kept in step with the main bitmap.

#include <gtest/gtest.h>

#include <ctime>
#include <vector>

#include "png/PngPixels.h"
#include "support/PngBuilder.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// Builds a 3x1 palette PNG (colour type 3, depth 8) whose one row uses indices 0, 1 and 2. The
// tRNS entry of 0 for index 1 makes that entry fully transparent, so palette colour 1,
// RGB(40,50,60), is the transparent colour the copy test expects.
std::vector<uint8_t> PaletteWithTransparentEntry() {
  PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  return SimplePng(Ihdr(3, 1, 8, 3), {{0, 1, 2}}, {palette, {"tRNS", {255, 0, 255}}});
}

TEST(KAUPNG, NewGraphicIsEmptyWithItsDefaults) {
  // The clock is read before the graphic is made, and the default TimeStamp is compared with this
  // reading in UTC, but only by year and month.
  const std::time_t before = std::time(nullptr);
  TKAUPNG png;
  std::tm utc{};
  gmtime_r(&before, &utc);
  EXPECT_TRUE(png.IsEmpty());
  EXPECT_EQ(png.WidthOf(), 0);
  EXPECT_EQ(png.HeightOf(), 0);
  EXPECT_DOUBLE_EQ(png.Gamma, 0.45455);
  EXPECT_EQ(png.TimeStamp.Year, utc.tm_year + 1900);
  EXPECT_EQ(png.TimeStamp.Month, utc.tm_mon + 1);
  EXPECT_EQ(png.BackgroundColor, -1);
  EXPECT_EQ(png.TransparentColor, -1);
  EXPECT_EQ(png.IdatSize, 32768);
  EXPECT_EQ(png.CompressionLevel, -1);
  EXPECT_EQ(png.FilterMode, 1);
  EXPECT_TRUE(png.CheckMacBinary);
  EXPECT_FALSE(png.IsTransparent());
  // The class record must create an object that reports the same class name.
  EXPECT_EQ(TKAUPNG::StaticClass().create()->ClassName(), std::string("TKAUPNG"));
}

TEST(KAUPNG, TransparencyAndAlphaFollowTheFile) {
  TKAUPNG png;
  int changes = 0;
  // Counts OnChange notifications, and a load must fire at least one.
  png.OnChange = [&](TPersistent*) { ++changes; };
  LoadPng(png, PaletteWithTransparentEntry());
  EXPECT_TRUE(png.IsTransparent());
  EXPECT_TRUE(png.MainBitmap().IsTransparent());
  EXPECT_FALSE(png.HasAlpha);
  // Loading a palette file with a tRNS chunk marks the graphic's palette as modified.
  EXPECT_TRUE(png.PaletteModified());
  EXPECT_GE(changes, 1);

  // Loading a second file, a 1x1 RGBA file (colour type 6), into the same object replaces the
  // state left by the palette file. The transparent flag drops, HasAlpha rises, and the main
  // bitmap becomes 24-bit, so alpha is not held in it.
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 6), {{1, 2, 3, 4}}));
  EXPECT_FALSE(png.IsTransparent());
  EXPECT_TRUE(png.HasAlpha);
  EXPECT_EQ(png.BitCount, 24);

  // Changing the graphic's flag changes the bitmap's.
  png.ChangeTransparent(true);
  EXPECT_TRUE(png.MainBitmap().IsTransparent());
}

TEST(KAUPNG, CopyToBitmapDeliversTheMainBitmap) {
  TKAUPNG png;
  LoadPng(png, PaletteWithTransparentEntry());
  // The bitmap starts 24-bit and 5x5, so its format, width and transparency after CopyFrom can
  // only come from the graphic: it ends 8-bit, 3 wide and sharing the main bitmap's image.
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(5, 5);
  bitmap.CopyFrom(&png);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_TRUE(bitmap.SharesImageWith(png.MainBitmap()));
  EXPECT_TRUE(bitmap.IsTransparent());
  EXPECT_EQ(bitmap.TransparentColor(), platform::RGB(40, 50, 60));
  EXPECT_EQ(bitmap.WidthOf(), 3);
}

TEST(KAUPNG, CopyFromAnotherGraphic) {
  TKAUPNG source;
  // The tEXt data is the keyword "Comment", a zero separator and the text "z". The reader adds
  // CRLF, which gives "z\r\n" below.
  LoadPng(source, SimplePng(Ihdr(2, 1, 8, 6), {{1, 2, 3, 4, 5, 6, 7, 8}},
                            {{"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'z'}}}));
  TKAUPNG copy;
  copy.CopyFrom(&source);
  EXPECT_EQ(PixelsOf(copy).pixels, PixelsOf(source).pixels);
  EXPECT_EQ(copy.Comment, "z\r\n");
  EXPECT_TRUE(copy.HasAlpha);

  // From a plain bitmap: its picture, and no mask of the old one.
  TBitmap bitmap;
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(4, 3);
  // Copying from a plain bitmap clears HasAlpha and empties the alpha bitmap that the previous
  // copy from a graphic had filled.
  copy.CopyFrom(&bitmap);
  EXPECT_EQ(copy.WidthOf(), 4);
  EXPECT_FALSE(copy.HasAlpha);
  EXPECT_TRUE(copy.AlphaBitmap().IsEmpty());
  // A null source throws EConvertError.
  EXPECT_THROW(copy.CopyFrom(nullptr), EConvertError);
}

TEST(KAUPNG, ResizingAnEmptyGraphicOnlyNotifies) {
  TKAUPNG png;
  int changes = 0;
  png.OnChange = [&](TPersistent*) { ++changes; };
  // On an empty graphic, ResizeWidth fires OnChange once and leaves the graphic empty.
  png.ResizeWidth(10);
  EXPECT_EQ(changes, 1);
  EXPECT_TRUE(png.IsEmpty());
  // A 1x1 grey-with-alpha file (colour type 4). After ResizeWidth both the main bitmap and the
  // alpha bitmap are 3 wide, so the mask keeps the picture's size.
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 4), {{1, 2}}));
  png.ResizeWidth(3);
  EXPECT_EQ(png.WidthOf(), 3);
  EXPECT_EQ(png.AlphaBitmap().WidthOf(), 3);
}

TEST(KAUPNG, FailedLoadKeepsWhatWasDecoded) {
  TKAUPNG png;
  LoadPng(png, SimplePng(Ihdr(2, 1, 8, 0), {{1, 2}},
                         {{"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'q'}}}));
  // Dropping the last 20 bytes removes the 12-byte IEND chunk and the last 8 bytes of the chunk
  // before it, so the load throws. The tIME chunk has already been read by then.
  std::vector<uint8_t> broken = SimplePng(Ihdr(2, 1, 8, 6), {{1, 2, 3, 4, 5, 6, 7, 8}},
                                          {{"tIME", {0x07, 0xD1, 1, 1, 0, 0, 0}}});
  broken.resize(broken.size() - 20);
  EXPECT_THROW(LoadPng(png, broken), EKAUPNG);
  EXPECT_EQ(png.TimeStamp.Year, 2001);  // filled in place
  EXPECT_EQ(png.Comment, "q\r\n");      // kept from the last load
}

TEST(KAUPNG, StoredDataReadsThePngItself) {
  TKAUPNG png;
  int changes = 0;
  png.OnChange = [&](TPersistent*) { ++changes; };
  // Interlace is set beforehand to show that ReadStoredData leaves it as it was.
  png.Interlace = 1;
  TMemoryStream stream(SimplePng(Ihdr(1, 1, 8, 0), {{9}}));
  png.ReadStoredData(stream);
  EXPECT_EQ(png.WidthOf(), 1);
  EXPECT_EQ(png.Interlace, 1);  // not taken from stored data
  // Reading one stored picture fires OnChange exactly twice.
  EXPECT_EQ(changes, 2);
}

// The pixel block a freed picture leaves for the next one goes back when the host asks, and
// pictures decode as before afterwards.
TEST(KAUPNG, KeptPixelMemoryIsGivenBackOnRequest) {
  // 512 rows of 1024 RGB pixels, 1572864 bytes in all. The pattern varies with both x and y, so a
  // wrong decode shows in the comparison.
  std::vector<std::vector<uint8_t>> rows;
  for (int y = 0; y < 512; ++y) {
    rows.emplace_back(1024 * 3);
    for (size_t i = 0; i < rows.back().size(); ++i)
      rows.back()[i] = static_cast<uint8_t>(i * 7 + static_cast<size_t>(y));
  }
  const std::vector<uint8_t> file = SimplePng(Ihdr(1024, 512, 8, 2), rows);
  // Empties any kept block first, so the count below can only come from this picture.
  platform::ReleaseKeptPixels();
  Picture first;
  {
    // Destroying the graphic at the end of the block frees its picture and leaves its pixel block
    // kept.
    TKAUPNG png;
    LoadPng(png, file);
    first = PixelsOf(png);
  }
  // The first release gives back exactly the freed picture's bytes, 1024 x 3 x 512. The second
  // finds nothing left.
  EXPECT_EQ(platform::ReleaseKeptPixels(), size_t{1024} * 3 * 512);
  EXPECT_EQ(platform::ReleaseKeptPixels(), 0u);
  TKAUPNG png;
  LoadPng(png, file);
  // Decoding after the release must give the same pixels as before it.
  EXPECT_EQ(PixelsOf(png).pixels, first.pixels);
}

}  // namespace
}  // namespace tessel::test
