/*
 * Checks the platform GDI drawing layer by drawing into white surfaces and comparing every pixel
 * with an expected shape. Picture and Pixels turn a surface into a pass/fail result with a
 * character map of the wrong pixels, Box builds the half-open rectangle predicate most
 * expectations use, and Select creates and selects a pen and brush whose owners the caller keeps
 * in an Objects value while drawing. The tests cover coordinate mapping and world transforms,
 * saved DC state, object selection and creation limits, rasterisation rules for shapes and lines,
 * binary raster modes, brushes, clipping, regions, and bounded running time on extreme
 * coordinates.
 */
#include "tessel/platform/Gdi.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "platform/PlatformFixtures.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kRed;
using testing::kWhite;
using testing::MakeSurface;
using testing::Surface;
using testing::White;

// The surface as text, one character per pixel: '#' where `color` is, '.' elsewhere; shown when
// a comparison fails.
std::string Picture(const Surface& s, COLORREF color) {
  // Rows end with a newline, so the text reads as a grid the size of the surface.
  std::string out;
  for (int32_t y = 0; y < s.bitmap->height; ++y) {
    for (int32_t x = 0; x < s.bitmap->width; ++x) out += s.At(x, y) == color ? '#' : '.';
    out += '\n';
  }
  return out;
}

// Checks every pixel against a predicate: `color` inside, anything else outside. Reports the
// first few pixels that differ and the picture when it is small.
::testing::AssertionResult Pixels(const Surface& s, COLORREF color,
                                  const std::function<bool(int, int)>& inside) {
  std::string wrong;
  int count = 0;
  for (int32_t y = 0; y < s.bitmap->height; ++y) {
    for (int32_t x = 0; x < s.bitmap->width; ++x) {
      // A pixel passes when its colour match agrees with the predicate: `color` inside, anything
      // else outside.
      if ((s.At(x, y) == color) == inside(x, y)) continue;
      // Every mismatch is counted, but only the first 8 coordinates are listed.
      if (++count <= 8) wrong += " (" + std::to_string(x) + "," + std::to_string(y) + ")";
    }
  }
  if (count == 0) return ::testing::AssertionSuccess();
  auto failure = ::testing::AssertionFailure() << count << " pixels differ:" << wrong;
  // The picture is added only up to 1600 pixels, such as a 40x40 surface, so large surfaces give a
  // short message.
  if (s.bitmap->width * s.bitmap->height <= 1600) failure << "\n" << Picture(s, color);
  return failure;
}

std::function<bool(int, int)> Box(int left, int top, int right, int bottom) {
  // Half-open: left and top are inside, right and bottom are not, so Box(3,4,9,7) holds 6 × 3
  // pixels.
  return [=](int x, int y) { return x >= left && x < right && y >= top && y < bottom; };
}

// Owns the created pen and brush; returning it from Select lets the caller keep them alive while
// they are selected.
struct Objects {
  std::unique_ptr<Pen> pen;
  std::unique_ptr<Brush> brush;
};

// A solid brush and a pen (PS_NULL for none) selected into the surface's DC.
Objects Select(const Surface& s, COLORREF brush, uint32_t penStyle = PS_NULL, int32_t width = 0,
               COLORREF pen = kBlack) {
  // With the default PS_NULL nothing is outlined, so shapes show the brush alone.
  Objects o{CreatePen(penStyle, width, pen), CreateSolidBrush(brush)};
  SelectObject(s.hdc(), o.pen.get());
  SelectObject(s.hdc(), o.brush.get());
  return o;
}

