// Playing enhanced metafiles written record by record: shapes whose pixels can be stated, the DC
// state records, the object table, and records that lie.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/MetafileWriter.h"
#include "support/PixelCompare.h"
#include "support/Surface.h"
#include "tessel/platform/EnhMetafile.h"
#include "tessel/platform/Gdi.h"

namespace tessel::test {
namespace {

using platform::COLORREF;
using platform::POINT;
using platform::RECT;

// These are three distinct fill colors, so the expected pixels can tell which brush drew them.
constexpr COLORREF kRed = platform::RGB(220, 20, 30);
constexpr COLORREF kBlue = platform::RGB(10, 40, 200);
constexpr COLORREF kGreen = platform::RGB(20, 180, 60);
constexpr uint32_t kNullPen = 0x80000008;  // the stock NULL_PEN
// Stock objects are addressed with the high bit set plus their stock number, the same as the null
// pen above.
constexpr uint32_t kBlackBrush = 0x80000004;

// A metafile that starts with a solid brush of `color` in slot 1 and the null pen selected.
EmfWriter Filling(COLORREF color, EmfHeader header = {}) {
  // Drawing with the null pen gives no outline, so a rectangle paints exactly the area its brush
  // fills.
  EmfWriter emf(header);
  emf.CreateBrush(1, 0, color).Select(1).Select(kNullPen);
  return emf;
}

// Plays the file onto a new surface, expects playback to succeed, and returns the pixels. With the
// default destination 0, 0, 100, 100, logical coordinates land unscaled, as the "text" case below
// shows.
Colors Played(const std::vector<uint8_t>& file, int32_t width, int32_t height,
              const RECT& rect = {0, 0, 100, 100}) {
  Surface surface(width, height);
  EXPECT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), file, rect));
  return surface.Pixels();
}

TEST(EnhMetafilePlayerTest, RectangleLandsWhereTheMappingPutsIt) {
  const struct {
    const char* name;
    std::function<void(EmfWriter&)> mapping;
    RECT logical;
    RECT device;
    RECT dest = {0, 0, 100, 100};
  } cases[] = {
      {"text", [](EmfWriter&) {}, {10, 10, 30, 20}, {10, 10, 30, 20}},
      {"window origin",
       [](EmfWriter& e) {
         // The window origin is subtracted: (10, 10) − (5, 4) lands at (5, 6).
         e.Add(emr::kSetWindowOrgEx, {5, 4});
       },
       {10, 10, 30, 20},
       {5, 6, 25, 16}},
      {"viewport origin",
       [](EmfWriter& e) {
         // The viewport origin is added: (10, 10) + (7, 3) lands at (17, 13).
         e.Add(emr::kSetViewportOrgEx, {7, 3});
       },
       {10, 10, 30, 20},
       {17, 13, 37, 23}},
      {"anisotropic",
       [](EmfWriter& e) {
         // Map mode 8 scales each axis separately, viewport extent over window extent.
         e.Add(emr::kSetMapMode, {8}).Add(emr::kSetWindowExtEx, {100, 100});
         // The scales are 200 / 100 = 2 across and 50 / 100 = 0.5 down. So x 10..30 becomes
         // 20..60, and y 10..40 becomes 5..20.
         e.Add(emr::kSetViewportExtEx, {200, 50});
       },
       {10, 10, 30, 40},
       {20, 5, 60, 20}},
      {"isotropic takes the smaller scale",
       [](EmfWriter& e) {
         e.Add(emr::kSetMapMode, {7}).Add(emr::kSetWindowExtEx, {100, 100});
         // Map mode 7 uses 0.5, the smaller of the two scales, on both axes. So x 10..30 becomes
         // 5..15, and y 10..40 becomes 5..20.
         e.Add(emr::kSetViewportExtEx, {200, 50});
       },
       {10, 10, 30, 40},
       {5, 5, 15, 20}},
      {"extents outside the scalable modes are ignored",
       [](EmfWriter& e) {
         // The map mode is still MM_TEXT here, so these extents change nothing.
         e.Add(emr::kSetWindowExtEx, {100, 100}).Add(emr::kSetViewportExtEx, {200, 50});
       },
       {10, 10, 30, 20},
       {10, 10, 30, 20}},
      {"scaled viewport",
       [](EmfWriter& e) {
         // The four numbers are numerator and denominator for x, then for y: x is scaled by 3 and
         // y by 2. So (10, 10)–(20, 20) becomes (30, 20)–(60, 40).
         e.Add(emr::kSetMapMode, {8}).Add(emr::kScaleViewportExtEx, {3, 1, 2, 1});
       },
       {10, 10, 20, 20},
       {30, 20, 60, 40}},
      {"low metric, y up",  // 0.1 mm units on a reference device of 0.01 mm pixels
       [](EmfWriter& e) { e.Add(emr::kSetMapMode, {2}); },
       {1, -1, 3, -2},
       {10, 10, 30, 20}},
      {"world transform",
       [](EmfWriter& e) {
         RecordBytes xform;
         // The transform doubles x and moves it by 5, and moves y by −3. So x 10..30 becomes
         // 25..65, and y 10..20 becomes 7..17.
         xform.F32(2).F32(0).F32(0).F32(1).F32(5).F32(-3);
         e.Add(emr::kSetWorldTransform, xform);
       },
       {10, 10, 30, 20},
       {25, 7, 65, 17}},
      {"frame scaled onto a larger rectangle",
       [](EmfWriter&) {},
       {10, 10, 30, 20},
       {20, 20, 60, 40},
       {0, 0, 200, 200}},
      {"frame onto a moved rectangle",
       [](EmfWriter&) {},
       {10, 10, 30, 20},
       {13, 12, 33, 22},
       {3, 2, 103, 102}},
  };
  // The last two cases change only the destination. A 200 × 200 destination doubles every
  // coordinate, and a destination starting at (3, 2) moves every coordinate by that amount.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter emf = Filling(kRed);
    c.mapping(emf);
    emf.Rectangle(c.logical);
    // The 72 × 48 surface is large enough for every expected rectangle. The trailing 72 passed to
    // SameColors is the row width.
    Surface surface(72, 48);
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), c.dest));
    EXPECT_TRUE(SameColors(surface.Pixels(),
                           Painted(surface.Width(), surface.Height(), {{c.device, kRed}}), 72));
  }
}

