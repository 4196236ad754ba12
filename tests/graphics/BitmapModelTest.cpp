/*
 * Exercises TBitmap through its public interface: emptiness until both sides are sized,
 * copy-on-write sharing between copies, transparency held per bitmap with automatic and fixed
 * modes, transparent StretchDraw, the 1-bit mask, the errors from copying and scan lines, and
 * round trips through TMemoryStream. Most tests build their picture with Paint, so an expected
 * colour can be worked out from its formula. One test changes the global screen depth with
 * platform::SetScreen and restores it at its end, so later tests still see the screen they started
 * with.
 */
#include <gtest/gtest.h>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {
namespace {

using platform::RGB;

// A 24-bit bitmap of the given size with a gradient, its bottom-left pixel `corner`.
void Paint(TBitmap& bitmap, int32_t width, int32_t height, platform::COLORREF corner) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  // Pixel (x, y) gets red x*40, green y*40 and blue 100, so (1, 1) is RGB(40, 40, 100). The
  // uint8_t cast wraps from x or y of 7 on (7*40 = 280 becomes 24), but no test paints that large.
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x)
      bitmap.Canvas().SetPixel(
          x, y, RGB(static_cast<uint8_t>(x * 40), static_cast<uint8_t>(y * 40), 100));
  // The bottom-left pixel is written last, after the gradient, because automatic transparency
  // takes its colour from that pixel.
  bitmap.Canvas().SetPixel(0, height - 1, corner);
}

TEST(BitmapModelTest, EmptyUntilBothSidesAreSet) {
  TBitmap bitmap;
  EXPECT_TRUE(bitmap.IsEmpty());
  bitmap.SetPixelFormat(TPixelFormat::pf8bit);
  // Width alone leaves the bitmap empty, and the format chosen beforehand must survive the
  // resizing.
  bitmap.ResizeWidth(5);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  bitmap.ResizeHeight(3);
  ASSERT_FALSE(bitmap.IsEmpty());
  EXPECT_EQ(bitmap.WidthOf(), 5);
  EXPECT_EQ(bitmap.HeightOf(), 3);
  EXPECT_EQ(bitmap.PixelFormat(), TPixelFormat::pf8bit);
  // Sized before it had a canvas: white.
  EXPECT_EQ(bitmap.Canvas().Pixel(4, 2), RGB(255, 255, 255));
  // Growth after the canvas exists takes the brush colour.
  bitmap.Canvas().brush.color = RGB(0, 0, 0);
  // Widening from 5 to 8 columns: the new columns 5 to 7 take the black brush, while column 4
  // keeps the white it already had.
  bitmap.SetSize(8, 3);
  EXPECT_EQ(bitmap.Canvas().Pixel(7, 0), RGB(0, 0, 0));
  EXPECT_EQ(bitmap.Canvas().Pixel(4, 0), RGB(255, 255, 255));
}

TEST(BitmapModelTest, CopiesShareUntilOneChanges) {
  TBitmap source;
  Paint(source, 4, 4, RGB(1, 2, 3));
  TBitmap copy;
  // After CopyFrom the two bitmaps share one image; the first write through the copy's canvas
  // splits them.
  copy.CopyFrom(&source);
  EXPECT_TRUE(copy.SharesImageWith(source));
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf24bit);
  copy.Canvas().SetPixel(1, 1, RGB(9, 9, 9));
  EXPECT_FALSE(copy.SharesImageWith(source));
  EXPECT_EQ(copy.Canvas().Pixel(1, 1), RGB(9, 9, 9));
  // The source still holds Paint's value at (1, 1), so the write went only to the copy's private
  // image.
  EXPECT_EQ(source.Canvas().Pixel(1, 1), RGB(40, 40, 100));

  TBitmap other;
  other.CopyFrom(&source);
  // A write through the pointer from ScanLine also ends the sharing, so handing out a row has to
  // unshare the image first.
  other.ScanLine(0)[0] = 0x55;
  EXPECT_FALSE(other.SharesImageWith(source));
  EXPECT_NE(source.ScanLine(0)[0], 0x55);
}

TEST(BitmapModelTest, TransparentColourIsPerBitmap) {
  TBitmap source;
  Paint(source, 3, 3, RGB(7, 8, 9));
  source.SetTransparent(true);
  TBitmap copy;
  copy.CopyFrom(&source);
  EXPECT_TRUE(copy.IsTransparent());
  // An explicit colour switches only the copy to tmFixed. The source keeps tmAuto and its own
  // corner colour, so transparency settings are not shared along with the image.
  copy.SetTransparentColor(RGB(1, 1, 1));
  EXPECT_EQ(copy.TransparentColor(), RGB(1, 1, 1));
  EXPECT_EQ(copy.TransparentMode(), TTransparentMode::tmFixed);
  EXPECT_EQ(source.TransparentColor(), RGB(7, 8, 9));
  EXPECT_EQ(source.TransparentMode(), TTransparentMode::tmAuto);
}