TEST(GdiMapping, FilledRectangleLandsOnTheMappedPixels) {
  struct Case {
    const char* name;
    std::function<void(HDC)> map;
    RECT logical;
    RECT device;
  };
  // The fixed metric modes point y upwards, hence the negative logical bottoms: at 96 pixels an
  // inch, 254 lometric, 2540 himetric, 100 loenglish and 1000 hienglish units each make 96 pixels,
  // so 254 by −127 lometric maps to 96 by 48. The reversed-corners case expects the same box as
  // the plain one.
  const std::vector<Case> cases = {
      {"text", [](HDC) {}, {3, 4, 9, 7}, {3, 4, 9, 7}},
      {"text with origins",
       [](HDC dc) {
         // Window origin (10,5) meets viewport origin (2,1), so every logical point moves by
         // (−8,−4).
         SetWindowOrgEx(dc, 10, 5);
         SetViewportOrgEx(dc, 2, 1);
       },
       {10, 5, 20, 15},
       {2, 1, 12, 11}},
      {"reversed corners", [](HDC) {}, {9, 7, 3, 4}, {3, 4, 9, 7}},
      {"lometric at 96 dpi (254 units an inch)",
       [](HDC dc) { SetMapMode(dc, MM_LOMETRIC); },
       {0, 0, 254, -127},
       {0, 0, 96, 48}},
      {"himetric",
       [](HDC dc) { SetMapMode(dc, MM_HIMETRIC); },
       {0, 0, 2540, -1270},
       {0, 0, 96, 48}},
      {"loenglish", [](HDC dc) { SetMapMode(dc, MM_LOENGLISH); }, {0, 0, 50, -100}, {0, 0, 48, 96}},
      {"hienglish",
       [](HDC dc) { SetMapMode(dc, MM_HIENGLISH); },
       {0, 0, 1000, -500},
       {0, 0, 96, 48}},
      {"twips",
       [](HDC dc) {
         // 1440 twips is one inch, 96 pixels; with y up and the viewport origin at row 96, logical
         // y 1440 lands on row 0 and y 0 on row 96, while x 720 becomes 48.
         SetMapMode(dc, MM_TWIPS);
         SetViewportOrgEx(dc, 0, 96);
       },
       {0, 1440, 720, 0},
       {0, 0, 48, 96}},
      {"anisotropic, y up",
       [](HDC dc) {
         // Scales are 50/100 = 0.5 on x and −0.5 on y with origin row 40: logical (0,0) goes to
         // (0,40) and (40,40) to (20,20).
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 100, 100);
         SetViewportExtEx(dc, 50, -50);
         SetViewportOrgEx(dc, 0, 40);
       },
       {0, 0, 40, 40},
       {0, 20, 20, 40}},
      {"isotropic keeps one scale",
       [](HDC dc) {
         // Isotropic uses one ratio for both axes, here the smaller of 200/100 and 50/100, so 100
         // logical units become 50 pixels each way.
         SetMapMode(dc, MM_ISOTROPIC);
         SetWindowExtEx(dc, 100, 100);
         SetViewportExtEx(dc, 200, 50);
       },
       {0, 0, 100, 100},
       {0, 0, 50, 50}},
      {"scaled extents",
       [](HDC dc) {
         SetMapMode(dc, MM_ANISOTROPIC);
         SetWindowExtEx(dc, 10, 10);
         SetViewportExtEx(dc, 10, 10);
         // Scaling multiplies the x extent by 3/1 and the y extent by 2/1, giving 30 and 20
         // against the window's 10; with the window origin moved to (1,1), logical (1,1)-(11,11)
         // maps to (0,0)-(30,20).
         ScaleViewportExtEx(dc, 3, 1, 2, 1);
         OffsetWindowOrgEx(dc, 1, 1);
       },
       {1, 1, 11, 11},
       {0, 0, 30, 20}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Surface s = White(100, 100);
    Objects o = Select(s, kRed);
    c.map(s.hdc());
    // Rectangle puts reversed corners in order, and without a pen the fill covers exactly the
    // mapped box.
    ASSERT_TRUE(
        Rectangle(s.hdc(), c.logical.left, c.logical.top, c.logical.right, c.logical.bottom));
    EXPECT_TRUE(Pixels(s, kRed, Box(c.device.left, c.device.top, c.device.right, c.device.bottom)));
  }
}

TEST(GdiMapping, PointsConvertBothWaysAndExtentsRefuseZero) {
  Surface s = White(4, 4);
  HDC dc = s.hdc();
  SetMapMode(dc, MM_ANISOTROPIC);
  EXPECT_FALSE(SetWindowExtEx(dc, 0, 5));
  EXPECT_TRUE(SetWindowExtEx(dc, 4, 4));
  EXPECT_TRUE(SetViewportExtEx(dc, 8, -2));
  SetViewportOrgEx(dc, 1, 100);
  // With window extent 4, viewport extent (8,−2) and viewport origin (1,100): x = 3 × 8/4 + 1 = 7
  // and y = 10 × (−2)/4 + 100 = 95. For the second point, INT32_MIN × (−2)/4 = 1073741824, plus
  // 100.
  POINT p[] = {{3, 10}, {INT32_MAX, INT32_MIN}};
  ASSERT_TRUE(LPtoDP(dc, p));
  EXPECT_EQ(p[0], (POINT{7, 95}));
  EXPECT_EQ(p[1], (POINT{INT32_MAX, 1073741924}));  // x saturates, never wraps
  POINT q[] = {{7, 95}};
  // DPtoLP inverts the same mapping, bringing (7,95) back to (3,10).
  ASSERT_TRUE(DPtoLP(dc, q));
  EXPECT_EQ(q[0], (POINT{3, 10}));
  // Fixed modes ignore extents.
  SetMapMode(dc, MM_TEXT);
  EXPECT_TRUE(SetWindowExtEx(dc, 50, 50));
  SIZE extent;
  GetWindowExtEx(dc, &extent);
  EXPECT_EQ(extent, (SIZE{1, 1}));
}