TEST(EnhMetafilePlayerTest, PolygonsFillThePixelsWhoseCentresTheyCover) {
  // The L-shape is the union of the two rectangles in ellPixels. A pixel is filled when its centre
  // lies inside the outline, and every edge sits on a whole coordinate, so these rectangles are
  // exactly the covered pixels.
  const std::vector<POINT> ell = {{10, 10}, {40, 10}, {40, 20}, {20, 20}, {20, 40}, {10, 40}};
  const std::vector<std::vector<POINT>> squares = {{{2, 2}, {8, 2}, {8, 8}, {2, 8}},
                                                   {{30, 30}, {44, 30}, {44, 36}, {30, 36}}};
  // The reference surface is used only for its width and height.
  Surface reference(48, 48);
  const Colors ellPixels = Painted(reference.Width(), reference.Height(),
                                   {{{10, 10, 40, 20}, kBlue}, {{10, 20, 20, 40}, kBlue}});
  const Colors squarePixels = Painted(reference.Width(), reference.Height(),
                                      {{{2, 2, 8, 8}, kBlue}, {{30, 30, 44, 36}, kBlue}});
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    const Colors& expected;
  } cases[] = {
      {"polygon", Filling(kBlue).Poly(emr::kPolygon, ell).Finish(), ellPixels},
      {"polygon16", Filling(kBlue).Poly(emr::kPolygon16, ell).Finish(), ellPixels},
      {"polypolygon", Filling(kBlue).PolyPoly(emr::kPolyPolygon, squares).Finish(), squarePixels},
      {"polypolygon16", Filling(kBlue).PolyPoly(emr::kPolyPolygon16, squares).Finish(),
       squarePixels},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(SameColors(Played(c.file, 48, 48), c.expected, 48));
  }
}

