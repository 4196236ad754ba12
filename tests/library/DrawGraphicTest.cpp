// DrawGraphic for bitmap and icon files: the top-left colour of a bitmap is transparent, icons
// draw through their mask, other extensions draw nothing.

#include <gtest/gtest.h>

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/BmpWriter.h"
#include "support/GifMaker.h"
#include "support/IcoWriter.h"
#include "support/IconImages.h"
#include "support/PixelCompare.h"
#include "support/ScratchDirectoryTest.h"
#include "support/Surface.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"

namespace tessel::test {
namespace {

using platform::COLORREF;
using platform::RECT;

class DrawGraphicTest : public test::ScratchDirectoryTest {
 protected:
};

// A picture whose top-left colour recurs inside it, so that transparency shows beyond the corner.
Picture CornerPicture(int32_t width, int32_t height, uint32_t seed) {
  Picture picture = RandomPicture(width, height, seed);
  const Rgba corner{200, 30, 60, 255};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      if ((x + 2 * y) % 5 == 0) picture.At(x, y) = corner;
    }
  }
  return picture;
}

// The surface after drawing `picture` into `rect` with its top-left colour transparent; each
// rectangle pixel takes the nearest picture pixel, so whole-number scales are exact.
Colors DrawnTransparent(const Picture& picture, const RECT& rect, const Surface& surface) {
  return Stretched(surface.Width(), surface.Height(), picture, rect, picture.At(0, 0));
}

TEST_F(DrawGraphicTest, BitmapTopLeftColourIsTransparentAtAnyScale) {
  const Picture picture = CornerPicture(6, 5, 1);
  const IndexedPicture indexed = RandomIndexed(5, 4, 256, 2);
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    Picture picture;
    RECT rect;
  } cases[] = {
      {"same.bmp", Serialize(ColorBmp(picture, 24)), picture, {3, 2, 9, 7}},
      {"mixed.Bmp", Serialize(ColorBmp(picture, 24)), picture, {0, 0, 6, 5}},
      {"upper.BMP", Serialize(ColorBmp(picture, 32, {}, true)), picture, {4, 1, 10, 6}},
      {"double.bmp", Serialize(ColorBmp(picture, 24)), picture, {1, 1, 13, 11}},
      {"indexed.bmp", Serialize(IndexedBmp(indexed, 8)), indexed.Colors(), {0, 2, 15, 14}},
  };
  for (const auto& c : cases) {
    Surface surface(16, 14);
    DrawGraphic(&surface.Canvas(), c.rect.left, c.rect.top, c.rect.right, c.rect.bottom,
                Write(c.name, c.file).c_str());
    EXPECT_TRUE(SameColors(surface.Pixels(), DrawnTransparent(c.picture, c.rect, surface), 16))
        << c.name;
  }
}

TEST_F(DrawGraphicTest, OtherExtensionsDrawNothing) {
  const std::vector<uint8_t> bitmap = Serialize(ColorBmp(CornerPicture(4, 4, 3), 24));
  const std::string paths[] = {
      Write("picture.dat", bitmap),
      Write("picture.bmp.txt", bitmap),
      Write("bmp", bitmap),
      PathOf("missing.txt"),
      PathOf("missing"),
  };
  for (const std::string& path : paths) {
    Surface surface(8, 8);
    EXPECT_NO_THROW(DrawGraphic(&surface.Canvas(), 0, 0, 8, 8, path.c_str())) << path;
    EXPECT_EQ(surface.Pixels(), Surface(8, 8).Pixels()) << path;
  }
}

// A GIF draws its first frame only, with the colour of its top-left pixel transparent.
TEST_F(DrawGraphicTest, GifDrawsItsFirstFrameWithTheCornerColourTransparent) {
  IndexedPicture first = RandomIndexed(6, 5, 7, 8);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 6; ++x)
      if ((x + 2 * y) % 5 == 0) first.At(x, y) = first.At(0, 0);
  const IndexedPicture second = RandomIndexed(6, 5, 7, 9);
  const GifFile file{6,
                     5,
                     first.palette,
                     0,
                     -1,
                     {{0, 0, 6, 5, false, {}, first.indices, false, 0, 0, -1, {}},
                      {0, 0, 6, 5, false, {}, second.indices, false, 0, 0, -1, {}}}};
  const std::vector<uint8_t> gif = MakeGif(file);
  for (const auto& [name, rect] :
       {std::pair{"anim.gif", RECT{3, 2, 9, 7}}, std::pair{"upper.GIF", RECT{1, 1, 13, 11}}}) {
    Surface surface(16, 14);
    DrawGraphic(&surface.Canvas(), rect.left, rect.top, rect.right, rect.bottom,
                Write(name, gif).c_str());
    EXPECT_TRUE(SameColors(surface.Pixels(), DrawnTransparent(first.Colors(), rect, surface), 16))
        << name;
  }
}