TEST(GdiMapping, WorldTransformsNeedTheAdvancedModeAndCompose) {
  Surface s = White(40, 40);
  HDC dc = s.hdc();
  const XFORM turn{0, 1, -1, 0, 20, 0};  // 90 degrees: (x, y) -> (20 - y, x)
  // In the default graphics mode the world transform cannot be set.
  EXPECT_FALSE(SetWorldTransform(dc, turn));
  SetGraphicsMode(dc, GM_ADVANCED);
  EXPECT_FALSE(SetWorldTransform(dc, XFORM{0, 0, 0, 0, 0, 0}));  // not invertible
  ASSERT_TRUE(SetWorldTransform(dc, turn));
  Objects o = Select(s, kRed);
  ASSERT_TRUE(Rectangle(dc, 2, 3, 12, 7));
  // x' = 20 - y covers (13, 17], y' = x covers [2, 12): pixels 13..16, rows 2..11.
  EXPECT_TRUE(Pixels(s, kRed, Box(13, 2, 17, 12)));

  const XFORM shift{1, 0, 0, 1, 5, 0};
  // Left-multiplying applies the shift first: its (5,0) is turned into (0,5) and added to the
  // turn's (20,0), giving translation (20,5).
  ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_LEFTMULTIPLY));  // shift, then turn
  XFORM now;
  GetWorldTransform(dc, &now);
  EXPECT_EQ(now, (XFORM{0, 1, -1, 0, 20, 5}));
  // Right-multiplying applies the shift after the turn, so it adds straight to the translation:
  // (20,5) becomes (25,5).
  ASSERT_TRUE(ModifyWorldTransform(dc, &shift, MWT_RIGHTMULTIPLY));  // turn, then shift
  GetWorldTransform(dc, &now);
  EXPECT_EQ(now, (XFORM{0, 1, -1, 0, 25, 5}));
  // Going back to GM_COMPATIBLE fails with 0 while a non-identity transform is set.
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), 0);  // a transform is still set
  ModifyWorldTransform(dc, nullptr, MWT_IDENTITY);
  // Once the transform is reset, the switch succeeds and returns the mode it replaced.
  EXPECT_EQ(SetGraphicsMode(dc, GM_COMPATIBLE), GM_ADVANCED);
}

TEST(GdiState, SaveAndRestoreBringBackEverySetting) {
  Surface s = White(10, 10);
  HDC dc = s.hdc();
  auto pen = CreatePen(PS_DASH, 0, kRed);
  SelectObject(dc, pen.get());
  // SaveDC returns the new depth, starting at 1; this save holds the defaults plus the dashed pen
  // selected just before.
  EXPECT_EQ(SaveDC(dc), 1);
  SetMapMode(dc, MM_LOMETRIC);
  SetWindowOrgEx(dc, 7, 8);
  SetROP2(dc, R2_XORPEN);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kBlue);
  SetPolyFillMode(dc, WINDING);
  IntersectClipRect(dc, 0, 0, 2, 2);
  auto other = CreatePen(PS_SOLID, 3, kBlue);
  SelectObject(dc, other.get());
  EXPECT_EQ(SaveDC(dc), 2);
  SetROP2(dc, R2_NOT);
  EXPECT_EQ(SaveDC(dc), 3);

  // Level 4 is deeper than the 3 saves, and level 0 names no save, so both fail.
  EXPECT_FALSE(RestoreDC(dc, 4));
  EXPECT_FALSE(RestoreDC(dc, 0));
  ASSERT_TRUE(RestoreDC(dc, -1));  // the latest save
  EXPECT_EQ(GetROP2(dc), R2_NOT);
  ASSERT_TRUE(RestoreDC(dc, 1));  // drops save 2 as well
  // No saves remain, so −1 finds nothing to restore.
  EXPECT_FALSE(RestoreDC(dc, -1));
  // Everything changed after save 1 reads back as it was then: default mapping, raster mode,
  // background mode, colours and fill mode, no clip and the dashed pen.
  EXPECT_EQ(GetMapMode(dc), MM_TEXT);
  EXPECT_EQ(GetROP2(dc), R2_COPYPEN);
  EXPECT_EQ(GetBkMode(dc), OPAQUE);
  EXPECT_EQ(GetTextColor(dc), kBlack);
  EXPECT_EQ(GetPolyFillMode(dc), ALTERNATE);
  EXPECT_EQ(dc->pen.style, PS_DASH);
  EXPECT_EQ(dc->clip, nullptr);
  POINT origin;
  GetWindowOrgEx(dc, &origin);
  EXPECT_EQ(origin, (POINT{0, 0}));
}