TEST(EnhMetafilePlayerTest, PolyDrawFollowsItsPointTypes) {
  // Move to (2, 2), a line to (8, 2), a move to (2, 5) and a line to (6, 5): one-pixel lines
  // without their last pixel.
  for (uint32_t type : {56u, 92u}) {
    SCOPED_TRACE(type);
    // Type 92 is the 16-bit-point form of type 56, so its points are written as int16 pairs
    // instead of int32 pairs.
    const bool small = type == 92;
    RecordBytes r;
    // The record body is an empty bounds rectangle, the point count, the points, and then one type
    // byte per point.
    r.Rect({}).U32(4);
    for (auto [x, y] : {std::pair{2, 2}, {8, 2}, {2, 5}, {6, 5}}) {
      if (small) {
        r.I16(static_cast<int16_t>(x)).I16(static_cast<int16_t>(y));
      } else {
        r.I32(x).I32(y);
      }
    }
    // Types 6 and 2 are the standard move-to and line-to point types, in the order the comment
    // above describes.
    r.Bytes(std::vector<uint8_t>{6, 2, 6, 2});
    EmfWriter emf;
    // A line to (8, 2) stops before its end point, so it fills x 2..7 of row 2, which is the
    // rectangle {2, 2, 8, 3}.
    emf.CreatePen(1, 0, 0, kBlue).Select(1).Add(type, r);
    Surface surface(10, 7);
    EXPECT_TRUE(SameColors(
        Played(emf.Finish(), 10, 7),
        Painted(surface.Width(), surface.Height(), {{{2, 2, 8, 3}, kBlue}, {{2, 5, 6, 6}, kBlue}}),
        10));
  }
}

TEST(EnhMetafilePlayerTest, ClippingNarrowsWhatLaterRecordsDraw) {
  const RECT all{0, 0, 60, 40};
  const RECT twoBands[] = {{0, 0, 60, 5}, {10, 30, 20, 40}};
  const struct {
    const char* name;
    std::function<void(EmfWriter&)> clip;
    Fills fills;
    RECT dest = {0, 0, 100, 100};
  } cases[] = {
      {"intersect",
       [](EmfWriter& e) {
         e.Add(emr::kIntersectClipRect, {20, 10, 50, 30});
       },
       {{{20, 10, 50, 30}, kGreen}}},
      {"exclude",
       [](EmfWriter& e) {
         // Excluding the top 30 rows leaves only the band from y 30 to 40.
         e.Add(emr::kExcludeClipRect, {0, 0, 60, 30});
       },
       {{{0, 30, 60, 40}, kGreen}}},
      {"offset",
       [](EmfWriter& e) {
         // The clip is moved by (5, 2) after it is set, giving (25, 12)–(55, 32).
         e.Add(emr::kIntersectClipRect, {20, 10, 50, 30}).Add(emr::kOffsetClipRgn, {5, 2});
       },
       {{{25, 12, 55, 32}, kGreen}}},
      {"region in device units",
       [&](EmfWriter& e) { e.ClipRegion(5, twoBands); },
       {{twoBands[0], kGreen}, {twoBands[1], kGreen}}},
      {"region follows the playback scale",
       [&](EmfWriter& e) { e.ClipRegion(5, twoBands); },
       {{{0, 0, 60, 10}, kGreen}, {{20, 60, 40, 80}, kGreen}},
       {0, 0, 200, 200}},
      {"no region undoes the clipping",
       [&](EmfWriter& e) {
         e.Add(emr::kIntersectClipRect, {20, 10, 50, 30});
         RecordBytes none;
         // A region record with no region data, using the same combine mode as ClipRegion above,
         // removes the clipping set before it.
         none.U32(0).U32(5);
         e.Add(emr::kExtSelectClipRgn, none);
       },
       {{all, kGreen}}},
      {"save and restore bring the clipping back",
       [](EmfWriter& e) {
         e.Add(emr::kSaveDC, {}).Add(emr::kIntersectClipRect, {20, 10, 50, 30});
         // −1 restores the most recent save, which was made before the clip was set.
         e.Add(emr::kRestoreDC, {-1});
       },
       {{all, kGreen}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter emf = Filling(kGreen);
    c.clip(emf);
    // The rectangle covers the whole 60 × 40 surface, so only the clipping decides which pixels
    // turn green.
    emf.Rectangle({0, 0, 1000, 1000});
    Surface surface(60, 40);
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), c.dest));
    EXPECT_TRUE(SameColors(surface.Pixels(), Painted(60, 40, c.fills), 60));
  }
}