// A first frame smaller than the logical screen lies over white, which is then the corner colour;
// its transparent pixels show their palette colour.
TEST_F(DrawGraphicTest, GifFrameSmallerThanTheScreenDrawsWithoutItsWhiteSurround) {
  const IndexedPicture frame = RandomIndexed(3, 3, 4, 10);
  const GifFile file{
      6, 5,  frame.palette,
      0, -1, {{2, 1, 3, 3, false, {}, frame.indices, true, 0, 0, frame.indices[4], {}}}};
  Picture snapshot{6, 5, std::vector<Rgba>(30, Rgba{255, 255, 255, 255})};
  for (int32_t y = 0; y < 3; ++y)
    for (int32_t x = 0; x < 3; ++x) snapshot.At(x + 2, y + 1) = frame.Colors().At(x, y);
  Surface surface(12, 10);
  const RECT rect{0, 0, 12, 10};
  DrawGraphic(&surface.Canvas(), 0, 0, 12, 10, Write("small.gif", MakeGif(file)).c_str());
  EXPECT_TRUE(SameColors(surface.Pixels(), DrawnTransparent(snapshot, rect, surface), 12));
}

// A right edge left of the left edge mirrors or draws nothing; it never draws outside the span.
TEST_F(DrawGraphicTest, NegativeWidthStaysInsideItsSpan) {
  const Picture picture = CornerPicture(6, 5, 4);
  const std::string path = Write("mirror.bmp", Serialize(ColorBmp(picture, 24)));
  Surface surface(12, 9);
  EXPECT_NO_THROW(DrawGraphic(&surface.Canvas(), 9, 2, 3, 7, path.c_str()));
  Picture mirrored = picture;
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      mirrored.At(x, y) = picture.At(picture.width - 1 - x, y);
    }
  }
  const Colors drawn = surface.Pixels();
  const Colors asMirror = DrawnTransparent(mirrored, {3, 2, 9, 7}, surface);
  const Colors untouched = Surface(12, 9).Pixels();
  for (size_t i = 0; i < drawn.size(); ++i) {
    EXPECT_TRUE(drawn[i] == untouched[i] || drawn[i] == asMirror[i])
        << "pixel (" << i % 12 << "," << i / 12 << ")";
  }
}

TEST_F(DrawGraphicTest, IconDrawsStretchedThroughItsMask) {
  IconImage image = MaskedIcon(8, 16, 16, 5);
  // The top-left pixel is opaque and its colour recurs: icons have no corner rule.
  image.transparent[0] = false;
  image.indexed.At(0, 0) = 7;
  image.indexed.At(5, 3) = 7;
  image.transparent[3 * 16 + 5] = false;
  IcoFile file;
  file.entries = {EntryFor(image)};
  for (const char* name : {"icon.ico", "icon.Ico"}) {
    const std::string path = Write(name, Serialize(file));
    Surface surface(36, 36);
    DrawGraphic(&surface.Canvas(), 2, 2, 34, 34, path.c_str());
    EXPECT_TRUE(SameColors(surface.Pixels(), DrawnIcon(image, {2, 2, 34, 34}, surface), 36))
        << name;
  }
}

// A host canvas whose bitmap shares its image with another bitmap: drawing gives the canvas its own
// copy and leaves the other bitmap as it was, on both paths.
TEST_F(DrawGraphicTest, SharedCanvasImageIsCopiedBeforeDrawing) {
  IcoFile icon;
  icon.entries = {EntryFor(MaskedIcon(8, 16, 16, 5))};
  const std::string iconPath = Write("shared.ico", Serialize(icon));
  const std::string bitmapPath =
      Write("shared.bmp", Serialize(ColorBmp(CornerPicture(8, 8, 3), 24)));
  for (const std::string& path : {iconPath, bitmapPath}) {
    TBitmap canvas;
    canvas.SetPixelFormat(TPixelFormat::pf24bit);
    canvas.SetSize(16, 16);
    TBitmap other;
    other.CopyFrom(&canvas);
    DrawGraphic(&canvas.Canvas(), 0, 0, 16, 16, path.c_str());
    EXPECT_FALSE(canvas.SharesImageWith(other)) << path;
    for (int32_t y = 0; y < 16; ++y)
      for (int32_t x = 0; x < 16; ++x)
        ASSERT_EQ(other.Canvas().Pixel(x, y), platform::RGB(255, 255, 255)) << path;
  }
}

}  // namespace
}  // namespace tessel::test