TEST(GdiObjects, SelectionReturnsThePreviousAndSurvivesDeletion) {
  Surface s = White(6, 6);
  HDC dc = s.hdc();
  auto red = CreateSolidBrush(kRed);
  // A fresh DC starts with the stock white brush, which the first selection hands back.
  HBRUSH first = SelectObject(dc, red.get());
  EXPECT_EQ(first, std::get<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  auto blue = CreateSolidBrush(kBlue);
  EXPECT_EQ(SelectObject(dc, blue.get()), red.get());
  // Selecting through the HGDIOBJ variant returns the previous brush inside a variant.
  EXPECT_EQ(std::get<HBRUSH>(SelectObject(dc, HGDIOBJ{red.get()})), blue.get());
  red.reset();  // freed while selected: the DC draws with its copy
  PatBlt(dc, 0, 0, 6, 6, PATCOPY);
  EXPECT_EQ(s.At(5, 5), kRed);

  // An index with no stock object yields the empty monostate alternative.
  EXPECT_TRUE(std::holds_alternative<std::monostate>(GetStockObject(9)));
  EXPECT_EQ(std::get<HPEN>(GetStockObject(NULL_PEN))->style, PS_NULL);
  // 6 is past the last hatch style, HS_DIAGCROSS, so creation yields null.
  EXPECT_EQ(CreateHatchBrush(6, kRed), nullptr);
  // A cosmetic pen wider than 1 is refused.
  EXPECT_EQ(ExtCreatePen(PS_COSMETIC | PS_SOLID, 3, LOGBRUSH{}), nullptr);
  const uint32_t zeros[] = {0, 0};
  // A user style whose dash lengths are all zero is refused, and so is one with 17 entries.
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, LOGBRUSH{}, zeros), nullptr);
  const std::vector<uint32_t> many(17, 1);
  EXPECT_EQ(ExtCreatePen(PS_GEOMETRIC | PS_USERSTYLE, 3, LOGBRUSH{}, many), nullptr);
}

TEST(GdiShapes, RectangleOutlinesItsOwnPixelsAndLeavesOutRightAndBottom) {
  Surface s = White(12, 10);
  Objects o = Select(s, kRed, PS_SOLID, 0, kBlack);
  // The one-pixel outline lies on columns 2 and 8 and rows 2 and 6, inside the right and bottom
  // coordinates 9 and 7; the brush fills columns 3..7 and rows 3..5.
  ASSERT_TRUE(Rectangle(s.hdc(), 2, 2, 9, 7));
  EXPECT_TRUE(Pixels(s, kRed, Box(3, 3, 8, 6)));
  EXPECT_TRUE(Pixels(s, kBlack,
                     [](int x, int y) { return Box(2, 2, 9, 7)(x, y) && !Box(3, 3, 8, 6)(x, y); }));
}

TEST(GdiShapes, EllipseIsSymmetricAndFillsItsBoundsExactly) {
  for (const RECT r : {RECT{0, 0, 21, 15}, RECT{3, 2, 17, 17}, RECT{0, 0, 2, 9}}) {
    SCOPED_TRACE(::testing::Message()
                 << r.left << "," << r.top << "," << r.right << "," << r.bottom);
    for (const uint32_t pen : {PS_NULL, PS_SOLID}) {
      Surface s = White(24, 20);
      Objects o = Select(s, kRed, pen, 0, kRed);
      ASSERT_TRUE(Ellipse(s.hdc(), r.left, r.top, r.right, r.bottom));
      // Sentinels past the 24x20 surface, so the first red pixel sets every edge.
      int32_t left = 99, right = -1, top = 99, bottom = -1;
      for (int32_t y = 0; y < 20; ++y) {
        for (int32_t x = 0; x < 24; ++x) {
          const bool on = s.At(x, y) == kRed;
          // Mirrored about the rectangle's centre.
          const int32_t mx = r.left + r.right - 1 - x, my = r.top + r.bottom - 1 - y;
          if (on) {
            // Mirroring uses left + right − 1: for {0,0,21,15}, column 0 pairs with 20 and row 0
            // with 14.
            EXPECT_EQ(s.At(mx, y), kRed) << x << "," << y;
            EXPECT_EQ(s.At(x, my), kRed) << x << "," << y;
            left = std::min(left, x);
            right = std::max(right, x + 1);
            top = std::min(top, y);
            bottom = std::max(bottom, y + 1);
          }
        }
      }
      // The red bounding box must equal the rectangle exactly, with and without an outline pen.
      EXPECT_EQ((RECT{left, top, right, bottom}), r) << Picture(s, kRed);
    }
  }
}

TEST(GdiShapes, OutlinedEllipseWithXorTouchesEachPixelOnce) {
  Surface s = White(20, 16);
  Objects o = Select(s, kRed, PS_SOLID, 0, kRed);
  SetROP2(s.hdc(), R2_XORPEN);
  Ellipse(s.hdc(), 1, 1, 19, 15);
  Ellipse(s.hdc(), 1, 1, 19, 15);
  // XOR twice gives back the background everywhere: the brush and the pen never overlap.
  EXPECT_TRUE(Pixels(s, kWhite, [](int, int) { return true; }));
}