TEST(EnhMetafilePlayerTest, PatternBrushTilesFromTheOrigin) {
  // The pattern is random because tiling compares positions only. Any offset would misplace pixels
  // at the tile seams.
  Picture pattern = RandomPicture(8, 8, 7);
  EmfWriter emf;
  emf.CreatePatternBrush(2, PackedDibOf(pattern)).Select(2).Select(kNullPen);
  emf.Rectangle({0, 0, 20, 12});
  Surface surface(24, 16);
  ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), {0, 0, 100, 100}));
  // Tiled expects the 8 × 8 tiles to align with the surface origin (0, 0), not with the
  // rectangle's corner.
  EXPECT_TRUE(SameColors(surface.Pixels(), Tiled(24, 16, pattern, {0, 0, 20, 12}), 24));
}

TEST(EnhMetafilePlayerTest, StretchDIBitsCopiesAndStretchesTheBits) {
  const Picture picture = RandomPicture(4, 3, 11);
  const IndexedPicture indexed = RandomIndexed(5, 2, 16, 12);
  const struct {
    const char* name;
    std::vector<uint8_t> dib;
    Picture source;
    RECT dest;
  } cases[] = {
      {"24-bit, same size", PackedDibOf(picture), picture, {3, 2, 7, 5}},
      {"24-bit, doubled", PackedDibOf(picture), picture, {10, 4, 18, 10}},
      {"8-bit, tripled across", PackedDibOf(indexed), indexed.Colors(), {1, 1, 16, 3}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter emf;
    emf.StretchDIBits(c.dest, {0, 0, c.source.width, c.source.height}, c.dib);
    Surface surface(20, 12);
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), {0, 0, 100, 100}));
    EXPECT_TRUE(SameColors(surface.Pixels(), Stretched(20, 12, c.source, c.dest), 20));
  }
}

TEST(EnhMetafilePlayerTest, BlitsTakeTheirSourceFromTheRecord) {
  const Picture picture = RandomPicture(4, 3, 21);
  const std::vector<uint8_t> dib = PackedDibOf(picture);
  auto copied = [&](const RECT& dest) {
    return [&picture, dest](int32_t x, int32_t y, COLORREF background) {
      if (x < dest.left || x >= dest.right || y < dest.top || y >= dest.bottom) return background;
      // Each destination pixel is mapped back to the source by integer scaling. In the stretchblt
      // case, 8 columns over 4 source columns means every source pixel covers 2 × 2 destination
      // pixels.
      const Rgba& p = picture.At((x - dest.left) * 4 / (dest.right - dest.left),
                                 (y - dest.top) * 3 / (dest.bottom - dest.top));
      return platform::RGB(p.r, p.g, p.b);
    };
  };
  // Half of the source over the background, per channel.
  auto blended = [&](const RECT& dest) {
    return [&picture, dest](int32_t x, int32_t y, COLORREF background) {
      if (x < dest.left || x >= dest.right || y < dest.top || y >= dest.bottom) return background;
      const Rgba& p = picture.At(x - dest.left, y - dest.top);
      // The blend is rounded: a source of 255 over a background of 0 gives (32640 + 127) / 255 =
      // 128.
      auto mix = [](int s, int d) { return static_cast<uint8_t>((s * 128 + d * 127 + 127) / 255); };
      return platform::RGB(mix(p.r, platform::GetRValue(background)),
                           mix(p.g, platform::GetGValue(background)),
                           mix(p.b, platform::GetBValue(background)));
    };
  };
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    std::function<COLORREF(int32_t, int32_t, COLORREF)> expected;
  } cases[] = {
      {"bitblt",
       EmfWriter().Blit(emr::kBitBlt, {2, 1, 6, 4}, {0, 0, 4, 3}, dib, 0x00CC0020).Finish(),
       copied({2, 1, 6, 4})},
      {"stretchblt",
       EmfWriter().Blit(emr::kStretchBlt, {1, 2, 9, 8}, {0, 0, 4, 3}, dib, 0x00CC0020).Finish(),
       copied({1, 2, 9, 8})},
      {"pattern only", Filling(kRed).Blit(emr::kBitBlt, {3, 3, 7, 5}, {}, {}, 0x00F00021).Finish(),
       [](int32_t x, int32_t y, COLORREF background) {
         return x >= 3 && x < 7 && y >= 3 && y < 5 ? kRed : background;
       }},
      {"alpha blend at half",
       EmfWriter().Blit(emr::kAlphaBlend, {5, 4, 9, 7}, {0, 0, 4, 3}, dib, 0x00800000).Finish(),
       blended({5, 4, 9, 7})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(10, 8);
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), c.file, {0, 0, 100, 100}));
    Colors expected;
    for (int32_t y = 0; y < 8; ++y) {
      for (int32_t x = 0; x < 10; ++x)
        expected.push_back(c.expected(x, y, Surface::Background(x, y)));
    }
    // A tolerance of 1 per channel allows for rounding differences in the blend.
    EXPECT_TRUE(NearColors(surface.Pixels(), expected, 10, 1));
  }
}

