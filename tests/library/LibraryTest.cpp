/*
 * Checks the library's global format registry, which every test here shares: startup registers the
 * formats and probes the screen, and shutdown clears both. The tests shut the library down and
 * start it again, and each one ends with it started so the next test finds it loaded. They also
 * cover the GIF clipboard format, the selection dialogs when nothing is chosen, and which
 * DrawGraphic extensions reach the file at all.
 */
#include <gtest/gtest.h>

#include "gif/GIFHeader.h"
#include "gif/GIFModule.h"
#include "gif/GIFSubImage.h"
#include "graphics/PaletteDisplay.h"
#include "tessel/Tessel.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"

namespace tessel {
namespace {

std::vector<std::string> Extensions() {
  std::vector<std::string> out;
  for (const TFileFormat& f : FileFormats()) out.push_back(f.extension);
  return out;
}

// The first four extensions are fixed, and a shutdown followed by a startup must rebuild the whole
// list in the same order.
TEST(LibraryTest, LoadingRegistersAndReloadingRegistersAgainInOrder) {
  ASSERT_TRUE(LibraryStarted());
  const std::vector<std::string> loaded = Extensions();
  EXPECT_EQ(std::vector<std::string>(loaded.begin(), loaded.begin() + 4),
            (std::vector<std::string>{"wmf", "emf", "ico", "bmp"}));
  LibraryShutdown();
  EXPECT_FALSE(LibraryStarted());
  LibraryStartup();
  EXPECT_EQ(Extensions(), loaded);
}

// The palette check depends on startup probing the screen: an 8-bit screen at startup sets
// PaletteDisplay, and a restart with the saved screen clears it.
TEST(LibraryTest, GifRegistersLastWithItsClipboardFormatAndProbesTheScreen) {
  const std::vector<TFileFormat> formats = FileFormats();
  ASSERT_FALSE(formats.empty());
  EXPECT_EQ(formats.back().extension, "gif");
  EXPECT_EQ(formats.back().description, "GIF Image");
  EXPECT_EQ(FindByExtension("GIF"), &TGIFPicture::StaticClass());
  const uint32_t format = platform::RegisterClipboardFormatA("GIF Image");
  EXPECT_EQ(GIFClipboardFormat(), format);
  EXPECT_EQ(FindByClipboardFormat(static_cast<uint16_t>(format)), &TGIFPicture::StaticClass());

  const platform::ScreenInfo saved = platform::Screen();
  LibraryShutdown();
  EXPECT_EQ(FindByExtension("gif"), nullptr);
  EXPECT_EQ(FindByClipboardFormat(static_cast<uint16_t>(format)), nullptr);
  platform::SetScreen({.bitsPerPixel = 8});
  LibraryStartup();
  EXPECT_TRUE(PaletteDisplay());
  LibraryShutdown();
  platform::SetScreen(saved);
  LibraryStartup();
  EXPECT_FALSE(PaletteDisplay());
}

TEST(LibraryTest, SelectionDialogsLeaveTheBufferAloneWhenNothingIsChosen) {
  char buffer[260] = "start.bmp";
  int32_t index = -5;
  EXPECT_FALSE(SelectPictureFile(buffer));
  EXPECT_FALSE(SelectIcon(buffer, &index));
  EXPECT_STREQ(buffer, "start.bmp");
  EXPECT_EQ(index, -5);
}

// Extensions with no branch, including fullwidth letters, return without opening the file, while
// bmp (in any letter case) and ico try to open it and raise EFOpenError.
TEST(LibraryTest, DrawGraphicWithoutABranchDrawsNothingEvenForMissingFiles) {
  TBitmap canvas;
  canvas.SetPixelFormat(TPixelFormat::pf24bit);
  canvas.SetSize(4, 4);
  for (const char* name :
       {"/nonexistent/a.xyz", "/nonexistent/noextension", "/nonexistent/a.ｂｍｐ"})
    EXPECT_NO_THROW(DrawGraphic(&canvas.Canvas(), 0, 0, 4, 4, name)) << name;
  EXPECT_EQ(canvas.Canvas().Pixel(2, 2), platform::RGB(255, 255, 255));
  EXPECT_THROW(DrawGraphic(&canvas.Canvas(), 0, 0, 4, 4, "/nonexistent/a.BmP"), EFOpenError);
  EXPECT_THROW(DrawGraphic(&canvas.Canvas(), 0, 0, 4, 4, "/nonexistent/a.ico"), EFOpenError);
}

}  // namespace
}  // namespace tessel
