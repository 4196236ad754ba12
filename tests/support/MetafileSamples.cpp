/*
 * Builds one clip-art scene, a card-clipped landscape with sky, sun, hills, house, tree and text,
 * twice: as an EMF through EmfWriter and, more coarsely, as a WMF through WmfWriter. Both draw in
 * a 4800 x 3600 logical space and follow GDI's object order: create into a slot, select it, draw,
 * then select something else before deleting the slot so it can be reused. Mix supplies the
 * gradients and Bezier flattens curves for the WMF.
 */
#include "support/MetafileSamples.h"

#include <array>
#include <cmath>
#include <string>

#include "support/MetafileWriter.h"

namespace tessel::test {

namespace {

using platform::COLORREF;
using platform::POINT;

// Stock objects, selected to release a created brush or pen before it is deleted.
constexpr uint32_t kWhiteBrush = 0x80000000;
constexpr uint32_t kNullBrush = 0x80000005;
constexpr uint32_t kNullPen = 0x80000008;
constexpr int32_t kWidth = 4800;
constexpr int32_t kHeight = 3600;

// Interpolates each of the three channels linearly and rounds: t 0 gives `a`, t 1 gives `b`, and
// halfway between 60 and 250 gives 155.
COLORREF Mix(COLORREF a, COLORREF b, double t) {
  auto channel = [&](int shift) {
    const double from = (a >> shift) & 0xFF, to = (b >> shift) & 0xFF;
    return static_cast<uint8_t>(std::lround(from + (to - from) * t));
  };
  return platform::RGB(channel(0), channel(8), channel(16));
}

// Points along a cubic Bézier, for the Windows form, which has no curves.
void Bezier(std::vector<POINT>& out, POINT p0, POINT p1, POINT p2, POINT p3, int steps) {
  // Starts at the first step, not at p0, so chained segments do not repeat their joint and the
  // caller supplies the very first point; twelve steps add twelve points.
  for (int i = 1; i <= steps; ++i) {
    const double t = double(i) / steps, u = 1 - t;
    const double x =
        u * u * u * p0.x + 3 * u * u * t * p1.x + 3 * u * t * t * p2.x + t * t * t * p3.x;
    const double y =
        u * u * u * p0.y + 3 * u * u * t * p1.y + 3 * u * t * t * p2.y + t * t * t * p3.y;
    out.push_back({static_cast<int32_t>(std::lround(x)), static_cast<int32_t>(std::lround(y))});
  }
}

constexpr COLORREF kSkyTop = platform::RGB(60, 120, 225);
constexpr COLORREF kSkyLow = platform::RGB(250, 215, 170);
constexpr COLORREF kSunOuter = platform::RGB(255, 170, 90);
constexpr COLORREF kSunInner = platform::RGB(255, 248, 200);
constexpr COLORREF kFarHill = platform::RGB(120, 175, 95);
constexpr COLORREF kNearHill = platform::RGB(60, 135, 60);
constexpr COLORREF kWall = platform::RGB(235, 220, 190);
constexpr COLORREF kRoof = platform::RGB(170, 60, 45);
constexpr COLORREF kBrown = platform::RGB(95, 60, 35);
constexpr COLORREF kNavy = platform::RGB(25, 35, 90);

}  // namespace

std::vector<uint8_t> ClipArtEmf() {
  EmfHeader header;
  header.bounds = {0, 0, 479, 359};
  header.frame = {0, 0, 12700, 9525};  // 127 x 95.25 mm
  header.devicePixelsX = 1920;
  header.devicePixelsY = 1080;
  header.deviceMmX = 508;
  header.deviceMmY = 286;
  // Slot 0 is reserved, so eight handles cover the object indices 2 to 7 used below.
  header.handles = 8;
  EmfWriter emf(header);
  // An EMF+ header in a comment, as dual files start; its GDI drawing follows.
  RecordBytes emfPlus;
  emfPlus.U32(0x2B464D45).U16(0x4001).U16(1).U32(28).U32(16).U32(0xDBC01002).U32(1).U32(96).U32(96);
  emf.Comment(emfPlus.bytes);
  // The 4800 x 3600 window maps onto a 480 x 360 viewport, matching `bounds`, so ten logical units
  // make one device pixel.
  emf.Add(emr::kSetMapMode, {8}).Add(emr::kSetWindowExtEx, {kWidth, kHeight});
  emf.Add(emr::kSetViewportExtEx, {480, 360}).Add(emr::kSetBkMode, {1});

  // Everything inside a rounded card.
  emf.Add(emr::kBeginPath, {}).Add(emr::kRoundRect, {100, 100, 4700, 3500, 500, 500});
  emf.Add(emr::kEndPath, {}).Add(emr::kSelectClipPath, {5});

  emf.Select(kNullPen);
  // Thirty-six bands 70 units apart, each 71 high, so neighbours overlap by one unit and leave no
  // seam; dividing by 35 makes the last band exactly kSkyLow.
  for (int band = 0; band < 36; ++band) {
    emf.CreateBrush(2, 0, Mix(kSkyTop, kSkyLow, band / 35.0)).Select(2);
    emf.Rectangle({0, band * 70, kWidth, band * 70 + 71});
    // The stock brush is selected first so slot 2 is not current when deleted and is free for the
    // next band.
    emf.Select(kWhiteBrush).Delete(2);
  }
  for (int ring = 0; ring < 8; ++ring) {
    // Radii shrink from 620 to 270, so each lighter disc sits inside the one before.
    const int32_t r = 620 - ring * 50;
    emf.CreateBrush(2, 0, Mix(kSunOuter, kSunInner, ring / 7.0)).Select(2);
    emf.Add(emr::kEllipse, {3600 - r, 800 - r, 3600 + r, 800 + r});
    emf.Select(kWhiteBrush).Delete(2);
  }

  // Two hills, Bézier outlines filled as paths; the near one is stroked too.
  const std::array<std::vector<POINT>, 2> hills = {
      std::vector<POINT>{
          {800, 1800}, {1700, 1900}, {2500, 2300}, {3300, 2700}, {4000, 1900}, {4800, 2100}},
      std::vector<POINT>{
          {1000, 2600}, {2000, 2500}, {2800, 2900}, {3600, 3200}, {4200, 2700}, {4800, 2800}}};
  const std::array<int32_t, 2> starts = {2200, 2800};
  for (size_t i = 0; i < 2; ++i) {
    emf.CreateBrush(2, 0, i == 0 ? kFarHill : kNearHill).Select(2);
    if (i == 1) emf.CreatePen(3, 0, 24, platform::RGB(40, 95, 40)).Select(3);
    // Each outline starts at the left edge, runs its two three-point Bézier segments to the right
    // edge, then goes down to the bottom corners and closes, so the fill covers everything under
    // the curve.
    emf.Add(emr::kBeginPath, {}).Add(emr::kMoveToEx, {0, starts[i]});
    emf.Poly(88, hills[i]);  // EMR_POLYBEZIERTO16
    emf.Add(emr::kLineTo, {kWidth, kHeight}).Add(emr::kLineTo, {0, kHeight});
    emf.Add(emr::kCloseFigure, {}).Add(emr::kEndPath, {});
    emf.Add(i == 0 ? emr::kFillPath : emr::kStrokeAndFillPath, {});
    emf.Select(kWhiteBrush).Select(kNullPen).Delete(2).Delete(3);
  }

  // A house: walls, a roof, cross-hatched windows and a rounded door.
  emf.CreatePen(3, 0, 18, kBrown).Select(3);
  emf.CreateBrush(2, 0, kWall).Select(2).Rectangle({900, 2150, 1900, 3000});
  emf.CreateBrush(4, 0, kRoof).Select(4);
  emf.Poly(emr::kPolygon16, std::vector<POINT>{{780, 2180}, {1400, 1650}, {2020, 2180}});
  // With background mode 2, the gaps of this hatch take the background colour set next; mode 1
  // returns after the windows.
  emf.CreateBrush(5, 2, platform::RGB(90, 130, 200), 4).Select(5);
  emf.Add(emr::kSetBkColor, {int32_t{platform::RGB(220, 235, 255)}}).Add(emr::kSetBkMode, {2});
  emf.Rectangle({1020, 2300, 1300, 2560}).Rectangle({1500, 2300, 1780, 2560});
  emf.Add(emr::kSetBkMode, {1});
  // The door reuses the roof brush in slot 4.
  emf.Select(4).Add(emr::kRoundRect, {1250, 2620, 1550, 3000, 120, 120});
  emf.Select(kWhiteBrush).Delete(2).Delete(4).Delete(5);

  // A tree: trunk, crown and a slice of its shade.
  emf.CreateBrush(2, 0, kBrown).Select(2).Rectangle({3320, 2350, 3440, 2950});
  emf.CreateBrush(4, 0, platform::RGB(45, 120, 50)).Select(4);
  emf.Add(emr::kEllipse, {3000, 1750, 3760, 2500});
  emf.CreateBrush(5, 0, platform::RGB(30, 95, 40)).Select(5);
  // Same box as the crown; the darker slice lies between the box's right-middle and top-middle
  // points.
  emf.Add(emr::kPie, {3000, 1750, 3760, 2500, 3760, 2125, 3380, 1750});
  emf.Select(kWhiteBrush).Delete(2).Delete(4).Delete(5);

  // A dashed path across the field.
  emf.CreatePen(6, 1, 0, platform::RGB(250, 250, 240)).Select(6);
  emf.Poly(
      emr::kPolyline16,
      std::vector<POINT>{{1400, 3000}, {1600, 3150}, {2100, 3250}, {2900, 3300}, {4700, 3450}});
  // The brown pen is reselected so the dashed pen in slot 6 is not in use when deleted.
  emf.Select(3).Delete(6);

  // Text: a title, a spaced and tilted line, and Japanese in a Japanese face.
  emf.Add(emr::kSetTextColor, {int32_t{kNavy}});
  emf.Font(7, -480, u"Times New Roman").Select(7);
  emf.TextW(320, 260, u"Tessel");
  // Escapement 80, in tenths of a degree, tilts this line by 8 degrees.
  emf.Font(7, -200, u"Arial", 0, 80).Select(7);
  const std::vector<int32_t> spaced(6, 190);
  emf.TextW(340, 1200, u"mosaic", spaced);
  emf.Add(emr::kSetTextColor, {int32_t{kRoof}});
  emf.Font(7, -300, u"\uFF2D\uFF33 \u30B4\u30B7\u30C3\u30AF", 128).Select(7);  // ＭＳ ゴシック
  emf.TextW(340, 800, u"\u30BF\u30A4\u30EB\u6A21\u69D8");                      // タイル模様

  // The card's edge, unclipped.
  RecordBytes none;
  // An empty region with mode 5 removes the clip path, so the border below is drawn in full.
  none.U32(0).U32(5);
  emf.Add(emr::kExtSelectClipRgn, none);
  emf.CreatePen(6, 0, 30, platform::RGB(70, 70, 80)).Select(6).Select(kNullBrush);
  emf.Add(emr::kRoundRect, {100, 100, 4700, 3500, 500, 500});
  return emf.Finish();
}

std::vector<uint8_t> ClipArtWmf() {
  WmfWriter wmf({0, 0, kWidth, kHeight}, 1000, 8);  // 4.8 x 3.6 inches
  // WMF parameters are stored last first, so the extent reads height then width, and the clip
  // rectangle and ellipses list bottom, right, top, left.
  wmf.Add(meta::kSetWindowOrg, {0, 0}).Add(meta::kSetWindowExt, {kHeight, kWidth});
  wmf.Add(meta::kSetBkMode, {1});
  // WMF objects fill the lowest free slot: this pen takes 0, so each band's brush lands in 1 and
  // its delete frees 1 again.
  wmf.CreatePen(5, 0, 0).Add(meta::kSelectObject, {0});  // slot 0: no outline
  wmf.Add(meta::kIntersectClipRect, {3500, 4700, 100, 100});
  for (int band = 0; band < 24; ++band) {
    wmf.CreateBrush(0, Mix(kSkyTop, kSkyLow, band / 23.0)).Add(meta::kSelectObject, {1});
    wmf.Rectangle({0, band * 150, kWidth, band * 150 + 151}).Add(meta::kDeleteObject, {1});
  }
  for (int ring = 0; ring < 6; ++ring) {
    const int16_t r = static_cast<int16_t>(600 - ring * 60);
    wmf.CreateBrush(0, Mix(kSunOuter, kSunInner, ring / 5.0)).Add(meta::kSelectObject, {1});
    wmf.Add(meta::kEllipse,
            {int16_t(800 + r), int16_t(3600 + r), int16_t(800 - r), int16_t(3600 - r)});
    wmf.Add(meta::kDeleteObject, {1});
  }
  // The near hill as a polygon along its curve.
  std::vector<POINT> hill = {{0, 2700}};
  // Each segment adds 12 points after its start, so with the leading point and the two bottom
  // corners the polygon has 27 points, the count in the record's first field.
  Bezier(hill, {0, 2700}, {1000, 2500}, {2000, 2400}, {2800, 2800}, 12);
  Bezier(hill, {2800, 2800}, {3600, 3150}, {4200, 2600}, {4800, 2700}, 12);
  hill.push_back({kWidth, kHeight});
  hill.push_back({0, kHeight});
  RecordBytes polygon;
  polygon.I16(static_cast<int16_t>(hill.size()));
  for (const POINT& p : hill) polygon.I16(static_cast<int16_t>(p.x)).I16(static_cast<int16_t>(p.y));
  wmf.CreateBrush(0, kNearHill).Add(meta::kSelectObject, {1}).Add(meta::kPolygon, polygon);
  wmf.Add(meta::kDeleteObject, {1});
  // A house with two windows as one region.
  wmf.CreatePen(0, 18, kBrown).Add(meta::kSelectObject, {1});
  wmf.CreateBrush(0, kWall).Add(meta::kSelectObject, {2}).Rectangle({900, 2150, 1900, 3000});
  wmf.CreateBrush(0, kRoof).Add(meta::kSelectObject, {3});
  wmf.Add(meta::kPolygon, {3, 780, 2180, 1400, 1650, 2020, 2180});
  RecordBytes region;  // one band, two spans
  region.I16(0).I16(6).I32(0).I16(0).I16(1).I16(0).I16(1020).I16(2300).I16(1780).I16(2560);
  region.U16(4).I16(2300).I16(2560).I16(1020).I16(1300).I16(1500).I16(1780).U16(4);
  wmf.Add(meta::kCreateRegion, region);
  wmf.CreateBrush(2, platform::RGB(90, 130, 200), 5);
  wmf.Add(meta::kFillRegion, {4, 5});
  // Text: the title, then Japanese in Shift-JIS with a Japanese face.
  auto font = [&](int16_t height, uint8_t charset, const std::string& face) {
    RecordBytes f;
    f.I16(height).I16(0).I16(0).I16(0).I16(700);
    const uint8_t styles[8] = {0, 0, 0, charset, 0, 0, 0, 0};
    f.Bytes(styles).Bytes(std::vector<uint8_t>(face.begin(), face.end())).U16(0);
    wmf.Add(meta::kCreateFontIndirect, f);
  };
  // The COLORREF is split into two 16-bit parameters, low word first.
  wmf.Add(meta::kSetTextColor,
          {static_cast<int16_t>(kNavy & 0xFFFF), static_cast<int16_t>(kNavy >> 16)});
  font(-480, 0, "Times New Roman");
  wmf.Add(meta::kSelectObject, {6});
  RecordBytes title;
  title.I16(260).I16(320).I16(6).U16(0).Bytes(std::vector<uint8_t>{'T', 'e', 's', 's', 'e', 'l'});
  wmf.Add(meta::kExtTextOut, title);
  font(-300, 128, "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e");  // ＭＳ ゴシック
  wmf.Add(meta::kSelectObject, {7});
  RecordBytes japanese;
  const std::vector<uint8_t> tile = {0x83, 0x5E, 0x83, 0x43, 0x83, 0x8B, 0x96, 0xCD, 0x97, 0x6C};
  // y, x, the byte count of the text and options, then the ten bytes themselves.
  japanese.I16(800).I16(340).I16(10).U16(0).Bytes(tile);
  wmf.Add(meta::kExtTextOut, japanese);
  return wmf.Finish();
}

}  // namespace tessel::test