TEST(EnhMetafilePlayerTest, ObjectTableSelectsDeletesAndRefusesIndicesBeyondTheHeader) {
  const struct {
    const char* name;
    std::function<void(EmfWriter&)> objects;
    COLORREF expected;
  } cases[] = {
      {"selected brush", [](EmfWriter& e) { e.CreateBrush(3, 0, kBlue).Select(3); }, kBlue},
      {"a deleted brush stays in use until another is selected",
       [](EmfWriter& e) { e.CreateBrush(3, 0, kBlue).Select(3).Delete(3); }, kBlue},
      {"a slot made again holds the new brush",
       [](EmfWriter& e) {
         e.CreateBrush(3, 0, kBlue).Select(3).Delete(3).CreateBrush(3, 0, kGreen).Select(3);
       },
       kGreen},
      {"a stock brush", [](EmfWriter& e) { e.Select(kBlackBrush); }, platform::RGB(0, 0, 0)},
      {"an index past the handle count",
       [](EmfWriter& e) { e.CreateBrush(16, 0, kBlue).Select(16); }, kRed},
      {"index 0 is the metafile's own", [](EmfWriter& e) { e.CreateBrush(0, 0, kBlue).Select(0); },
       kRed},
      {"an empty slot", [](EmfWriter& e) { e.Select(9); }, kRed},
      {"saved and restored selection",
       [](EmfWriter& e) {
         e.Add(emr::kSaveDC, {}).CreateBrush(3, 0, kBlue).Select(3).Add(emr::kRestoreDC, {-1});
       },
       kRed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with a red brush, so red in the result means the case's selection was
    // refused or undone.
    EmfWriter emf = Filling(kRed);
    c.objects(emf);
    emf.Rectangle({2, 2, 10, 8});
    Surface surface(12, 10);
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), {0, 0, 100, 100}));
    EXPECT_TRUE(
        SameColors(surface.Pixels(),
                   Painted(surface.Width(), surface.Height(), {{{2, 2, 10, 8}, c.expected}}), 12));
  }
}

TEST(EnhMetafilePlayerTest, PlayingLeavesTheDcAsItWas) {
  Surface surface(10, 10);
  platform::HDC dc = surface.Dc();
  platform::SetTextColor(dc, kGreen);
  EmfWriter emf = Filling(kRed);
  // Two saves are followed by a restore of −7, more than were saved. Even so, playback must leave
  // the map mode, window origin, text color and clip as the caller had them.
  emf.Add(emr::kSaveDC, {}).Add(emr::kSaveDC, {}).Add(emr::kSetMapMode, {8});
  emf.Add(emr::kSetWindowOrgEx, {50, 50}).Add(emr::kSetTextColor, {int32_t{kBlue}});
  emf.Add(emr::kIntersectClipRect, {0, 0, 1, 1}).Add(emr::kRestoreDC, {-7});
  ASSERT_TRUE(platform::PlayEnhMetaFile(dc, emf.Finish(), {0, 0, 100, 100}));
  EXPECT_EQ(platform::GetMapMode(dc), platform::MM_TEXT);
  EXPECT_EQ(platform::GetTextColor(dc), kGreen);
  // The origin starts at (1, 1) so that the check proves GetWindowOrgEx actually wrote it.
  POINT origin{1, 1};
  platform::GetWindowOrgEx(dc, &origin);
  EXPECT_EQ(origin, (POINT{0, 0}));
  RECT box;
  platform::GetClipBox(dc, &box);
  // The clip box is the whole 10 × 10 surface, so the one-pixel clip recorded in the file did not
  // survive playback.
  EXPECT_EQ(box, (RECT{0, 0, 10, 10}));
}

