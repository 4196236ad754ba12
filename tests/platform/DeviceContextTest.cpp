/*
 * Tests for device contexts. Each selection returns the object it replaced, and the screen DC
 * accepts no bitmap. A new DC starts with fixed stretch mode and colors. GetDeviceCaps answers
 * from the shared screen settings for the screen DC and memory DCs alike. PALETTEINDEX colors are
 * resolved through the selected palette.
 */
#include "tessel/platform/DC.h"

#include <gtest/gtest.h>

#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

TEST(PlatformDC, SelectionsReturnThePreviousObject) {
  auto dc = CreateCompatibleDC(GetScreenDC());
  auto first = CreateBitmap(2, 2, 24);
  auto second = CreateBitmap(2, 2, 24);
  EXPECT_EQ(SelectObject(dc.get(), first.get()), nullptr);
  EXPECT_EQ(SelectObject(dc.get(), second.get()), first.get());
  // The screen DC refuses bitmaps: the call returns nullptr and the DC keeps no bitmap.
  EXPECT_EQ(SelectObject(GetScreenDC(), first.get()), nullptr);
  EXPECT_EQ(GetScreenDC()->bitmap, nullptr);

  auto palette = CreateHalftonePalette();
  EXPECT_EQ(SelectPalette(dc.get(), palette.get(), false), DefaultPalette());
  EXPECT_EQ(SelectPalette(dc.get(), DefaultPalette(), false), palette.get());

  EXPECT_EQ(GetStretchBltMode(dc.get()), BLACKONWHITE);
  EXPECT_EQ(SetStretchBltMode(dc.get(), HALFTONE), BLACKONWHITE);
  // An unknown mode returns 0 and leaves the DC in HALFTONE, as the next check confirms.
  EXPECT_EQ(SetStretchBltMode(dc.get(), 9), 0);
  EXPECT_EQ(GetStretchBltMode(dc.get()), HALFTONE);
  EXPECT_EQ(SetTextColor(dc.get(), RGB(1, 2, 3)), RGB(0, 0, 0));
  EXPECT_EQ(SetBkColor(dc.get(), RGB(1, 2, 3)), RGB(255, 255, 255));
  EXPECT_EQ(SetBrushColor(dc.get(), RGB(1, 2, 3)), RGB(255, 255, 255));
  // The brush origin starts at (0, 0), and each call returns the origin it replaced.
  EXPECT_EQ(SetBrushOrgEx(dc.get(), {3, 4}), (POINT{0, 0}));
  EXPECT_EQ(SetBrushOrgEx(dc.get(), {0, 0}), (POINT{3, 4}));
}

TEST(PlatformDC, CapabilitiesAreTheScreensForEveryDC) {
  const ScreenInfo saved = Screen();
  SetScreen({.width = 1920, .height = 1080, .bitsPerPixel = 32, .planes = 1, .pixelsPerInch = 120});
  auto memory = CreateCompatibleDC(nullptr);
  for (HDC dc : {GetScreenDC(), memory.get()}) {
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, PLANES), 1);
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 1920);
    EXPECT_EQ(GetDeviceCaps(dc, VERTRES), 1080);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSX), 120);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 120);
    // Sizes are in millimetres and rounded. 16 inches × 25.4 is 406.4, giving 406. 1080 / 120 is 9
    // inches, and 9 × 25.4 is 228.6, giving 229.
    EXPECT_EQ(GetDeviceCaps(dc, HORZSIZE), 406);  // 1920 / 120 inches
    EXPECT_EQ(GetDeviceCaps(dc, VERTSIZE), 229);
    EXPECT_EQ(GetDeviceCaps(dc, RASTERCAPS) & RC_PALETTE, 0);
    EXPECT_EQ(GetDeviceCaps(dc, SIZEPALETTE), 0);
    EXPECT_EQ(GetDeviceCaps(dc, NUMCOLORS), -1);
    EXPECT_EQ(GetDeviceCaps(dc, 9999), 0);
  }
  // On a 32-bit screen there is no palette device, so realizing a palette maps no entries.
  EXPECT_EQ(RealizePalette(memory.get()), 0u);

  // Only the depth is given here, so the other fields take their defaults. From the check below,
  // the default width is 1280 px at 96 per inch: 1280 / 96 × 25.4 is 338.7, giving 339.
  SetScreen({.bitsPerPixel = 8});
  EXPECT_EQ(GetDeviceCaps(memory.get(), RASTERCAPS) & RC_PALETTE, RC_PALETTE);
  EXPECT_EQ(GetDeviceCaps(memory.get(), SIZEPALETTE), 256);
  EXPECT_EQ(GetDeviceCaps(memory.get(), NUMCOLORS), 20);
  EXPECT_EQ(GetDeviceCaps(memory.get(), HORZSIZE), 339);  // 1280 px at 96 per inch
  auto palette = CreateHalftonePalette();
  SelectPalette(memory.get(), palette.get(), false);
  // On an 8-bit screen, realizing the halftone palette maps all 256 of its entries.
  EXPECT_EQ(RealizePalette(memory.get()), 256u);
  SetScreen({.bitsPerPixel = 4});
  EXPECT_EQ(GetDeviceCaps(memory.get(), NUMCOLORS), 16);
  SetScreen(saved);
}

TEST(PlatformDC, ResolveColorLooksUpPaletteIndices) {
  auto dc = CreateCompatibleDC(nullptr);
  EXPECT_EQ(ResolveColor(dc.get(), RGB(7, 8, 9)), RGB(7, 8, 9));
  // With no palette selected, the index is looked up in the default palette.
  EXPECT_EQ(ResolveColor(dc.get(), PALETTEINDEX(9)), RGB(166, 202, 240));
  const std::vector<PALETTEENTRY> entries = {{10, 20, 30, 0}, {40, 50, 60, 0}};
  auto palette = CreatePalette(entries);
  SelectPalette(dc.get(), palette.get(), true);
  // Once the two-entry palette is selected, index 1 returns its second entry.
  EXPECT_EQ(ResolveColor(dc.get(), PALETTEINDEX(1)), RGB(40, 50, 60));
  EXPECT_EQ(ResolveColor(dc.get(), PALETTEINDEX(2)), RGB(10, 20, 30));  // out of range: entry 0
}

}  // namespace
}  // namespace tessel::platform