TEST(BitmapModelTest, TransparentModes) {
  TBitmap bitmap;
  Paint(bitmap, 3, 3, RGB(7, 8, 9));
  // Automatic: the bottom-left pixel, followed as it changes.
  EXPECT_EQ(bitmap.TransparentColor(), RGB(7, 8, 9));
  // (0, 2) is the bottom-left pixel of a 3x3 bitmap, so automatic mode follows this write.
  bitmap.Canvas().SetPixel(0, 2, RGB(6, 6, 6));
  EXPECT_EQ(bitmap.TransparentColor(), RGB(6, 6, 6));
  // Fixed mode keeps the colour that was effective.
  bitmap.SetTransparentMode(TTransparentMode::tmFixed);
  bitmap.Canvas().SetPixel(0, 2, RGB(5, 5, 5));
  EXPECT_EQ(bitmap.TransparentColor(), RGB(6, 6, 6));
  // Returning to tmAuto reads the corner again and picks up the RGB(5, 5, 5) written while the
  // mode was fixed.
  bitmap.SetTransparentMode(TTransparentMode::tmAuto);
  EXPECT_EQ(bitmap.TransparentColor(), RGB(5, 5, 5));

  TBitmap mono;
  mono.SetPixelFormat(TPixelFormat::pf1bit);
  mono.SetSize(2, 2);
  // On a 1-bit bitmap the automatic colour is expected to be white, even though the bottom-left
  // pixel was set to black.
  mono.Canvas().SetPixel(0, 1, RGB(0, 0, 0));
  EXPECT_EQ(mono.TransparentColor(), RGB(255, 255, 255));
}

TEST(BitmapModelTest, TransparentDrawLeavesKeyedPixels) {
  TBitmap picture;
  Paint(picture, 2, 2, RGB(0, 255, 0));
  picture.SetTransparent(true);
  TBitmap canvas;
  canvas.SetPixelFormat(TPixelFormat::pf24bit);
  canvas.SetSize(4, 4);
  canvas.Canvas().brush.color = RGB(200, 0, 0);
  canvas.Canvas().FillRect({0, 0, 4, 4});
  // Stretching 2x2 onto 4x4 doubles each pixel, so the picture's transparent corner (0, 1) covers
  // canvas columns 0 to 1 and rows 2 to 3.
  canvas.Canvas().StretchDraw({0, 0, 4, 4}, &picture);
  // The bottom-left 2x2 block came from the transparent pixel: the canvas shows through.
  EXPECT_EQ(canvas.Canvas().Pixel(0, 3), RGB(200, 0, 0));
  EXPECT_EQ(canvas.Canvas().Pixel(1, 2), RGB(200, 0, 0));
  EXPECT_EQ(canvas.Canvas().Pixel(0, 0), picture.Canvas().Pixel(0, 0));
  EXPECT_EQ(canvas.Canvas().Pixel(3, 3), picture.Canvas().Pixel(1, 1));

  // Every pixel transparent: nothing visible.
  TBitmap blank;
  blank.SetPixelFormat(TPixelFormat::pf24bit);
  blank.SetSize(3, 3);
  // Sized before it has a canvas, every pixel is white, so the automatic colour matches every
  // pixel of the bitmap.
  blank.SetTransparent(true);
  std::vector<platform::COLORREF> before;
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) before.push_back(canvas.Canvas().Pixel(x, y));
  canvas.Canvas().StretchDraw({0, 0, 4, 4}, &blank);
  for (int32_t y = 0; y < 4; ++y)
    for (int32_t x = 0; x < 4; ++x) EXPECT_EQ(canvas.Canvas().Pixel(x, y), before[y * 4 + x]);
}

// Shrunk on a screen of 8 bits, a transparent bitmap is averaged (HALFTONE): each pixel shows the
// mean of the picture drawn over the canvas. On a true-colour screen it samples the nearest pixel.
TEST(BitmapModelTest, ShrunkTransparentDrawAveragesOnPaletteScreens) {
  const platform::COLORREF key = RGB(255, 0, 255);
  const platform::COLORREF grey = RGB(100, 100, 100);
  // Drawn into 2x1, each output pixel covers a 2x2 block. The left block is red, green, key and
  // blue; with the key replaced by the grey canvas, each channel averages to (200+0+100+0)/4 = 75.
  // The right block is (40, 40, 40) and three keys, giving (40+300)/4 = 85.
  const platform::COLORREF pixels[2][4] = {{RGB(200, 0, 0), RGB(0, 200, 0), RGB(40, 40, 40), key},
                                           {key, RGB(0, 0, 200), key, key}};
  TBitmap picture;
  picture.SetPixelFormat(TPixelFormat::pf24bit);
  picture.SetSize(4, 2);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 4; ++x) picture.Canvas().SetPixel(x, y, pixels[y][x]);
  picture.SetTransparent(true);

  // The screen is saved and set back once the loop ends. EXPECT failures do not abort the test, so
  // the restore always runs.
  const platform::ScreenInfo saved = platform::Screen();
  struct Case {
    int32_t screenBits;
    platform::COLORREF left, right;
  };
  // On 32 bits the expected colours are each block's lower-right pixel: blue for the left block,
  // and a key pixel for the right one, which shows the grey canvas.
  for (const Case c : {Case{8, RGB(75, 75, 75), RGB(85, 85, 85)}, Case{32, RGB(0, 0, 200), grey}}) {
    platform::SetScreen({.bitsPerPixel = c.screenBits, .planes = 1});
    TBitmap canvas;
    canvas.SetPixelFormat(TPixelFormat::pf24bit);
    canvas.SetSize(2, 1);
    canvas.Canvas().brush.color = grey;
    canvas.Canvas().FillRect({0, 0, 2, 1});
    canvas.Canvas().StretchDraw({0, 0, 2, 1}, &picture);
    EXPECT_EQ(canvas.Canvas().Pixel(0, 0), c.left) << c.screenBits << " bits";
    EXPECT_EQ(canvas.Canvas().Pixel(1, 0), c.right) << c.screenBits << " bits";
  }
  platform::SetScreen(saved);
}