TEST(EnhMetafilePlayerTest, CommentsAndUnknownRecordsAreSkipped) {
  RecordBytes emfPlus;  // an EMF+ header record inside a comment, as dual files carry
  emfPlus.U32(0x2B464D45).U16(0x4001).U16(1).U32(28).U32(16).U32(0xDBC01002).U32(1).U32(96).U32(96);
  RecordBytes unknown;
  unknown.U32(0xDEADBEEF).U32(7);
  EmfWriter emf = Filling(kRed);
  // The comment and the records of types 200 and 69 are passed over. The rectangle after them
  // still paints, which shows playback kept its place in the file.
  emf.Comment(emfPlus.bytes).Add(200, unknown).Add(69, {}).Rectangle({1, 1, 9, 5});
  EXPECT_TRUE(SameColors(Played(emf.Finish(), 10, 6), Painted(10, 6, {{{1, 1, 9, 5}, kRed}}), 10));
}

// Records that lie: the record is skipped, or when its size cannot be trusted playing stops.
// Either way what came before stays drawn and nothing is read outside the data.
TEST(EnhMetafilePlayerTest, RecordsThatLieAreSkippedOrEndPlayback) {
  const RECT before{0, 0, 4, 4};
  const RECT after{6, 0, 10, 4};
  const struct {
    const char* name;
    std::function<void(EmfWriter&)> lie;
    // The first three cases corrupt the size field that locates the next record, so playback
    // stops. In the rest, only a record's contents are wrong, so that one record is skipped.
    bool continues;  // whether the record after the lie is still played
  } cases[] = {
      {"size past the end",
       [](EmfWriter& e) {
         e.AddClaiming(emr::kRectangle, 0x7FFFFFF0, RecordBytes().Rect({0, 0, 10, 10}));
       },
       false},
      {"size below a record header",
       [](EmfWriter& e) { e.AddClaiming(emr::kRectangle, 4, RecordBytes()); }, false},
      {"size not in words",
       [](EmfWriter& e) {
         // A size of 22 bytes is not a multiple of 4.
         e.AddClaiming(emr::kRectangle, 22, RecordBytes().Rect({0, 0, 10, 10}));
       },
       false},
      {"a rectangle too short for its box",
       [](EmfWriter& e) {
         e.Add(emr::kRectangle, {0, 0});
       },
       true},
      {"more points than the record holds",
       [](EmfWriter& e) {
         e.Add(emr::kPolygon, RecordBytes().Rect({}).U32(1000000).I32(0).I32(0));
       },
       true},
      {"a point count that overflows",
       [](EmfWriter& e) { e.Add(emr::kPolygon16, RecordBytes().Rect({}).U32(0xFFFFFFFF).I32(0)); },
       true},
      {"polygon counts that do not add up",
       [](EmfWriter& e) {
         e.Add(emr::kPolyPolygon16, RecordBytes().Rect({}).U32(2).U32(4).U32(3).U32(0xFFFFFFFF));
       },
       true},
      {"bitmap offsets outside the record",
       [](EmfWriter& e) {
         RecordBytes r;
         r.Rect({})
             .I32(0)
             .I32(0)
             .I32(0)
             .I32(0)
             .I32(2)
             .I32(2)
             .U32(0xFFFFFFF0)
             .U32(40)
             .U32(80)
             .U32(0xFFFF);
         r.U32(0).U32(0x00CC0020).I32(10).I32(10);
         e.Add(emr::kStretchDIBits, r);
       },
       true},
      {"a bitmap header claiming more bits than given",
       [](EmfWriter& e) {
         Picture big = RandomPicture(2, 2, 1);
         std::vector<uint8_t> dib = PackedDibOf(big);
         // Offset 4 of a packed DIB is the low byte of the header's width field.
         dib[4] = 0xFF;  // width 255: the bits are for 2 pixels a row
         e.StretchDIBits({0, 0, 10, 10}, {0, 0, 255, 2}, dib);
       },
       true},
      {"text longer than the record",
       [](EmfWriter& e) {
         RecordBytes r;
         r.Rect({})
             .U32(1)
             .F32(0)
             .F32(0)
             .I32(0)
             .I32(0)
             .U32(0x40000000)
             .U32(76)
             .U32(0)
             .Rect({})
             .U32(0);
         e.Add(emr::kExtTextOutW, r);
       },
       true},
      {"a region with more rectangles than bytes",
       [](EmfWriter& e) {
         RecordBytes r;
         r.U32(48)
             .U32(5)
             .U32(32)
             .U32(1)
             .U32(0x10000000)
             .U32(16)
             .Rect({0, 0, 1, 1})
             .Rect({0, 0, 1, 1});
         e.Add(emr::kExtSelectClipRgn, r);
       },
       true},
      {"a font record cut short",
       [](EmfWriter& e) {
         // The font record holds only two words. Selecting slot 5 afterwards must not pick up a
         // half-built font.
         e.Add(emr::kExtCreateFontIndirectW, {5, 12}).Select(5);
       },
       true},
      {"a pen with a style count past its end",
       [](EmfWriter& e) {
         e.Add(emr::kExtCreatePen, RecordBytes()
                                       .U32(4)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .U32(7)
                                       .U32(1)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0)
                                       .U32(0x40000000));
       },
       true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EmfWriter emf = Filling(kRed);
    emf.Rectangle(before);
    c.lie(emf);
    emf.Rectangle(after);
    Surface surface(10, 4);
    // Playback still reports success when a record lies. Only the pixels tell whether the record
    // after the lie was drawn.
    ASSERT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), {0, 0, 100, 100}));
    const Colors expected =
        c.continues ? Painted(surface.Width(), surface.Height(), {{before, kRed}, {after, kRed}})
                    : Painted(surface.Width(), surface.Height(), {{before, kRed}});
    EXPECT_TRUE(SameColors(surface.Pixels(), expected, 10));
  }
}

