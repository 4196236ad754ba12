// The PNG module inside the library: its registration, DrawGraphic's PNG branch, and PNG images
// inside icon files.

#include <gtest/gtest.h>

#include <png.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/IcoWriter.h"
#include "support/IconImages.h"
#include "support/LibPng.h"
#include "support/PixelCompare.h"
#include "support/PngBuilder.h"
#include "support/ScratchDirectoryTest.h"
#include "support/Surface.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Icon.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

class PngLibraryTest : public ScratchDirectoryTest {
 protected:
};

// Registration is checked in both directions. After LibraryShutdown, both the extension lookup and
// PNG-in-icon creation fail. LibraryStartup then restores them, so later tests still find the PNG
// class. The lookup ignores letter case.
TEST_F(PngLibraryTest, RegisteredAtStartAndRemovedAtShutDown) {
  ASSERT_TRUE(LibraryStarted());
  for (const char* extension : {"png", "PNG", "pNg"})
    EXPECT_EQ(FindByExtension(extension), &TKAUPNG::StaticClass()) << extension;
  bool described = false;
  for (const TFileFormat& format : FileFormats())
    described = described || (format.extension == "png" && format.description == "PNG Format");
  EXPECT_TRUE(described);
  // This is a one-pixel, 8-bit RGB file (colour type 2), used to show that creating an icon from
  // PNG bytes depends on the module being registered.
  const std::vector<uint8_t> file = SimplePng(Ihdr(1, 1, 8, 2), {{1, 2, 3}});
  EXPECT_TRUE(platform::CreateIconFromResourceEx(file, 0, 0));

  LibraryShutdown();
  EXPECT_EQ(FindByExtension("png"), nullptr);
  EXPECT_FALSE(platform::CreateIconFromResourceEx(file, 0, 0));
  LibraryStartup();
  EXPECT_EQ(FindByExtension("png"), &TKAUPNG::StaticClass());
}

// Drawn at twice its size: pixels of the corner colour leave the background, alpha is ignored.
TEST_F(PngLibraryTest, DrawGraphicStretchesThePngWithItsCornerColourTransparent) {
  // The corner pixel is opaque 9,8,7. Pixel 3,2 has the same colour with alpha 0. Both are
  // expected to be transparent, since the corner colour is the key and alpha plays no part.
  Picture picture = RandomPicture(5, 4, 11, true);
  picture.At(0, 0) = {9, 8, 7, 255};
  picture.At(3, 2) = {9, 8, 7, 0};
  for (const char* name : {"picture.png", "picture.PNG"}) {
    const std::string path =
        Write(name, EncodeWithLibPng(picture, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
    Surface surface(14, 12);
    DrawGraphic(&surface.Canvas(), 2, 2, 12, 10, path.c_str());
    Colors expected;
    for (int32_t y = 0; y < 12; ++y) {
      for (int32_t x = 0; x < 14; ++x) {
        platform::COLORREF color = Surface::Background(x, y);
        // The destination 2..12 by 2..10 is 10 by 8, which is twice 5 by 4. So destination x=7,
        // y=5 maps to source ((7-2)/2, (5-2)/2) = (2,1).
        if (x >= 2 && y >= 2 && x < 12 && y < 10) {
          const Rgba& p = picture.At((x - 2) / 2, (y - 2) / 2);
          if (!(p.r == 9 && p.g == 8 && p.b == 7)) color = platform::RGB(p.r, p.g, p.b);
        }
        expected.push_back(color);
      }
    }
    EXPECT_TRUE(SameColors(surface.Pixels(), expected, 14)) << name;
  }
  // Errors pass out of DrawGraphic.
  const std::string broken = Write("broken.png", {1, 2, 3});
  Surface surface(4, 4);
  // Three bytes are not a PNG, and the EKAUPNG raised while loading passes out of DrawGraphic
  // unchanged.
  EXPECT_THROW(DrawGraphic(&surface.Canvas(), 0, 0, 4, 4, broken.c_str()), EKAUPNG);
}

// The icon entry's data is replaced by a PNG encoding, so the icon loader has to decode PNG bytes.
// The drawn result is compared with DrawnIcon within a tolerance of 1.
TEST_F(PngLibraryTest, IconFileWithAPngImageLoadsAndDraws) {
  IconImage image;
  image.bitCount = 32;
  image.colors = RandomPicture(20, 18, 5, true);
  IcoEntry entry = EntryFor(image);
  entry.data = EncodeWithLibPng(image.colors, PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
  IcoFile file;
  file.entries = {entry};
  const std::string path = Write("png.ico", Serialize(file));

  TIcon icon;
  icon.LoadFile(path);
  ASSERT_NE(icon.HandleOf(), nullptr);
  EXPECT_EQ(icon.WidthOf(), 20);
  Surface surface(44, 40);
  DrawGraphic(&surface.Canvas(), 2, 2, 42, 38, path.c_str());
  EXPECT_TRUE(NearColors(surface.Pixels(), DrawnIcon(image, {2, 2, 42, 38}, surface), 44, 1));
}

TEST_F(PngLibraryTest, PngIconWithoutAlphaTakesItsTransparentColour) {
  const PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60}};
  // The two-entry palette has a tRNS of a single 0 byte. That makes index 0 fully transparent,
  // while index 1, which has no tRNS entry, stays opaque. Row bytes 3 and 7 are the alpha bytes of
  // the two 4-byte pixels, and the mask is white where the pixel is transparent and black where it
  // is opaque.
  const std::vector<uint8_t> file = SimplePng(Ihdr(2, 1, 8, 3), {{0, 1}}, {palette, {"tRNS", {0}}});
  const auto icon = platform::CreateIconFromResourceEx(file, 0, 0);
  ASSERT_TRUE(icon);
  EXPECT_TRUE(icon->hasAlpha);
  EXPECT_EQ(icon->color->Row(0)[3], 0);
  EXPECT_EQ(icon->color->Row(0)[7], 255);
  EXPECT_EQ(platform::PixelColor(*icon->mask, 0, 0), platform::RGB(255, 255, 255));
  EXPECT_EQ(platform::PixelColor(*icon->mask, 1, 0), platform::RGB(0, 0, 0));
  // Cutting the file to its first 40 bytes must make icon creation fail instead of giving a
  // partial icon.
  EXPECT_FALSE(platform::CreateIconFromResourceEx(std::span(file).first(40), 0, 0));
}

}  // namespace
}  // namespace tessel::test