TEST(BitmapModelTest, MaskMarksTheTransparentColour) {
  TBitmap bitmap;
  Paint(bitmap, 3, 2, RGB(0, 0, 0));
  // The colour is set explicitly to the corner's own black. In the 1-bit mask the keyed pixel (0,
  // 1) reads as not black, and the opaque gradient pixel (1, 1) reads as black.
  bitmap.SetTransparentColor(RGB(0, 0, 0));
  const platform::HBITMAP mask = bitmap.MaskHandleOf();
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->bitsPerPixel, 1);
  EXPECT_NE(platform::PixelColor(*mask, 0, 1), RGB(0, 0, 0));
  EXPECT_EQ(platform::PixelColor(*mask, 1, 1), RGB(0, 0, 0));
}

TEST(BitmapModelTest, CopyErrorsAndClearing) {
  TBitmap bitmap;
  TIcon icon;
  try {
    // Copying an icon into a bitmap throws EConvertError with the exact localized message checked
    // below.
    bitmap.CopyFrom(&icon);
    FAIL() << "an icon was copied into a bitmap";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "TIcon を TBitmap に代入することはできません");
  }
  Paint(bitmap, 2, 2, RGB(0, 0, 0));
  // A null source clears the bitmap, so no rows remain and any ScanLine call throws.
  bitmap.CopyFrom(nullptr);
  EXPECT_TRUE(bitmap.IsEmpty());
  EXPECT_THROW(bitmap.ScanLine(0), EInvalidGraphicOperation);
}

TEST(BitmapModelTest, ScanLineRange) {
  TBitmap bitmap;
  Paint(bitmap, 2, 3, RGB(0, 0, 0));
  // With height 3 the valid rows are 0 to 2; both 3 and -1 are out of range.
  EXPECT_NO_THROW(bitmap.ScanLine(2));
  try {
    bitmap.ScanLine(3);
    FAIL();
  } catch (const EInvalidGraphicOperation& e) {
    EXPECT_EQ(e.Message(), "スキャンライン のインデックスが範囲を越えました");
  }
  EXPECT_THROW(bitmap.ScanLine(-1), EInvalidGraphicOperation);
}

TEST(BitmapModelTest, SaveAndLoadKeepFormatAndPixels) {
  for (TPixelFormat format :
       {TPixelFormat::pf1bit, TPixelFormat::pf4bit, TPixelFormat::pf8bit, TPixelFormat::pf15bit,
        TPixelFormat::pf16bit, TPixelFormat::pf24bit, TPixelFormat::pf32bit}) {
    TBitmap source;
    Paint(source, 5, 3, RGB(255, 255, 255));
    // The format is changed after painting, and the loaded pixels are compared with the source as
    // it reads after that conversion. So this checks the file round trip for each depth, not how
    // well colours survive the depth reduction.
    source.SetPixelFormat(format);
    TMemoryStream stream;
    source.SaveStream(stream);
    // The stream must be rewound before loading, because saving leaves the position at the end of
    // the data.
    stream.SetPosition(0);
    TBitmap loaded;
    loaded.LoadStream(stream);
    ASSERT_FALSE(loaded.IsEmpty());
    EXPECT_EQ(loaded.PixelFormat(), format) << static_cast<int>(format);
    for (int32_t y = 0; y < 3; ++y)
      for (int32_t x = 0; x < 5; ++x)
        EXPECT_EQ(loaded.Canvas().Pixel(x, y), source.Canvas().Pixel(x, y))
            << static_cast<int>(format) << " at " << x << "," << y;
  }
}

TEST(BitmapModelTest, StoredDataRoundTrip) {
  TBitmap source;
  Paint(source, 3, 3, RGB(4, 5, 6));
  TMemoryStream stream;
  source.WriteStoredData(stream);
  stream.SetPosition(0);
  TBitmap loaded;
  loaded.ReadStoredData(stream);
  // SameContent compares the image, so a single changed pixel makes it false.
  EXPECT_TRUE(loaded.SameContent(&source));
  loaded.Canvas().SetPixel(0, 0, RGB(1, 1, 1));
  EXPECT_FALSE(loaded.SameContent(&source));
}

}  // namespace
}  // namespace tessel