TEST(GdiShapes, SelfOverlappingStarDependsOnTheFillMode) {
  // A five-pointed star drawn in one stroke: its pentagon centre is wound twice.
  const POINT star[] = {{20, 2}, {31, 36}, {2, 15}, {38, 15}, {9, 36}};
  // ALTERNATE leaves the twice-wound pentagon unfilled; WINDING fills it because its winding count
  // is non-zero.
  for (const int mode : {ALTERNATE, WINDING}) {
    Surface s = White(40, 40);
    Objects o = Select(s, kRed);
    SetPolyFillMode(s.hdc(), mode);
    ASSERT_TRUE(Polygon(s.hdc(), star));
    EXPECT_EQ(s.At(20, 20) == kRed, mode == WINDING) << Picture(s, kRed);
    EXPECT_EQ(s.At(20, 6), kRed);  // the top point
    EXPECT_EQ(s.At(6, 16), kRed);  // the left point
    EXPECT_EQ(s.At(20, 38), kWhite);
  }
}

TEST(GdiShapes, PolygonTakesPixelCentresInsideWithTheTopLeftRule) {
  Surface s = White(12, 12);
  Objects o = Select(s, kRed);
  const POINT square[] = {{2, 2}, {8, 2}, {8, 6}, {2, 6}};
  ASSERT_TRUE(Polygon(s.hdc(), square));
  const POINT triangle[] = {{0, 8}, {4, 8}, {0, 12}};
  ASSERT_TRUE(Polygon(s.hdc(), triangle));
  // The square covers columns 2..7 and rows 2..5; the triangle has 4 pixels on row 8 and loses one
  // each row, down to 1 on row 11.
  EXPECT_TRUE(Pixels(
      s, kRed, [](int x, int y) { return Box(2, 2, 8, 6)(x, y) || (y >= 8 && x < 4 - (y - 8)); }));
}

TEST(GdiLines, OnePixelLinesLeaveOutTheirLastPixel) {
  struct Case {
    POINT from, to;
    int pixels;
  };
  // The pixel count is the larger of |dx| and |dy| with the end left out: (1,1)→(8,4) gives 7,
  // (2,9)→(2,1) gives 8, and a zero-length line gives none.
  for (const Case& c : {Case{{1, 1}, {8, 4}, 7}, Case{{8, 4}, {1, 1}, 7}, Case{{2, 9}, {2, 1}, 8},
                        Case{{0, 5}, {11, 5}, 11}, Case{{3, 3}, {3, 3}, 0}}) {
    Surface s = White(12, 10);
    Objects o = Select(s, kWhite, PS_SOLID, 0, kBlack);
    MoveToEx(s.hdc(), c.from.x, c.from.y);
    ASSERT_TRUE(LineTo(s.hdc(), c.to.x, c.to.y));
    int count = 0;
    for (COLORREF p : s.Pixels()) count += p == kBlack;
    EXPECT_EQ(count, c.pixels) << Picture(s, kBlack);
    if (c.pixels > 0) {
      EXPECT_EQ(s.At(c.from.x, c.from.y), kBlack);
      EXPECT_EQ(s.At(c.to.x, c.to.y), kWhite);
    }
    POINT at;
    GetCurrentPositionEx(s.hdc(), &at);
    // The current position ends on the end point even though that pixel is not drawn.
    EXPECT_EQ(at, c.to);
  }
}

TEST(GdiLines, PenStylesRepeatTheirDashesAlongAPolyline) {
  struct Case {
    uint32_t style;
    std::string pattern;  // one period, '#' on
  };
  const std::vector<Case> cases = {
      {PS_DASH, std::string(18, '#') + std::string(6, '.')},
      {PS_DOT, "###..."},
      {PS_DASHDOT, std::string(9, '#') + "......###......"},
      {PS_DASHDOTDOT, std::string(9, '#') + "...###...###..."},
      {PS_ALTERNATE, "#."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.style);
    for (const int bkMode : {TRANSPARENT, OPAQUE}) {
      Surface s = White(60, 3);
      Objects o = Select(s, kWhite, c.style, 0, kBlack);
      SetBkMode(s.hdc(), bkMode);
      SetBkColor(s.hdc(), kRed);
      // Two segments: the pattern runs on across the joint.
      const POINT line[] = {{0, 1}, {25, 1}, {60, 1}};
      // The pattern carries on across the joint at x 25, so pixel x matches pattern position x mod
      // period.
      ASSERT_TRUE(Polyline(s.hdc(), line));
      std::string got, want;
      for (int32_t x = 0; x < 60; ++x) {
        const COLORREF p = s.At(x, 1);
        got += p == kBlack ? '#' : (p == kRed ? 'r' : '.');
        const char on = c.pattern[static_cast<size_t>(x) % c.pattern.size()];
        // Off positions show the background colour red only in OPAQUE mode.
        want += on == '#' ? '#' : (bkMode == OPAQUE ? 'r' : '.');
      }
      EXPECT_EQ(got, want);
    }
  }
}

