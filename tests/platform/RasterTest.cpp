/*
 * Tests the platform's raster calls by drawing into small bitmaps built with the shared fixtures
 * and comparing whole pixel vectors with expectations. Each test makes its own surfaces, so no
 * state carries between tests beyond DC settings made inside a test. Expected results come from
 * one of three places: colour lists written out by hand, a pixel-by-pixel model of the copy, or a
 * second route through the code. The second route is usually the same blit into a 24-bit and a
 * 32-bit destination, so fast same-format paths and general conversion paths must agree. The tests
 * cover clipping, overlap, raster operations, monochrome conversion, stretch modes, masks, colour
 * keys, fills and palette lookup.
 */
#include "tessel/platform/Raster.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "platform/PlatformFixtures.h"
#include "platform/Stretch.h"

namespace tessel::platform {
namespace {

using testing::MakeFilled;
using testing::MakeMonochrome;
using testing::MakeSurface;
using testing::Pattern;
using testing::Surface;

// Arbitrary distinct colours. Z fills destinations so that pixels a blit leaves alone stay
// recognisable.
constexpr COLORREF A = RGB(10, 20, 30);
constexpr COLORREF B = RGB(40, 50, 60);
constexpr COLORREF C = RGB(70, 80, 90);
constexpr COLORREF D = RGB(100, 110, 120);
constexpr COLORREF Z = RGB(1, 2, 3);
constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);

TEST(PlatformBitBlt, ClipsToBothBitmapsLikeAPixelByPixelCopy) {
  struct Case {
    int32_t x, y, w, h, sx, sy;
  };
  // Rectangles lie inside the destination, hang off each of its edges, start at negative or
  // out-of-range source points, or miss the source entirely. For {0, 0, 3, 3, -2, -1}, the first
  // two columns and the first row map to negative source coordinates and must keep Z.
  const Case cases[] = {
      {0, 0, 5, 4, 0, 0}, {-2, -1, 5, 4, 0, 0}, {3, 2, 5, 4, 0, 0},
      {1, 1, 9, 9, 2, 1}, {0, 0, 3, 3, -2, -1}, {2, 0, 4, 4, 3, 2},
      {0, 0, 5, 4, 6, 0}, {-9, 0, 3, 3, 0, 0},  {1, 1, 2, 2, 4, 3},
  };
  // These are the reference pixels. Each depth below gets its own copy of them, so any rounding at
  // that depth shows up in the surface the expectation reads.
  const Surface src = MakeFilled(5, 4, Pattern(5, 4, 1));
  for (uint16_t depth : {24, 32, 16}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << "depth " << depth << " rect " << c.x << "," << c.y << " "
                                        << c.w << "x" << c.h << " from " << c.sx << "," << c.sy);
      // Same format exercises the row copy, other depths the conversion.
      Surface dst = MakeSurface(6, 5, 24);
      dst.Fill(std::vector<COLORREF>(30, Z));
      // The expectation starts as an exact copy of the Z-filled destination and is then edited
      // pixel by pixel. Only pixels inside both the rectangle and the source may differ from it.
      Surface expected = MakeSurface(6, 5, 24);
      expected.Fill(dst.Pixels());
      Surface source = MakeSurface(5, 4, depth);
      // Filling at the source's own depth rounds colours at 16 bits. The model below reads this
      // surface, not src, so that rounding is part of the expected result.
      source.Fill(src.Pixels());
      ASSERT_TRUE(BitBlt(dst.hdc(), c.x, c.y, c.w, c.h, source.hdc(), c.sx, c.sy, SRCCOPY));
      for (int32_t y = 0; y < 5; ++y) {
        for (int32_t x = 0; x < 6; ++x) {
          // Destination (x, y) maps to source (sx + x - c.x, sy + y - c.y). For case {-2, -1, 5,
          // 4, 0, 0}, pixel (0, 0) takes source pixel (2, 1).
          const int32_t px = c.sx + x - c.x, py = c.sy + y - c.y;
          const bool inRect = x >= c.x && x < c.x + c.w && y >= c.y && y < c.y + c.h;
          const bool inSource = px >= 0 && py >= 0 && px < 5 && py < 4;
          if (inRect && inSource) SetPixel(expected.hdc(), x, y, source.At(px, py));
        }
      }
      EXPECT_EQ(dst.Pixels(), expected.Pixels());
    }
  }
}

