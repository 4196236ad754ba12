// The quantiser's palette and the nearest-colour lookup, against brute force.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <random>
#include <vector>

#include "graphics/ColorQuantizer.h"
#include "graphics/PaletteLookup.h"

namespace tessel::test {
namespace {

// The squared RGB distance peaks at 3*255*255 = 195075, well within int.
int Distance(const platform::RGBQUAD& c, int red, int green, int blue) {
  const int dr = c.rgbRed - red;
  const int dg = c.rgbGreen - green;
  const int db = c.rgbBlue - blue;
  return dr * dr + dg * dg + db * db;
}

int BruteForceDistance(const std::vector<platform::RGBQUAD>& colors, int red, int green, int blue) {
  // An empty list would return INT32_MAX; every caller passes at least one colour.
  int best = INT32_MAX;
  for (const platform::RGBQUAD& c : colors) best = std::min(best, Distance(c, red, green, blue));
  return best;
}

// All three channels come from the shared generator, so every later draw depends on the seed and
// on how many colours were drawn before. The fourth field stays 0.
std::vector<platform::RGBQUAD> RandomColors(size_t count, std::mt19937& random) {
  std::uniform_int_distribution<int> channel(0, 255);
  std::vector<platform::RGBQUAD> colors;
  for (size_t i = 0; i < count; ++i)
    colors.push_back({static_cast<uint8_t>(channel(random)), static_cast<uint8_t>(channel(random)),
                      static_cast<uint8_t>(channel(random)), 0});
  return colors;
}

TEST(PaletteLookupTest, SearchFindsANearestEntryWithAnyHint) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> channel(0, 255);
  for (const size_t size : {1u, 2u, 17u, 256u}) {
    // Greys share their green, which the search orders by.
    std::vector<platform::RGBQUAD> colors = RandomColors(size, random);
    // Lists of one or two colours are left as drawn, because index 1 may not exist there or may be
    // the only other entry.
    if (size > 2) colors[1] = {9, colors[0].rgbGreen, 200, 0};
    const TPaletteLookup lookup(colors);
    for (int i = 0; i < 3000; ++i) {
      const int r = channel(random), g = channel(random), b = channel(random);
      // Every third query passes -1 and the rest a random valid index, so the answer must not
      // depend on the hint.
      const int hint = i % 3 == 0 ? -1 : static_cast<int>(random() % size);
      const uint8_t index = lookup.Search(r, g, b, hint);
      ASSERT_LT(index, size);
      // Distances are compared rather than indices, because several entries can be equally near.
      ASSERT_EQ(Distance(colors[index], r, g, b), BruteForceDistance(colors, r, g, b))
          << size << " colours, (" << r << "," << g << "," << b << ")";
    }
  }
}

TEST(PaletteLookupTest, CachedEntryIsNearestToItsCellsCentreAndGivesItsColour) {
  std::mt19937 random(11);
  const std::vector<platform::RGBQUAD> colors = RandomColors(100, random);
  TPaletteLookup lookup(colors);
  std::uniform_int_distribution<int> channel(0, 255);
  for (int i = 0; i < 3000; ++i) {
    const int r = channel(random), g = channel(random), b = channel(random);
    std::array<int, 3> chosen;
    const uint8_t index = lookup.NearestEntry(r, g, b, chosen);
    // The cache works in cells of 4 per channel, and (v & ~3) + 2 is the cell's centre: r = 13
    // gives 12 + 2 = 14. The entry must be nearest to that centre, not to the query itself.
    ASSERT_EQ(Distance(colors[index], (r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2),
              BruteForceDistance(colors, (r & ~3) + 2, (g & ~3) + 2, (b & ~3) + 2));
    EXPECT_EQ(chosen, (std::array<int, 3>{colors[index].rgbRed, colors[index].rgbGreen,
                                          colors[index].rgbBlue}));
  }
}

// Rows of 32-bit pixels (blue, green, red, unused).
std::vector<uint8_t> Row(const std::vector<std::array<int, 3>>& pixels) {
  std::vector<uint8_t> row;
  for (const auto& p : pixels)
    row.insert(row.end(), {static_cast<uint8_t>(p[2]), static_cast<uint8_t>(p[1]),
                           static_cast<uint8_t>(p[0]), 0});
  return row;
}

TEST(ColorQuantizerTest, ClustersGetTheirMeansAndSkippedPixelsCountForNothing) {
  // Four tight clusters of many colours each, and pixels far off that are skipped.
  constexpr std::array<std::array<int, 3>, 4> kCentres{
      {{40, 40, 40}, {200, 60, 30}, {30, 180, 220}, {230, 230, 120}}};
  std::mt19937 random(3);
  std::uniform_int_distribution<int> offset(-6, 6);
  TColorQuantizer quantizer;
  for (int y = 0; y < 200; ++y) {
    std::vector<std::array<int, 3>> pixels;
    std::vector<uint8_t> skip;
    for (int x = 0; x < 100; ++x) {
      // Centres repeat with x % 4, so each gets 25 pixels per row and 5000 over 200 rows, every
      // channel within 6 of its centre.
      const auto& c = kCentres[static_cast<size_t>(x % 4)];
      pixels.push_back({c[0] + offset(random), c[1] + offset(random), c[2] + offset(random)});
      skip.push_back(0);
    }
    // One magenta pixel per row is flagged as skipped, 200 in all; if counted, it could pull an
    // entry away from a cluster.
    pixels.push_back({255, 0, 255});
    skip.push_back(1);
    quantizer.AddRow(Row(pixels), skip);
  }
  const std::vector<platform::RGBQUAD> palette = quantizer.MakePalette(4);
  ASSERT_EQ(palette.size(), 4u);
  for (const auto& c : kCentres) {
    const int nearest = BruteForceDistance(palette, c[0], c[1], c[2]);
    // A squared distance of at most 3 leaves every channel within 1 of the true centre; the mean
    // of offsets from -6 to 6 stays near zero.
    EXPECT_LE(nearest, 3) << c[0] << "," << c[1] << "," << c[2];
  }
}

TEST(ColorQuantizerTest, PaletteNeverExceedsTheLimitAndFewColoursComeBackExactly) {
  std::mt19937 random(5);
  std::uniform_int_distribution<int> channel(0, 255);
  // Beyond 65536 colours the counting goes on in cells: 300000 random pixels.
  TColorQuantizer many;
  for (int y = 0; y < 300; ++y) {
    std::vector<std::array<int, 3>> pixels;
    for (int x = 0; x < 1000; ++x)
      pixels.push_back({channel(random), channel(random), channel(random)});
    many.AddRow(Row(pixels), {});
  }
  // 300000 random pixels hold far more distinct colours than any limit tried, so each palette is
  // expected to fill the limit exactly.
  for (const int32_t limit : {1, 2, 255, 256})
    EXPECT_EQ(many.MakePalette(limit).size(), static_cast<size_t>(limit)) << limit;

  TColorQuantizer few;
  // The repeated (1, 2, 3) must collapse into one entry, leaving two colours returned exactly.
  few.AddRow(Row({{1, 2, 3}, {250, 128, 7}, {1, 2, 3}}), {});
  std::vector<platform::RGBQUAD> palette = few.MakePalette(256);
  // The palette order is not fixed, so it is sorted by a channel whose two values differ.
  std::ranges::sort(palette, {}, &platform::RGBQUAD::rgbRed);
  EXPECT_EQ(palette, (std::vector<platform::RGBQUAD>{{3, 2, 1, 0}, {7, 128, 250, 0}}));
  // A quantizer given no rows yields an empty palette, whatever the limit.
  EXPECT_TRUE(TColorQuantizer().MakePalette(256).empty());
}

}  // namespace
}  // namespace tessel::test