TEST(GdiLines, WidePenCoversItsWidthWithRoundOrFlatEnds) {
  Surface s = White(30, 20);
  auto pen = CreatePen(PS_SOLID, 5, kBlack);
  SelectObject(s.hdc(), pen.get());
  MoveToEx(s.hdc(), 5, 10);
  LineTo(s.hdc(), 25, 10);
  // A width of 5 centred on row 10 covers rows 8..12.
  for (int32_t y = 8; y <= 12; ++y) EXPECT_EQ(s.At(15, y), kBlack) << y;
  EXPECT_EQ(s.At(15, 7), kWhite);
  EXPECT_EQ(s.At(15, 13), kWhite);
  EXPECT_EQ(s.At(3, 10), kBlack);  // the round cap reaches half the width past the end
  // (3,8) is about 2.8 pixels from the end point, beyond the round cap's radius of 2.5.
  EXPECT_EQ(s.At(3, 8), kWhite);

  Surface flat = White(30, 20);
  auto flatPen =
      ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_FLAT, 5, LOGBRUSH{BS_SOLID, kBlack, 0});
  SelectObject(flat.hdc(), flatPen.get());
  MoveToEx(flat.hdc(), 5, 10);
  LineTo(flat.hdc(), 25, 10);
  // Flat caps stop at the end points: columns 5..24, rows 8..12.
  EXPECT_TRUE(Pixels(flat, kBlack, Box(5, 8, 25, 13)));
}

TEST(GdiRop2, EveryModeCombinesPenAndDestination) {
  constexpr COLORREF P = RGB(0x0F, 0x33, 0xCC);
  constexpr COLORREF D = RGB(0x55, 0xF0, 0x0F);
  // Reference result for each of the 16 binary raster modes, computed on whole words and masked to
  // 24 bits by the caller.
  const auto op = [](int mode, uint32_t p, uint32_t d) -> uint32_t {
    switch (mode) {
      case R2_BLACK:
        return 0;
      case R2_NOTMERGEPEN:
        return ~(p | d);
      case R2_MASKNOTPEN:
        return ~p & d;
      case R2_NOTCOPYPEN:
        return ~p;
      case R2_MASKPENNOT:
        return p & ~d;
      case R2_NOT:
        return ~d;
      case R2_XORPEN:
        return p ^ d;
      case R2_NOTMASKPEN:
        return ~(p & d);
      case R2_MASKPEN:
        return p & d;
      case R2_NOTXORPEN:
        return ~(p ^ d);
      case R2_NOP:
        return d;
      case R2_MERGENOTPEN:
        return ~p | d;
      case R2_COPYPEN:
        return p;
      case R2_MERGEPENNOT:
        return p | ~d;
      case R2_MERGEPEN:
        return p | d;
      default:
        return ~0u;  // R2_WHITE
    }
  };
  // R2_BLACK through R2_WHITE, each on a 24-bit and a 32-bit surface.
  for (int mode = R2_BLACK; mode <= R2_WHITE; ++mode) {
    for (const uint16_t depth : {24, 32}) {
      Surface s = MakeSurface(4, 4, depth);
      FillRect(s.hdc(), RECT{0, 0, 4, 4}, D);
      auto pen = CreatePen(PS_SOLID, 0, P);
      Objects o = Select(s, P, PS_SOLID, 0, P);
      SetROP2(s.hdc(), mode);
      MoveToEx(s.hdc(), 0, 1);
      LineTo(s.hdc(), 4, 1);           // pen
      // The outline covers column 0 and row 2, and the inside, such as (1,3), takes the brush;
      // brush and pen share colour P, so all three checks expect the same value.
      Rectangle(s.hdc(), 0, 2, 5, 5);  // pen outline and brush inside
      const COLORREF want = op(mode, P, D) & 0xFFFFFF;
      // Row 0 is never drawn and keeps D.
      EXPECT_EQ(s.At(0, 0), D) << mode;
      EXPECT_EQ(s.At(2, 1), want) << mode;
      EXPECT_EQ(s.At(1, 3), want) << mode;
      EXPECT_EQ(s.At(0, 2), want) << mode;
    }
  }
}

TEST(GdiBrushes, HatchesPatternsAndTheBackgroundMode) {
  Surface s = White(16, 8);
  auto hatch = CreateHatchBrush(HS_VERTICAL, kBlue);
  SelectObject(s.hdc(), hatch.get());
  SetBkColor(s.hdc(), kRed);
  // In opaque mode the hatch gaps take the background colour red; in transparent mode they stay
  // white.
  PatBlt(s.hdc(), 0, 0, 16, 4, PATCOPY);
  SetBkMode(s.hdc(), TRANSPARENT);
  PatBlt(s.hdc(), 0, 4, 16, 4, PATCOPY);
  for (int32_t x = 0; x < 16; ++x) {
    // The vertical lines fall on every eighth column, here 0 and 8.
    const bool line = x % 8 == 0;
    EXPECT_EQ(s.At(x, 1), line ? kBlue : kRed) << x;
    EXPECT_EQ(s.At(x, 5), line ? kBlue : kWhite) << x;
  }
  // A monochrome pattern takes the text colour for 0 bits and the background colour for 1 bits.
  testing::Surface mono = testing::MakeMonochrome(2, 1, {0, 1});
  auto pattern = CreatePatternBrush(mono.bitmap.get());
  Surface p = White(4, 2);
  SelectObject(p.hdc(), pattern.get());
  SetTextColor(p.hdc(), kBlue);
  SetBkColor(p.hdc(), kRed);
  // Brush origin (1,0) shifts the pattern one pixel right, so column x shows bit (x − 1) mod 2:
  // column 0 takes bit 1 (red), column 1 bit 0 (blue).
  SetBrushOrgEx(p.hdc(), {1, 0});
  const RECT all{0, 0, 4, 2};
  FillRect(p.hdc(), all, pattern.get());
  EXPECT_EQ(p.At(0, 0), kRed);
  EXPECT_EQ(p.At(1, 0), kBlue);
  EXPECT_EQ(p.At(2, 1), kRed);
}