TEST(PlatformBitBlt, CopiesWithinOneBitmapAsIfFromASnapshot) {
  Surface s = MakeFilled(4, 1, {A, B, C, D});
  // Copying A B C one pixel to the right over itself must read the original values. A plain
  // left-to-right loop would smear A across and give A A A A instead of A A B C.
  ASSERT_TRUE(BitBlt(s.hdc(), 1, 0, 3, 1, s.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(s.Pixels(), (std::vector<COLORREF>{A, A, B, C}));
  // This is the opposite overlap, reading from the right: A A B C becomes A B C C.
  ASSERT_TRUE(BitBlt(s.hdc(), 0, 0, 3, 1, s.hdc(), 1, 0, SRCCOPY));
  EXPECT_EQ(s.Pixels(), (std::vector<COLORREF>{A, B, C, C}));
}

TEST(PlatformBitBlt, AppliesEachRasterOperation) {
  constexpr COLORREF S = RGB(0xF0, 0x0F, 0x3C);
  constexpr COLORREF Dst = RGB(0xAA, 0x55, 0x0F);
  constexpr COLORREF P = RGB(0x12, 0x34, 0x56);
  // Applies op to each channel pair, building the expected colour from the raster operation's bit
  // formula.
  auto each = [](COLORREF a, COLORREF b, auto op) {
    return RGB(op(GetRValue(a), GetRValue(b)), op(GetGValue(a), GetGValue(b)),
               op(GetBValue(a), GetBValue(b)));
  };
  struct Case {
    const char* name;
    uint32_t rop;
    COLORREF expected;
  };
  // Each operation is checked against its per-channel formula on the fixed S, Dst and P. The last
  // entry passes its code as a bare number, labelled generic, and expects ~S | D in each channel.
  const Case cases[] = {
      {"SRCCOPY", SRCCOPY, S},
      {"SRCAND", SRCAND, each(S, Dst, [](uint8_t s, uint8_t d) { return uint8_t(s & d); })},
      {"SRCPAINT", SRCPAINT, each(S, Dst, [](uint8_t s, uint8_t d) { return uint8_t(s | d); })},
      {"SRCINVERT", SRCINVERT, each(S, Dst, [](uint8_t s, uint8_t d) { return uint8_t(s ^ d); })},
      {"NOTSRCCOPY", NOTSRCCOPY, each(S, S, [](uint8_t s, uint8_t) { return uint8_t(~s); })},
      {"DSTINVERT", DSTINVERT, each(Dst, Dst, [](uint8_t d, uint8_t) { return uint8_t(~d); })},
      {"PATCOPY", PATCOPY, P},
      {"BLACKNESS", BLACKNESS, kBlack},
      {"WHITENESS", WHITENESS, kWhite},
      {"DSTCOPY", DSTCOPY, Dst},
      {"MERGEPAINT (generic)", 0x00BB0226,
       each(S, Dst, [](uint8_t s, uint8_t d) { return uint8_t(~s | d); })},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface src = MakeFilled(2, 1, {S, S});
    // The destination has three pixels but the blit covers two, starting at x = 1. Pixel 0 must
    // therefore stay Dst for every operation.
    Surface dst = MakeFilled(3, 1, {Dst, Dst, Dst});
    // The brush supplies P for PATCOPY. Operations that ignore the pattern are unaffected by it.
    SetBrushColor(dst.hdc(), P);
    ASSERT_TRUE(BitBlt(dst.hdc(), 1, 0, 2, 1, src.hdc(), 0, 0, c.rop));
    EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{Dst, c.expected, c.expected}));
  }
}

