// Palette displays and dithering: the screen probe, the colour cube and its lookup, and the
// serpentine error diffusion checked against a plain two-dimensional reference.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/ColorCube.h"
#include "graphics/Ditherer.h"
#include "graphics/PaletteDisplay.h"
#include "support/TestPicture.h"
#include "tessel/platform/Screen.h"

namespace tessel::test {
namespace {

// The table expects a palette display only when bits times planes is at most 8: 4x2 = 8 counts,
// while 8x2 = 16 does not.
TEST(PaletteDisplayTest, ProbeLooksAtBitsTimesPlanes) {
  const platform::ScreenInfo saved = platform::Screen();
  struct Case {
    int32_t bits;
    int32_t planes;
    bool palette;
  };
  for (const Case c : {Case{8, 1, true}, Case{4, 1, true}, Case{4, 2, true}, Case{16, 1, false},
                       Case{32, 1, false}, Case{8, 2, false}}) {
    platform::SetScreen({.bitsPerPixel = c.bits, .planes = c.planes});
    ProbePaletteDisplay();
    EXPECT_EQ(PaletteDisplay(), c.palette) << c.bits << " bits, " << c.planes << " planes";
  }
  // PaletteDisplay reports what the last probe found, so the probe is repeated after the real
  // screen is restored, leaving later tests the true answer.
  platform::SetScreen(saved);
  ProbePaletteDisplay();
}

TEST(ColorCubeTest, PaletteHoldsTheCubeRedOutermost) {
  const std::unique_ptr<platform::Palette> cube = CubePalette();
  ASSERT_TRUE(cube);
  // 216 entries are 6 levels per channel, 0, 51, 102, 153, 204 and 255.
  ASSERT_EQ(cube->entries.size(), 216u);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        const platform::PALETTEENTRY expected{static_cast<uint8_t>(51 * r),
                                              static_cast<uint8_t>(51 * g),
                                              static_cast<uint8_t>(51 * b), 0};
        EXPECT_EQ(cube->entries[static_cast<size_t>(36 * r + 6 * g + b)], expected);
      }
    }
  }
}

TEST(ColorCubeTest, LookupFindsCubeColoursExactlyAndSplitsLevelsAtTheirMidpoints) {
  struct Case {
    std::array<int, 3> color;
    int index;
  };
  // Each boundary case rises a level three below the level's value: red 48, green 99 and blue 150
  // reach 51, 102 and 153, while 47, 98 and 149 stay below. (200, 201, 251) gives levels 3, 4 and
  // 4, index 108 + 24 + 4 = 136.
  for (const Case c :
       {Case{{0, 0, 0}, 0}, Case{{255, 255, 255}, 215}, Case{{255, 0, 0}, 180},
        Case{{51, 102, 153}, 51}, Case{{47, 0, 0}, 0}, Case{{48, 0, 0}, 36}, Case{{0, 98, 0}, 6},
        Case{{0, 99, 0}, 12}, Case{{0, 0, 149}, 2}, Case{{0, 0, 150}, 3},
        Case{{200, 201, 251}, 36 * 3 + 6 * 4 + 4}, Case{{252, 252, 252}, 215}}) {
    std::array<int, 3> chosen{};
    const int index =
        TNetscapeColorLookup::NearestEntry(c.color[0], c.color[1], c.color[2], chosen);
    EXPECT_EQ(index, c.index) << c.color[0] << "," << c.color[1] << "," << c.color[2];
    // The colour handed back is the chosen entry's cube colour, which the dither uses to work out
    // its error.
    EXPECT_EQ(chosen,
              (std::array<int, 3>{51 * (index / 36), 51 * (index / 6 % 6), 51 * (index % 6)}));
  }
}

