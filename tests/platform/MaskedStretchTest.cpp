// The masked stretch and the keyed stretch under the stretch modes: the destination stays where
// the mask (or key) says so, the result is in the destination's own format, and HALFTONE averages
// what each shrunk pixel covers.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "platform/PlatformFixtures.h"

namespace tessel::platform::testing {
namespace {

// A 5 x 3 source with a mask of every third pixel on the diagonals.
bool Masked(int32_t x, int32_t y) {
  return (x + y) % 3 == 0;
}

// A surface of `depth` bits holding `colors`; an indexed one gets them (reversed) as its table.
Surface Holding(int32_t width, int32_t height, const std::vector<COLORREF>& colors,
                uint16_t depth) {
  std::vector<RGBQUAD> table;
  if (depth <= 8) {
    for (auto c = colors.rbegin(); c != colors.rend(); ++c)
      table.push_back({GetBValue(*c), GetGValue(*c), GetRValue(*c), 0});
  }
  Surface s = MakeSurface(width, height, depth, table);
  s.Fill(colors);
  return s;
}

Surface DiagonalMask(int32_t width, int32_t height) {
  std::vector<int> bits;
  for (int32_t y = 0; y < height; ++y)
    for (int32_t x = 0; x < width; ++x) bits.push_back(Masked(x, y) ? 1 : 0);
  return MakeMonochrome(width, height, bits);
}

TEST(PlatformMaskedStretchBlt, KeepsTheDestinationWhereTheMaskIsSetAtAnyScaleAndFormat) {
  const std::vector<COLORREF> colors = Pattern(5, 3, 31);
  Surface mask = DiagonalMask(5, 3);
  for (int mode : {COLORONCOLOR, HALFTONE}) {
    for (uint16_t depth : {24, 8}) {
      Surface src = Holding(5, 3, colors, depth);
      for (int32_t scale : {1, 3}) {
        SCOPED_TRACE(::testing::Message()
                     << "mode " << mode << ", " << depth << " bits, scale " << scale);
        Surface dst = MakeFilled(17, 11, Pattern(17, 11, 4));
        const std::vector<COLORREF> before = dst.Pixels();
        SetStretchBltMode(dst.hdc(), mode);
        ASSERT_TRUE(MaskedStretchBlt(dst.hdc(), 1, 1, 5 * scale, 3 * scale, src.hdc(), 0, 0, 5, 3,
                                     mask.bitmap.get(), 0, 0));
        std::vector<COLORREF> expected;
        for (int32_t y = 0; y < 11; ++y) {
          for (int32_t x = 0; x < 17; ++x) {
            const int32_t sx = (x - 1) / scale;
            const int32_t sy = (y - 1) / scale;
            const bool inside = x >= 1 && y >= 1 && sx < 5 && sy < 3;
            expected.push_back(inside && !Masked(sx, sy) ? src.At(sx, sy) : before[y * 17 + x]);
          }
        }
        EXPECT_EQ(dst.Pixels(), expected);
      }
    }
  }
}

// On an indexed destination the colours come through its colour table, wherever black and white
// sit in it: no index arithmetic.
TEST(PlatformMaskedStretchBlt, IndexedDestinationShowsTheSourceColoursEnlarged) {
  const std::vector<RGBQUAD> table = {{0, 0, 200, 0},    {255, 255, 255, 0}, {0, 0, 0, 0},
                                      {200, 0, 0, 0},    {0, 150, 0, 0},     {90, 90, 90, 0},
                                      {30, 200, 250, 0}, {120, 40, 160, 0}};
  const std::vector<COLORREF> sourceColors = {
      RGB(200, 0, 0), RGB(0, 0, 0),       RGB(255, 255, 255), RGB(0, 150, 0), RGB(0, 0, 200),
      RGB(0, 0, 0),   RGB(250, 200, 30),  RGB(200, 0, 0),     RGB(0, 0, 0),   RGB(160, 40, 120),
      RGB(0, 150, 0), RGB(255, 255, 255), RGB(0, 0, 200),     RGB(0, 0, 0),   RGB(200, 0, 0)};
  Surface src = Holding(5, 3, sourceColors, 8);
  Surface mask = DiagonalMask(5, 3);
  Surface dst = MakeSurface(12, 8, 8, table);
  std::vector<COLORREF> background;
  for (int32_t i = 0; i < 12 * 8; ++i)
    background.push_back(i % 3 ? RGB(90, 90, 90) : RGB(0, 150, 0));
  dst.Fill(background);
  SetStretchBltMode(dst.hdc(), COLORONCOLOR);
  ASSERT_TRUE(
      MaskedStretchBlt(dst.hdc(), 1, 1, 10, 6, src.hdc(), 0, 0, 5, 3, mask.bitmap.get(), 0, 0));
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      const int32_t sx = (x - 1) / 2;
      const int32_t sy = (y - 1) / 2;
      const bool drawn = x >= 1 && y >= 1 && sx < 5 && sy < 3 && !Masked(sx, sy);
      EXPECT_EQ(dst.At(x, y), drawn ? sourceColors[sy * 5 + sx] : background[y * 12 + x])
          << x << "," << y;
    }
  }
}