TEST(GdiClip, RectanglesAndRegionsCombine) {
  Surface s = White(20, 20);
  HDC dc = s.hdc();
  Objects o = Select(s, kRed);
  ASSERT_EQ(IntersectClipRect(dc, 2, 2, 15, 15), SIMPLEREGION);
  // Cutting a hole out of the rectangle makes the clip complex.
  ASSERT_EQ(ExcludeClipRect(dc, 5, 5, 8, 8), COMPLEXREGION);
  auto extra = CreateRectRgn(16, 0, 20, 3);
  ASSERT_NE(ExtSelectClipRgn(dc, extra.get(), RGN_OR), ERROR);
  SaveDC(dc);
  // The 1x1 box misses both the clip rectangle and the extra region, so the clip becomes empty and
  // the rectangle below paints nothing.
  IntersectClipRect(dc, 0, 0, 1, 1);  // nothing left
  Rectangle(dc, 0, 0, 20, 20);
  RestoreDC(dc, -1);
  EXPECT_TRUE(Pixels(s, kRed, [](int, int) { return false; }));
  Rectangle(dc, 0, 0, 20, 20);
  EXPECT_TRUE(Pixels(s, kRed, [](int x, int y) {
    return (Box(2, 2, 15, 15)(x, y) && !Box(5, 5, 8, 8)(x, y)) || Box(16, 0, 20, 3)(x, y);
  }));
  RECT box;
  EXPECT_EQ(GetClipBox(dc, &box), COMPLEXREGION);
  // The clip box bounds both parts: left 2 and bottom 15 from the rectangle, top 0 and right 20
  // from the extra region.
  EXPECT_EQ(box, (RECT{2, 0, 20, 15}));
}

TEST(GdiClip, LogicalClipRectsFollowTheMappingAndMetaRegionsBound) {
  Surface s = White(20, 20);
  HDC dc = s.hdc();
  Objects o = Select(s, kRed);
  SetViewportOrgEx(dc, 10, 10);
  IntersectClipRect(dc, -5, -5, 5, 5);  // device 5..15
  // SetMetaRgn moves the current clip into the meta region, which bounds every clip region
  // selected after it.
  SetMetaRgn(dc);
  auto wide = CreateRectRgn(0, 0, 12, 20);  // device units
  SelectClipRgn(dc, wide.get());            // narrowed by the meta region
  // Shifted one pixel right, the clip's right edge moves from 12 to 13; the meta region still
  // holds it to columns from 5 and rows 5..14.
  OffsetClipRgn(dc, 1, 0);
  // Logical (−10,−10)-(10,10) is device (0,0)-(20,20), so the clip alone decides what gets
  // painted.
  Rectangle(dc, -10, -10, 10, 10);
  EXPECT_TRUE(Pixels(s, kRed, Box(5, 5, 13, 15)));
}