// Floyd-Steinberg written the plain way: a whole error image, rows alternating direction, 7/16
// to the next pixel of the row and 3, 5, 1 sixteenths to the pixels below (behind, under,
// ahead). Skipped pixels take no error and give none.
std::vector<int> ReferenceDither(const Picture& picture, const std::vector<bool>& skipped) {
  const int32_t w = picture.width;
  const int32_t h = picture.height;
  // One extra row lets the last row spread error downward without a bounds check; that row is
  // never read.
  std::vector<std::array<int, 3>> below(static_cast<size_t>(w) * (h + 1));
  std::vector<int> out(static_cast<size_t>(w) * h, -1);
  for (int32_t y = 0; y < h; ++y) {
    // Even rows run left to right and odd rows right to left, matching the ditherer's serpentine
    // order.
    const int dir = y % 2 == 0 ? 1 : -1;
    // Carry restarts at each row and after a skipped pixel, since a skipped pixel passes nothing
    // on.
    std::array<int, 3> carry{};
    for (int32_t k = 0; k < w; ++k) {
      const int32_t x = dir > 0 ? k : w - 1 - k;
      const size_t at = static_cast<size_t>(y) * w + x;
      if (skipped[at]) {
        carry = {};
        continue;
      }
      const Rgba& p = picture.pixels[at];
      const std::array<int, 3> input{p.r, p.g, p.b};
      std::array<int, 3> v{};
      for (size_t c = 0; c < 3; ++c)
        v[c] = std::clamp(input[c] + (below[at][c] + carry[c] + 8) / 16, 0, 255);
      std::array<int, 3> chosen{};
      out[at] = TNetscapeColorLookup::NearestEntry(v[0], v[1], v[2], chosen);
      for (size_t c = 0; c < 3; ++c) {
        const int err = v[c] - chosen[c];
        carry[c] = 7 * err;
        const size_t next = static_cast<size_t>(y + 1) * w;
        // x - dir is the pixel behind in this row's direction, so it gets 3/16; the one ahead gets
        // 1/16.
        if (x - dir >= 0 && x - dir < w) below[next + x - dir][c] += 3 * err;
        below[next + x][c] += 5 * err;
        if (x + dir >= 0 && x + dir < w) below[next + x + dir][c] += err;
      }
    }
  }
  return out;
}

std::vector<int> StreamDither(const Picture& picture, const std::vector<bool>& skipped) {
  TFloydSteinbergDitherer ditherer(picture.width);
  std::vector<int> out(picture.pixels.size(), -1);
  for (int32_t y = 0; y < picture.height; ++y) {
    // The ditherer moves ColumnIndex itself in the serpentine order and leaves the range 0 to
    // LineWidth - 1 when the row is done. Each pass must call SkipPixel or DitherPixel, or the
    // loop never ends.
    while (ditherer.ColumnIndex >= 0 && ditherer.ColumnIndex < ditherer.LineWidth) {
      const size_t at = static_cast<size_t>(y) * picture.width + ditherer.ColumnIndex;
      const Rgba& p = picture.pixels[at];
      if (skipped[at]) {
        ditherer.SkipPixel();
      } else {
        out[at] = ditherer.DitherPixel(p.r, p.g, p.b);
      }
    }
    // AdvanceRow starts the next row in the other direction.
    ditherer.AdvanceRow();
  }
  return out;
}

TEST(FloydSteinbergTest, MatchesTheTwoDimensionalReference) {
  struct Case {
    int32_t width;
    int32_t height;
    uint32_t skipEvery;  // 0: no skipped pixel
  };
  uint32_t seed = 1;
  for (const Case c : {Case{1, 9, 0}, Case{2, 5, 0}, Case{7, 7, 0}, Case{64, 33, 0},
                       Case{13, 11, 5}, Case{1, 4, 2}}) {
    // Each case gets its own seed, so the pictures differ from case to case.
    const Picture picture = RandomPicture(c.width, c.height, seed++);
    std::vector<bool> skipped(picture.pixels.size());
    for (size_t i = 0; c.skipEvery && i < skipped.size(); ++i) skipped[i] = i % c.skipEvery == 3;
    EXPECT_EQ(StreamDither(picture, skipped), ReferenceDither(picture, skipped))
        << c.width << "x" << c.height;
  }
}

TEST(FloydSteinbergTest, CubeColoursPassUnchangedAndGreyAveragesOut) {
  Picture exact{5, 3, std::vector<Rgba>(15, Rgba{51, 102, 153, 255})};
  const std::vector<bool> none(15);
  // (51, 102, 153) is cube entry 36 + 12 + 3 = 51 exactly, so no error ever builds up.
  EXPECT_EQ(StreamDither(exact, none), std::vector<int>(15, 51));

  // Mid grey 128 lies between cube levels 102 and 153: the dithered mean stays near it.
  Picture grey{40, 40, std::vector<Rgba>(1600, Rgba{128, 128, 128, 255})};
  const std::vector<int> indices = StreamDither(grey, std::vector<bool>(1600));
  double sum = 0;
  // index % 6 is the blue level, so 51 times it is the blue value shown; blue alone stands for the
  // grey.
  for (int index : indices) sum += 51 * (index % 6);
  EXPECT_NEAR(sum / 1600, 128.0, 1.0);
}

}  // namespace
}  // namespace tessel::test