// Shrinking 4 x 2 to 2 x 1: under HALFTONE each pixel is the average of the picture drawn over
// the destination (transparent parts show the destination), elsewhere the nearest pixel.
TEST(PlatformMaskedStretchBlt, HalftoneAveragesThePictureOverTheDestination) {
  const COLORREF grey = RGB(100, 100, 100);
  const COLORREF key = RGB(255, 0, 255);
  const std::vector<COLORREF> colors = {
      RGB(0, 0, 200), key, key, key, RGB(200, 0, 0), RGB(0, 200, 0), RGB(40, 40, 40), key};
  Surface mask = MakeMonochrome(4, 2, {0, 1, 1, 1, 0, 0, 0, 1});
  struct Case {
    int mode;
    COLORREF left, right;
  };
  for (const Case c : {Case{HALFTONE, RGB(75, 75, 75), RGB(85, 85, 85)},
                       Case{COLORONCOLOR, RGB(0, 200, 0), grey}}) {
    for (uint16_t depth : {24, 32}) {
      SCOPED_TRACE(::testing::Message() << "mode " << c.mode << ", " << depth << " bits");
      Surface src = MakeFilled(4, 2, colors, depth);
      Surface masked = MakeFilled(2, 1, {grey, grey});
      Surface keyed = MakeFilled(2, 1, {grey, grey});
      SetStretchBltMode(masked.hdc(), c.mode);
      SetStretchBltMode(keyed.hdc(), c.mode);
      ASSERT_TRUE(MaskedStretchBlt(masked.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, 4, 2,
                                   mask.bitmap.get(), 0, 0));
      ASSERT_TRUE(TransparentBlt(keyed.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, 4, 2, key));
      EXPECT_EQ(masked.Pixels(), (std::vector<COLORREF>{c.left, c.right}));
      EXPECT_EQ(keyed.Pixels(), masked.Pixels());
    }
  }
}

TEST(PlatformMaskedStretchBlt, MaskOffsetsAndBadArguments) {
  // The mask window starts at (1, 0): the source's first column goes with the mask's second.
  Surface src = MakeFilled(2, 1, {RGB(10, 20, 30), RGB(40, 50, 60)});
  Surface mask = MakeMonochrome(3, 1, {0, 1, 0});
  Surface dst = MakeFilled(4, 1, std::vector<COLORREF>(4, RGB(1, 1, 1)));
  ASSERT_TRUE(
      MaskedStretchBlt(dst.hdc(), 0, 0, 4, 1, src.hdc(), 0, 0, 2, 1, mask.bitmap.get(), 1, 0));
  EXPECT_EQ(dst.Pixels(),
            (std::vector<COLORREF>{RGB(1, 1, 1), RGB(1, 1, 1), RGB(40, 50, 60), RGB(40, 50, 60)}));
  // Source pixels beyond the mask's edge stay transparent.
  Surface other = MakeFilled(4, 1, std::vector<COLORREF>(4, RGB(1, 1, 1)));
  ASSERT_TRUE(
      MaskedStretchBlt(other.hdc(), 0, 0, 4, 1, src.hdc(), 0, 0, 2, 1, mask.bitmap.get(), 2, 0));
  EXPECT_EQ(other.Pixels(),
            (std::vector<COLORREF>{RGB(10, 20, 30), RGB(10, 20, 30), RGB(1, 1, 1), RGB(1, 1, 1)}));

  EXPECT_FALSE(MaskedStretchBlt(dst.hdc(), 0, 0, 4, 1, src.hdc(), 0, 0, 2, 1, nullptr, 0, 0));
}

}  // namespace
}  // namespace tessel::platform::testing