TEST(GdiRegions, CombinationsKeepBandsAndAnswerQueries) {
  auto a = CreateRectRgn(0, 0, 10, 10);
  auto b = CreateRectRgn(5, 5, 15, 15);
  auto r = CreateRectRgn(0, 0, 0, 0);
  struct Case {
    int mode;
    int kind;
    std::vector<POINT> in, out;
  };
  const std::vector<Case> cases = {
      {RGN_AND, SIMPLEREGION, {{5, 5}, {9, 9}}, {{4, 4}, {10, 10}}},
      {RGN_OR, COMPLEXREGION, {{0, 0}, {14, 14}, {9, 2}}, {{12, 2}, {2, 12}}},
      {RGN_XOR, COMPLEXREGION, {{0, 0}, {14, 14}}, {{7, 7}, {12, 2}}},
      {RGN_DIFF, COMPLEXREGION, {{0, 0}, {4, 9}, {9, 4}}, {{5, 5}, {14, 14}}},
      {RGN_COPY, SIMPLEREGION, {{0, 0}, {9, 9}}, {{10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // CombineRgn writes its result into r and returns that result's kind.
    EXPECT_EQ(CombineRgn(r.get(), a.get(), b.get(), c.mode), c.kind);
    for (const POINT p : c.in) EXPECT_TRUE(PtInRegion(r.get(), p.x, p.y)) << p.x << "," << p.y;
    for (const POINT p : c.out) EXPECT_FALSE(PtInRegion(r.get(), p.x, p.y)) << p.x << "," << p.y;
    // Stored rectangles form bands: each next one either starts at or below the previous bottom,
    // or shares its band and starts strictly right of it, so rectangles touching within a band are
    // merged.
    for (size_t i = 1; i < r->rects.size(); ++i) {
      const RECT& p = r->rects[i - 1];
      const RECT& q = r->rects[i];
      EXPECT_TRUE(q.top > p.top ? q.top >= p.bottom : (q.bottom == p.bottom && q.left > p.right));
    }
  }
  RECT box;
  CombineRgn(r.get(), a.get(), b.get(), RGN_OR);
  EXPECT_EQ(GetRgnBox(r.get(), &box), COMPLEXREGION);
  EXPECT_EQ(box, (RECT{0, 0, 15, 15}));
  EXPECT_EQ(OffsetRgn(r.get(), INT32_MAX, 0), NULLREGION);  // pushed against the limit
  EXPECT_EQ(CombineRgn(r.get(), a.get(), nullptr, RGN_AND), ERROR);

  const POINT triangle[] = {{0, 0}, {10, 0}, {0, 10}};
  auto t = CreatePolygonRgn(triangle, ALTERNATE);
  // (0,9) is inside the edge x + y = 10; (9,9) is well outside it.
  EXPECT_TRUE(PtInRegion(t.get(), 0, 9));
  EXPECT_FALSE(PtInRegion(t.get(), 9, 9));
  const RECT overlapping[] = {{0, 0, 4, 4}, {2, 2, 6, 6}, {8, 0, 6, 2}};
  auto u = ExtCreateRegion(nullptr, overlapping);
  EXPECT_TRUE(PtInRegion(u.get(), 5, 5));
  EXPECT_TRUE(PtInRegion(u.get(), 7, 1));  // reversed edges are swapped
  // (5,1) is right of the first rectangle, above the second and left of the swapped third,
  // (6,0)-(8,2).
  EXPECT_FALSE(PtInRegion(u.get(), 5, 1));
}

TEST(GdiSafety, HugeAndFarAwayShapesFinishQuickly) {
  Surface s = White(64, 64);
  HDC dc = s.hdc();
  Objects o = Select(s, kRed, PS_SOLID, 3, kBlue);
  const auto start = std::chrono::steady_clock::now();
  // A million points far outside the surface, and coordinates at the 32-bit limits.
  std::vector<POINT> far(1000000);
  // Points alternate x between −2e9 and 2e9, with y rising from 1000000, so every one lies far
  // below the 64-pixel surface.
  for (size_t i = 0; i < far.size(); ++i) {
    far[i] = {static_cast<int32_t>(i % 2 ? 2000000000 : -2000000000),
              static_cast<int32_t>(1000000 + i)};
  }
  EXPECT_TRUE(Polygon(dc, far));
  EXPECT_TRUE(Polyline(dc, far));
  EXPECT_TRUE(Ellipse(dc, INT32_MIN, INT32_MIN, INT32_MAX, INT32_MAX));
  EXPECT_TRUE(Rectangle(dc, INT32_MIN, 10, INT32_MAX, 12));
  MoveToEx(dc, INT32_MIN, INT32_MIN);
  EXPECT_TRUE(LineTo(dc, INT32_MAX, INT32_MAX));
  const POINT bezier[] = {{INT32_MIN, 0}, {INT32_MAX, 5}, {INT32_MIN, 60}, {INT32_MAX, 60}};
  EXPECT_TRUE(PolyBezier(dc, bezier));
  auto dashed = ExtCreatePen(PS_GEOMETRIC | PS_DOT, 2, LOGBRUSH{BS_SOLID, kBlue, 0});
  SelectObject(dc, dashed.get());
  EXPECT_TRUE(Polyline(dc, std::span(far).first(1000)));
  MoveToEx(dc, INT32_MIN, 30);
  EXPECT_TRUE(LineTo(dc, INT32_MAX, 31));
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowExtEx(dc, 1, 1);
  // One logical unit now spans INT32_MAX device pixels, so the ellipse and pie of ±3 units land
  // far outside the 32-bit range.
  SetViewportExtEx(dc, INT32_MAX, INT32_MAX);
  EXPECT_TRUE(Ellipse(dc, -3, -3, 3, 3));
  EXPECT_TRUE(Pie(dc, -3, -3, 3, 3, 1, 0, 0, 1));
  // The whole sequence must finish within 10 seconds of wall time.
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  EXPECT_EQ(s.At(32, 11), kBlue);  // the wide rectangle's top edge, drawn with the 3-pixel pen
}

}  // namespace
}  // namespace tessel::platform
