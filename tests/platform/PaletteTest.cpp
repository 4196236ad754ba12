/*
 * Tests palettes: creation from entries with size limits, reading entries back from an offset, the
 * stock default, 16-colour and halftone palettes, and nearest-colour lookup by Euclidean distance
 * where the first entry wins ties.
 */
#include "tessel/platform/Palette.h"

#include <gtest/gtest.h>

#include "tessel/platform/LastError.h"

namespace tessel::platform {
namespace {

TEST(PlatformPalette, CreatesCopiesAndRefusesBadSizes) {
  const std::vector<PALETTEENTRY> entries = {{1, 2, 3, 0}, {4, 5, 6, 0}, {7, 8, 9, 0}};
  auto palette = CreatePalette(entries);
  ASSERT_TRUE(palette);
  std::vector<PALETTEENTRY> out(5);
  // Reading from index 1 into 5 slots returns only the 2 entries that exist.
  EXPECT_EQ(GetPaletteEntries(palette.get(), 1, out), 2u);
  EXPECT_EQ(out[0], entries[1]);
  EXPECT_EQ(out[1], entries[2]);
  // Start 3 is past the last entry, so nothing is copied.
  EXPECT_EQ(GetPaletteEntries(palette.get(), 3, out), 0u);
  EXPECT_EQ(GetPaletteEntries(nullptr, 0, out), 0u);

  SetLastError(0);
  EXPECT_EQ(CreatePalette({}), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
  // 1024 entries is the largest size accepted.
  EXPECT_EQ(CreatePalette(std::vector<PALETTEENTRY>(1025)), nullptr);
  EXPECT_TRUE(CreatePalette(std::vector<PALETTEENTRY>(1024)));
}

TEST(PlatformPalette, StockPalettes) {
  HPALETTE def = DefaultPalette();
  ASSERT_EQ(def->entries.size(), 20u);
  EXPECT_EQ(def->entries[0], (PALETTEENTRY{0, 0, 0, 0}));
  EXPECT_EQ(def->entries[7], (PALETTEENTRY{192, 192, 192, 0}));
  EXPECT_EQ(def->entries[19], (PALETTEENTRY{255, 255, 255, 0}));
  HPALETTE vga = SystemPalette16();
  ASSERT_EQ(vga->entries.size(), 16u);
  EXPECT_EQ(vga->entries[8], (PALETTEENTRY{128, 128, 128, 0}));
  EXPECT_EQ(vga->entries[9], (PALETTEENTRY{255, 0, 0, 0}));

  auto halftone = CreateHalftonePalette();
  ASSERT_EQ(halftone->entries.size(), 256u);
  // The static colours stay at both ends; the 6 x 6 x 6 cube is complete.
  for (int i = 0; i < 10; ++i) EXPECT_EQ(halftone->entries[i], def->entries[i]);
  for (int i = 0; i < 10; ++i) EXPECT_EQ(halftone->entries[246 + i], def->entries[10 + i]);
  // Steps of 51 give the levels 0, 51 through 255, and each of the 216 cube colours must match
  // exactly.
  for (int r = 0; r < 256; r += 51) {
    for (int g = 0; g < 256; g += 51) {
      for (int b = 0; b < 256; b += 51) {
        const uint32_t index = GetNearestPaletteIndex(halftone.get(), RGB(r, g, b));
        const PALETTEENTRY& e = halftone->entries[index];
        EXPECT_EQ(RGB(e.peRed, e.peGreen, e.peBlue), RGB(r, g, b));
      }
    }
  }
}

TEST(PlatformPalette, NearestIndexIsEuclideanFirstOnTies) {
  const std::vector<PALETTEENTRY> entries = {
      {0, 0, 0, 0}, {250, 0, 0, 0}, {0, 250, 0, 0}, {250, 0, 0, 0}, {100, 100, 100, 0}};
  auto palette = CreatePalette(entries);
  // Entries 1 and 3 are both 5 away from pure red; the first of them wins.
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(255, 0, 0)), 1u);
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(20, 20, 20)), 0u);
  // The grey is 30 away (20, 10, 20), black about 170.
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(80, 90, 120)), 4u);
  // (60,60,60) is 103.9 from black and 69.3 from the grey.
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), RGB(60, 60, 60)), 4u);
  // Entry 3 equals entry 1, so getting 3 shows that PALETTEINDEX takes the index directly instead
  // of searching; index 5 is past the five entries.
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), PALETTEINDEX(3)), 3u);
  EXPECT_EQ(GetNearestPaletteIndex(palette.get(), PALETTEINDEX(5)), CLR_INVALID);
  EXPECT_EQ(GetNearestPaletteIndex(nullptr, 0), CLR_INVALID);
}

}  // namespace
}  // namespace tessel::platform