TEST(EnhMetafilePlayerTest, DataWithoutAnEnhancedHeaderIsRefused) {
  std::vector<uint8_t> file = Filling(kRed).Rectangle({0, 0, 5, 5}).Finish();
  Surface surface(8, 8);
  std::vector<uint8_t> badSignature = file;
  // Offset 40 holds the header signature.
  badSignature[40] = 'X';
  std::vector<uint8_t> noDevice = file;
  // This zeroes the eight header bytes from offset 80, which the player requires to be nonzero.
  std::fill(noDevice.begin() + 80, noDevice.begin() + 88, 0);
  for (const auto& bytes :
       {badSignature, noDevice, std::vector<uint8_t>(file.begin(), file.begin() + 60),
        std::vector<uint8_t>{}}) {
    EXPECT_FALSE(platform::PlayEnhMetaFile(surface.Dc(), bytes, {0, 0, 100, 100}));
  }
  // None of the refused files may draw anything, so the surface still shows only its background.
  EXPECT_TRUE(SameColors(surface.Pixels(), Painted(surface.Width(), surface.Height(), {}), 8));
}

// Glyphs differ from font to font; what is stated here is where ink lands.
TEST(EnhMetafilePlayerTest, TextInksAtItsReferencePointAndFollowsItsSpacing) {
  auto inkedRight = [](const std::vector<int32_t>& dx) {
    EmfWriter emf;
    // Height −16 asks for the font by character height. Background mode 1 leaves the space between
    // glyphs unpainted, so every changed pixel is ink.
    emf.Font(2, -16, u"Arial").Select(2).Add(emr::kSetBkMode, {1});
    emf.TextW(4, 4, u"IIII", dx);
    Surface surface(120, 30);
    EXPECT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), emf.Finish(), {0, 0, 100, 100}));
    int32_t right = -1;
    for (int32_t y = 0; y < 30; ++y) {
      for (int32_t x = 0; x < 120; ++x) {
        if (surface.Pixel(x, y) != Surface::Background(x, y)) {
          // No ink may appear above or to the left of the reference point (4, 4).
          EXPECT_GE(x, 4);
          EXPECT_GE(y, 4);
          right = std::max(right, x);
        }
      }
    }
    return right;
  };
  const int32_t natural = inkedRight({});
  ASSERT_GT(natural, 4) << "no text was drawn";
  const int32_t spaced = inkedRight({25, 25, 25, 25});
  // With 25-pixel advances, the four glyphs start at x = 4, 29, 54 and 79. So the rightmost ink is
  // at least 79 and, for glyphs narrower than 25 pixels, below 104.
  EXPECT_GE(spaced, 4 + 75);
  EXPECT_LT(spaced, 4 + 100);
}

}  // namespace
}  // namespace tessel::test