TEST(PlatformBitBlt, MonochromeConversionRules) {
  // Monochrome source: 0 bits take the destination's text colour, 1 bits its background colour.
  Surface mono = MakeMonochrome(2, 1, {0, 1});
  SetTextColor(mono.hdc(), kGreen);  // the source DC's colours play no part
  Surface colour = MakeSurface(2, 1);
  SetTextColor(colour.hdc(), kRed);
  SetBkColor(colour.hdc(), kBlue);
  // The mono bits {0, 1} land as the destination's {text, background} colours, which here are
  // {kRed, kBlue}.
  ASSERT_TRUE(BitBlt(colour.hdc(), 0, 0, 2, 1, mono.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(colour.Pixels(), (std::vector<COLORREF>{kRed, kBlue}));

  // Colour source into a monochrome bitmap: 1 where the pixel is the source's background colour.
  Surface source = MakeFilled(3, 1, {kGreen, kRed, kWhite});
  // Only kGreen, the source's background, maps to 1, which reads as white. Red and white both
  // become 0, overwriting the target's earlier {0, 1, 0}.
  SetBkColor(source.hdc(), kGreen);
  Surface target = MakeMonochrome(3, 1, {0, 1, 0});
  ASSERT_TRUE(BitBlt(target.hdc(), 0, 0, 3, 1, source.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(target.Pixels(), (std::vector<COLORREF>{kWhite, kBlack, kBlack}));

  // Monochrome to monochrome copies the bits whatever the colours.
  Surface bits = MakeMonochrome(9, 1, {1, 0, 1, 1, 0, 0, 1, 0, 1});
  // The empty bit list leaves the new bitmap as created. Its pixel 0 lies outside the blit, and
  // the test expects it to be black.
  Surface copy = MakeMonochrome(9, 1, {});
  SetTextColor(copy.hdc(), kRed);
  SetBkColor(copy.hdc(), kRed);
  // Source bits 0..7 land at columns 1..8, so the expected row is black followed by 1 0 1 1 0 0 1
  // 0 shown as white and black. The red text and background colours would change this if they were
  // applied.
  ASSERT_TRUE(BitBlt(copy.hdc(), 1, 0, 8, 1, bits.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(copy.Pixels(), (std::vector<COLORREF>{kBlack, kWhite, kBlack, kWhite, kWhite, kBlack,
                                                  kBlack, kWhite, kBlack}));

  // A 1-bit DIB section is indexed like any other: its colour table decides.
  Surface dib = MakeSurface(2, 1, 1, {{0, 0, 255, 0}, {0, 255, 0, 0}});
  // Byte 0x40 sets only bit 6. Pixel 0 reads bit 7 = 0, giving entry 0, which is red because
  // RGBQUAD lists blue first. Pixel 1 reads bit 6 = 1, giving entry 1, which is green.
  dib.bitmap->Row(0)[0] = 0x40;
  Surface out = MakeSurface(2, 1);
  ASSERT_TRUE(BitBlt(out.hdc(), 0, 0, 2, 1, dib.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(out.Pixels(), (std::vector<COLORREF>{kRed, kGreen}));
}

TEST(PlatformBitBlt, DrawsNothingWithoutPixels) {
  Surface src = MakeFilled(2, 2, {A, B, C, D});
  // This memory DC has no bitmap selected. Blits into it report success but have nothing to write,
  // and pixel reads and writes return CLR_INVALID.
  auto empty = CreateCompatibleDC(nullptr);
  EXPECT_TRUE(BitBlt(empty.get(), 0, 0, 2, 2, src.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(empty.get(), 0, 0), CLR_INVALID);
  EXPECT_EQ(SetPixel(empty.get(), 0, 0, A), CLR_INVALID);
  // The screen DC behaves the same way here: drawing succeeds and reading gives CLR_INVALID.
  EXPECT_TRUE(BitBlt(GetScreenDC(), 0, 0, 2, 2, src.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(GetPixel(GetScreenDC(), 0, 0), CLR_INVALID);
  Surface dst = MakeFilled(2, 2, {Z, Z, Z, Z});
  // An empty source also succeeds and leaves the destination untouched.
  EXPECT_TRUE(BitBlt(dst.hdc(), 0, 0, 2, 2, empty.get(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Pixels(), std::vector<COLORREF>(4, Z));
  // Only a null DC, on either side, makes BitBlt fail.
  EXPECT_FALSE(BitBlt(nullptr, 0, 0, 2, 2, src.hdc(), 0, 0, SRCCOPY));
  EXPECT_FALSE(BitBlt(dst.hdc(), 0, 0, 2, 2, nullptr, 0, 0, SRCCOPY));
  // Reads outside the 2 x 2 bitmap, past the right edge or above the top, give CLR_INVALID.
  EXPECT_EQ(src.At(2, 0), CLR_INVALID);
  EXPECT_EQ(src.At(0, -1), CLR_INVALID);
}

TEST(PlatformStretchBlt, NearestPixelMirrorsEnlargesAndShrinks) {
  // Each case gives the destination rectangle, the source rectangle and the destination size. A
  // negative extent mirrors along its axis, and negative extents on both sides cancel out.
  struct Case {
    const char* name;
    int32_t x, y, w, h, sx, sy, sw, sh;
    int32_t dstWidth, dstHeight;
    std::vector<COLORREF> expected;
  };
  // Source: A B / C D
  const Case cases[] = {
      {"mirror x", 2, 0, -2, 2, 0, 0, 2, 2, 2, 2, {B, A, D, C}},
      {"mirror y", 0, 2, 2, -2, 0, 0, 2, 2, 2, 2, {C, D, A, B}},
      {"mirror by source", 0, 0, 2, 2, 2, 2, -2, -2, 2, 2, {D, C, B, A}},
      {"both negative", 2, 0, -2, 2, 2, 0, -2, 2, 2, 2, {A, B, C, D}},
      {"double", 0, 0, 4, 4, 0, 0, 2, 2, 4, 4, {A, A, B, B, A, A, B, B, C, C, D, D, C, C, D, D}},
      {"triple width", 0, 0, 6, 1, 0, 0, 2, 1, 6, 1, {A, A, A, B, B, B}},
      {"halve", 0, 0, 1, 1, 0, 0, 2, 2, 1, 1, {D}},
      {"clipped", -1, 0, 4, 2, 0, 0, 2, 2, 2, 2, {A, B, C, D}},
      {"source clipped", 0, 0, 4, 2, 1, 0, 2, 2, 4, 2, {B, B, Z, Z, D, D, Z, Z}},
  };
  // In "clipped", the 4-wide target starts at x = -1 and each source column covers two target
  // columns. A fills columns -1..0 and B fills 1..2, so the visible row is A B. In "source
  // clipped", source column 2 is outside the bitmap, and its target columns keep Z.
  const Surface src = MakeFilled(2, 2, {A, B, C, D});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface dst =
        MakeFilled(c.dstWidth, c.dstHeight, std::vector<COLORREF>(c.dstWidth * c.dstHeight, Z));
    // COLORONCOLOR picks one source pixel per target pixel. Shrinking 2 x 2 to 1 x 1 this way
    // gives D, the bottom-right pixel.
    SetStretchBltMode(dst.hdc(), COLORONCOLOR);
    ASSERT_TRUE(
        StretchBlt(dst.hdc(), c.x, c.y, c.w, c.h, src.hdc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    EXPECT_EQ(dst.Pixels(), c.expected);
  }
}

TEST(PlatformStretchBlt, ShrinkingModesCombineTheCoveredPixels) {
  // 2 x 2 source to one pixel.
  const uint8_t red[4] = {0xF0, 0x3C, 100, 0}, green[4] = {0x0F, 0xFF, 0, 100},
                blue[4] = {0xFF, 0, 50, 201};
  std::vector<COLORREF> source;
  for (int i = 0; i < 4; ++i) source.push_back(RGB(red[i], green[i], blue[i]));
  // Combines the four samples in pairs. For AND and OR, the grouping does not change the result.
  auto fold = [](const uint8_t* v, auto op) { return uint8_t(op(op(v[0], v[1]), op(v[2], v[3]))); };
  // Takes the mean of four values, rounded half up. For red: (240 + 60 + 100 + 0 + 2) / 4 = 100.
  auto rounded = [](const uint8_t* v) { return uint8_t((v[0] + v[1] + v[2] + v[3] + 2) / 4); };
  auto both = [](int a, int b) { return a & b; };
  auto either = [](int a, int b) { return a | b; };
  struct Case {
    int mode;
    COLORREF expected;
  };
  // HALFTONE averages each channel, BLACKONWHITE ANDs it and WHITEONBLACK ORs it. COLORONCOLOR
  // picks the last pixel, matching the "halve" case above.
  const Case cases[] = {
      {HALFTONE, RGB(rounded(red), rounded(green), rounded(blue))},
      {BLACKONWHITE, RGB(fold(red, both), fold(green, both), fold(blue, both))},
      {WHITEONBLACK, RGB(fold(red, either), fold(green, either), fold(blue, either))},
      {COLORONCOLOR, source[3]},
  };
  const Surface src = MakeFilled(2, 2, source);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // Each mode gets a fresh 1 x 1 target, because the mode is a setting of the destination DC.
    Surface dst = MakeFilled(1, 1, {Z});
    SetStretchBltMode(dst.hdc(), c.mode);
    ASSERT_TRUE(StretchBlt(dst.hdc(), 0, 0, 1, 1, src.hdc(), 0, 0, 2, 2, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), c.expected);
  }
}

TEST(PlatformStretchBlt, HalftoneAveragesEachBoxSeparately) {
  // 4 x 1 to 2 x 1: each destination pixel averages its own two source pixels.
  Surface src = MakeFilled(4, 1, {RGB(0, 0, 0), RGB(100, 50, 3), RGB(200, 200, 200), RGB(0, 0, 0)});
  Surface dst = MakeFilled(2, 1, {Z, Z});
  SetStretchBltMode(dst.hdc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, 4, 1, SRCCOPY));
  // In the blue channel, (0 + 3) / 2 = 1.5 is expected as 2, so halves round up. The second pixel
  // averages 200 and 0 to 100, with nothing carried over from the first box.
  EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{RGB(50, 25, 2), RGB(100, 100, 100)}));
  // Enlarging in halftone mode repeats pixels.
  Surface big = MakeFilled(4, 1, {Z, Z, Z, Z});
  SetStretchBltMode(big.hdc(), HALFTONE);
  // The shrunk result becomes the source here. Enlarging two pixels to four duplicates each one
  // rather than blending neighbours.
  ASSERT_TRUE(StretchBlt(big.hdc(), 0, 0, 4, 1, dst.hdc(), 0, 0, 2, 1, SRCCOPY));
  EXPECT_EQ(big.Pixels(), (std::vector<COLORREF>{RGB(50, 25, 2), RGB(50, 25, 2), RGB(100, 100, 100),
                                                 RGB(100, 100, 100)}));
}

// Boxes of up to kMaxBoxSamples pixels a side combine every pixel: one odd pixel in the last row
// and column of such a box still changes the result.
TEST(PlatformStretchBlt, CombinesEveryPixelOfBoxesUpToTheSampleLimit) {
  // The source is a single box, side pixels square, shrunk to one target pixel.
  constexpr int32_t side = detail::kMaxBoxSamples;
  std::vector<COLORREF> pixels(side * side, RGB(200, 100, 0));
  pixels.back() = RGB(0, 255, 17);
  const Surface src = MakeFilled(side, side, pixels);
  const int32_t others = side * side - 1;
  auto average = [&](int base, int odd) {
    // Rounded mean of side * side pixels, one of them odd. Adding half the count before dividing
    // rounds half up, as in the HALFTONE checks above.
    return (base * others + odd + side * side / 2) / (side * side);
  };
  // AND of 200 with 0 is 0, and AND of 100 with 255 is 100, giving RGB(0, 100, 0). OR gives 200,
  // 255 and 17.
  const struct {
    int mode;
    COLORREF expected;
  } cases[] = {
      {HALFTONE, RGB(average(200, 0), average(100, 255), average(0, 17))},
      {BLACKONWHITE, RGB(0, 100, 0)},
      {WHITEONBLACK, RGB(200, 255, 17)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    Surface dst = MakeFilled(1, 1, {Z});
    SetStretchBltMode(dst.hdc(), c.mode);
    ASSERT_TRUE(StretchBlt(dst.hdc(), 0, 0, 1, 1, src.hdc(), 0, 0, side, side, SRCCOPY));
    EXPECT_EQ(dst.At(0, 0), c.expected);
  }
}

// Far wider boxes average evenly spaced samples: ramps across both axes still come out close to
// their true means.
TEST(PlatformStretchBlt, WideShrinkAveragesSamplesSpreadAcrossTheBox) {
  // The 100000-pixel width makes each of the four target pixels cover 25000 source columns.
  constexpr int32_t width = 100000, height = 40;
  Surface src = MakeSurface(width, height, 24);
  for (int32_t y = 0; y < height; ++y) {
    // Rows are written directly in blue, green, red byte order. Blue falls as red rises across x,
    // and green rises down y from 0 to 255.
    uint8_t* row = src.bitmap->Row(y);
    for (int32_t x = 0; x < width; ++x) {
      // Red is 256 * x / width rounded down, running from 0 to 255 across the row.
      const auto red = static_cast<uint8_t>(int64_t{x} * 256 / width);
      row[3 * x] = static_cast<uint8_t>(255 - red);
      row[3 * x + 1] = static_cast<uint8_t>(y * 255 / (height - 1));
      row[3 * x + 2] = red;
    }
  }
  Surface dst = MakeFilled(4, 1, std::vector<COLORREF>(4, Z));
  SetStretchBltMode(dst.hdc(), HALFTONE);
  ASSERT_TRUE(StretchBlt(dst.hdc(), 0, 0, 4, 1, src.hdc(), 0, 0, width, height, SRCCOPY));
  for (int32_t q = 0; q < 4; ++q) {
    SCOPED_TRACE(q);
    const COLORREF c = dst.At(q, 0);
    // Quarter q spans red values 64q to 64q + 63, with a mean of about 64q + 31.5. Green averages
    // about 127 over the 40 truncated row values, hence its looser tolerance.
    EXPECT_NEAR(GetRValue(c), 64 * q + 32, 2);
    EXPECT_NEAR(GetGValue(c), 127, 3);
    EXPECT_NEAR(GetBValue(c), 255 - (64 * q + 32), 2);
  }
}

// A 1-bit row of 1.6 billion pixels drawn 16 pixels wide: each mode reads a bounded number of
// source pixels instead of buffering or visiting the whole row.
TEST(PlatformStretchBlt, HugeSourceRowsCostWhatTheDestinationNeeds) {
  // A 1-bit row of 0x60000000 pixels takes width / 8 bytes. The fill below starts at byte width /
  // 16, the middle of the row, and runs to its end.
  constexpr int32_t width = 0x60000000;
  // Entry 0 is red and entry 1 is blue, because RGBQUAD stores blue first. The left half therefore
  // reads red and the right half blue.
  Surface src = MakeSurface(width, 1, 1, {{0, 0, 255, 0}, {255, 0, 0, 0}});
  ASSERT_TRUE(src.bitmap);
  std::fill_n(src.bitmap->Row(0) + width / 16, width / 16, uint8_t{0xFF});  // right half: 1
  const struct {
    const char* name;
    int mode;
    bool transparent;
  } cases[] = {
      {"nearest", COLORONCOLOR, false},    {"average", HALFTONE, false},
      {"and", BLACKONWHITE, false},        {"or", WHITEONBLACK, false},
      {"transparent", COLORONCOLOR, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The target is 16 x 2 at 32 bits. Each target column stands for width / 16 source pixels, and
    // the single source row is drawn into both target rows.
    Surface dst = MakeFilled(16, 2, std::vector<COLORREF>(32, Z), 32);
    SetStretchBltMode(dst.hdc(), c.mode);
    // With key kRed, TransparentBlt leaves the red left half undrawn, so those target pixels keep
    // Z.
    ASSERT_TRUE(c.transparent
                    ? TransparentBlt(dst.hdc(), 0, 0, 16, 2, src.hdc(), 0, 0, width, 1, kRed)
                    : StretchBlt(dst.hdc(), 0, 0, 16, 2, src.hdc(), 0, 0, width, 1, SRCCOPY));
    std::vector<COLORREF> expected;
    // Columns 8..15 of each row are blue. Columns 0..7 are red, or Z when red is the key.
    for (int32_t i = 0; i < 32; ++i)
      expected.push_back(i % 16 >= 8 ? kBlue : c.transparent ? Z : kRed);
    EXPECT_EQ(dst.Pixels(), expected);
  }
}

// The same-format row copies and the general conversion path must agree: 24 -> 24 takes the byte
// gathering path, 24 -> 32 the per-row conversion.
TEST(PlatformStretchBlt, FastAndGeneralPathsAgree) {
  struct Case {
    int32_t x, y, w, h, sx, sy, sw, sh;
  };
  // The cases mix enlarging and shrinking, negative target and source extents, and rectangles that
  // start outside the target or the source.
  const Case cases[] = {
      {0, 0, 17, 13, 0, 0, 7, 5},   {3, -2, 30, 20, 1, 1, 9, 8},  {20, 0, -17, 13, 0, 0, 9, 9},
      {0, 13, 13, -13, 2, 1, 6, 7}, {-5, -5, 40, 40, 0, 0, 9, 9}, {0, 0, 5, 4, 8, 7, -8, -7},
      {0, 0, 7, 5, 0, 0, 9, 9},     {1, 1, 16, 9, -3, -2, 9, 9},
  };
  const Surface src = MakeFilled(9, 9, Pattern(9, 9, 7));
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.x << "," << c.y << " " << c.w << "x" << c.h);
    // Pattern colours use full 8-bit channels, so the 24-bit and 32-bit targets start with
    // identical pixels. Any later difference must come from the blit.
    Surface fast = MakeFilled(20, 16, Pattern(20, 16, 3));
    Surface general = MakeSurface(20, 16, 32);
    general.Fill(fast.Pixels());
    for (Surface* dst : {&fast, &general}) {
      SetStretchBltMode(dst->hdc(), COLORONCOLOR);
      ASSERT_TRUE(
          StretchBlt(dst->hdc(), c.x, c.y, c.w, c.h, src.hdc(), c.sx, c.sy, c.sw, c.sh, SRCCOPY));
    }
    EXPECT_EQ(fast.Pixels(), general.Pixels());
  }
}

TEST(PlatformMaskBlt, ChoosesTheOperationByMaskBit) {
  Surface src = MakeFilled(4, 2, {A, B, C, D, A, B, C, D});
  // Nonzero entries become 1 bits. With mx = 1, row 0 reads 1 0 1 0 and row 1 reads 0 0 1 1. With
  // mx = 0, they read 1 1 0 1 and 1 0 0 1.
  Surface mask = MakeMonochrome(5, 2, {9, 1, 0, 1, 0, 9, 0, 0, 1, 1});
  struct Case {
    const char* name;
    uint32_t rop4;
    int32_t mx;
    std::vector<COLORREF> expected;
  };
  // DSTINVERT of Z = RGB(1, 2, 3) replaces each channel with 255 minus its value.
  const COLORREF notZ = RGB(254, 253, 252);
  const Case cases[] = {
      // Mask bit 1 keeps the destination, 0 copies the source.
      {"keep/copy", MAKEROP4(DSTCOPY, SRCCOPY), 1, {Z, B, Z, D, A, B, Z, Z}},
      {"offset mask", MAKEROP4(DSTCOPY, SRCCOPY), 0, {Z, Z, C, Z, Z, B, C, Z}},
      {"invert/black",
       MAKEROP4(DSTINVERT, BLACKNESS),
       1,
       {notZ, kBlack, notZ, kBlack, kBlack, kBlack, notZ, notZ}},
      {"copy/pattern", MAKEROP4(SRCCOPY, PATCOPY), 1, {A, kRed, C, kRed, kRed, kRed, C, D}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface dst = MakeFilled(4, 2, std::vector<COLORREF>(8, Z));
    // The brush colour kRed is what PATCOPY writes in the copy/pattern case.
    SetBrushColor(dst.hdc(), kRed);
    ASSERT_TRUE(
        MaskBlt(dst.hdc(), 0, 0, 4, 2, src.hdc(), 0, 0, mask.bitmap.get(), c.mx, 0, c.rop4));
    EXPECT_EQ(dst.Pixels(), c.expected);
  }
  // A mask that is not monochrome is refused.
  Surface dst = MakeSurface(4, 2);
  // Passing the colour source bitmap as the mask makes MaskBlt return false.
  EXPECT_FALSE(MaskBlt(dst.hdc(), 0, 0, 4, 2, src.hdc(), 0, 0, src.bitmap.get(), 0, 0,
                       MAKEROP4(DSTCOPY, SRCCOPY)));
}

TEST(PlatformTransparentBlt, SkipsKeyPixelsWhileStretching) {
  const COLORREF key = RGB(255, 0, 255);
  // Three source pixels are stretched to six columns and two rows. Each takes two columns, so only
  // columns 2 and 3 come from A.
  Surface src = MakeFilled(3, 1, {key, A, key});
  for (uint16_t depth : {24, 32, 16}) {
    SCOPED_TRACE(depth);
    Surface dst = MakeSurface(6, 2, depth);
    dst.Fill(std::vector<COLORREF>(12, RGB(8, 8, 8)));
    ASSERT_TRUE(TransparentBlt(dst.hdc(), 0, 0, 6, 2, src.hdc(), 0, 0, 3, 1, key));
    // A is read back from the target rather than compared directly, because at 16 bits it is
    // stored rounded.
    const COLORREF a = dst.At(2, 0);
    EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{RGB(8, 8, 8), RGB(8, 8, 8), a, a, RGB(8, 8, 8),
                                                   RGB(8, 8, 8), RGB(8, 8, 8), RGB(8, 8, 8), a, a,
                                                   RGB(8, 8, 8), RGB(8, 8, 8)}));
    // Rules out the outcome where nothing was drawn and a would equal the background.
    EXPECT_NE(a, RGB(8, 8, 8));
  }
}

// 24 -> 24 and 32 -> 32 have their own one-pass loops; the general path must give the same.
TEST(PlatformTransparentBlt, FastAndGeneralPathsAgree) {
  const COLORREF key = RGB(255, 0, 255);
  struct Case {
    int32_t x, y, w, h, sx, sy, sw, sh;
  };
  const Case cases[] = {
      {0, 0, 11, 9, 0, 0, 11, 9}, {-3, 2, 11, 9, 0, 0, 11, 9},   {0, 0, 22, 18, 0, 0, 11, 9},
      {5, 1, 7, 4, 2, 2, 9, 7},   {20, 0, -15, 14, 1, 0, 10, 9},
  };
  for (uint16_t depth : {24, 32}) {
    const uint16_t other = depth == 24 ? 32 : 24;
    // The source stays at the fast depth, so only the destination format differs between the two
    // targets. Pattern repeats the key colour, so every case has key pixels to skip.
    Surface src = MakeFilled(11, 9, Pattern(11, 9, 5), depth);
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message()
                   << depth << ": " << c.x << "," << c.y << " " << c.w << "x" << c.h);
      Surface fast = MakeFilled(20, 16, Pattern(20, 16, 9), depth);
      Surface general = MakeFilled(20, 16, fast.Pixels(), other);
      for (Surface* dst : {&fast, &general}) {
        ASSERT_TRUE(
            TransparentBlt(dst->hdc(), c.x, c.y, c.w, c.h, src.hdc(), c.sx, c.sy, c.sw, c.sh, key));
      }
      EXPECT_EQ(fast.Pixels(), general.Pixels());
    }
  }
}

TEST(PlatformFills, PatBltFillRectAndSetPixelMapToTheTarget) {
  Surface dst = MakeFilled(3, 2, std::vector<COLORREF>(6, Z));
  SetBrushColor(dst.hdc(), kBlue);
  // A negative width runs leftward from x = 2, covering columns 0 and 1 of row 0.
  ASSERT_TRUE(PatBlt(dst.hdc(), 2, 0, -2, 1, PATCOPY));
  // This fill is clipped to the single pixel (2, 1).
  ASSERT_TRUE(PatBlt(dst.hdc(), 2, 1, 5, 5, WHITENESS));
  // This fill is clipped to pixel (0, 1). The parts of the rectangle outside the bitmap draw
  // nothing.
  FillRect(dst.hdc(), RECT{-1, 1, 1, 9}, kRed);
  EXPECT_EQ(dst.Pixels(), (std::vector<COLORREF>{kBlue, kBlue, Z, kRed, Z, kWhite}));
  // The call passes SRCCOPY, and PatBlt returns false for it.
  EXPECT_FALSE(PatBlt(dst.hdc(), 0, 0, 1, 1, SRCCOPY));

  // Indexed targets take the nearest table entry, and SetPixel reports it.
  Surface indexed = MakeSurface(2, 1, 8, {{0, 0, 0, 0}, {0, 0, 200, 0}, {250, 250, 250, 0}});
  // RGB(180, 30, 0) is closest to entry 1, which is red 200. SetPixel returns the colour actually
  // stored.
  EXPECT_EQ(SetPixel(indexed.hdc(), 0, 0, RGB(180, 30, 0)), RGB(200, 0, 0));
  FillRect(indexed.hdc(), RECT{1, 0, 2, 1}, RGB(255, 255, 255));
  EXPECT_EQ(indexed.At(1, 0), RGB(250, 250, 250));
  // White maps to entry 2, and the stored byte is that index.
  EXPECT_EQ(indexed.bitmap->Row(0)[1], 2);
}

TEST(PlatformFills, PaletteIndexColoursUseTheSelectedPalette) {
  const std::vector<PALETTEENTRY> entries = {{1, 2, 3, 0}, {200, 100, 50, 0}};
  auto palette = CreatePalette(entries);
  Surface dst = MakeSurface(1, 1);
  // With the palette selected, PALETTEINDEX(1) resolves to entry 1. PALETTEENTRY lists red first,
  // so that is red 200, green 100, blue 50.
  SelectPalette(dst.hdc(), palette.get(), false);
  SetPixel(dst.hdc(), 0, 0, PALETTEINDEX(1));
  EXPECT_EQ(dst.At(0, 0), RGB(200, 100, 50));
  // Deselecting the palette means index 13 is no longer looked up in the two entries above.
  SelectPalette(dst.hdc(), nullptr, false);
  EXPECT_EQ(ResolveColor(dst.hdc(), PALETTEINDEX(13)), RGB(255, 0, 0));
}

// Rows wide enough for the 16-pixel groups of the 24-bit key test: groups without the key, with
// one, and with colours whose bytes spell the key across a pixel boundary (FF 00 | FF ...).
TEST(PlatformTransparentBlt, WideRowsAgreeWithTheGeneralPath) {
  const COLORREF key = RGB(255, 0, 255);
  // 53 pixels make three 16-pixel groups plus a five-pixel tail.
  const int32_t width = 53;
  std::vector<COLORREF> pixels = Pattern(width, 4, 11);
  for (int32_t x = 0; x < width; ++x) {
    // Each of these pixels is stored as the bytes FF FF 00. Neighbouring pixels therefore give FF
    // FF 00 FF FF 00, so the key's bytes FF 00 FF straddle every boundary while no pixel is the
    // key.
    pixels[static_cast<size_t>(x)] = RGB(0, 255, 255);          // blue FF, green 00 ... no key
    pixels[static_cast<size_t>(width + x)] = RGB(254, 0, 255);  // two bytes of three
  }
  // One real key pixel sits at x = 17 of row 1, the second pixel of the second group.
  pixels[static_cast<size_t>(width + 17)] = key;
  // Row 2 alternates RGB(255, 255, 0) with Pattern pixels. Row 3 is left as plain Pattern.
  for (int32_t x = 0; x < width; x += 2)
    pixels[static_cast<size_t>(2 * width + x)] = RGB(255, 255, 0);
  Surface src = MakeFilled(width, 4, pixels, 24);
  // Draws once at 1:1 and once doubled in both directions into the 106 x 8 target.
  for (const auto& [w, h] : {std::pair{width, 4}, std::pair{2 * width, 8}}) {
    Surface fast = MakeFilled(2 * width, 8, Pattern(2 * width, 8, 3), 24);
    Surface general = MakeFilled(2 * width, 8, fast.Pixels(), 32);
    for (Surface* dst : {&fast, &general})
      ASSERT_TRUE(TransparentBlt(dst->hdc(), 0, 0, w, h, src.hdc(), 0, 0, width, 4, key));
    EXPECT_EQ(fast.Pixels(), general.Pixels()) << w << "x" << h;
  }
}

}  // namespace
}  // namespace tessel::platform
