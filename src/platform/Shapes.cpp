// Lines, polygons, rectangles, ellipses, arcs and pixels.

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/Draw.h"
#include "platform/RegionOps.h"
#include "platform/Scan.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

namespace {

using detail::Drawing;
using detail::PointD;
using detail::Ring;
using detail::ScanBox;
using detail::SpanList;

constexpr double kPi = std::numbers::pi;

// Maps each logical point through the DC's current mapping, keeping order and count, so element i
// of the result is points[i] on the device.
std::vector<PointD> ToDevice(const Drawing& d, std::span<const POINT> points) {
  std::vector<PointD> out;
  out.reserve(points.size());
  for (const POINT& p : points) out.push_back(d.ToDevice(p));
  return out;
}

// An ellipse in device space: point(t) = centre + u cos t + v sin t.
struct EllipseFrame {
  // Point at angle t = 0 is centre + u, and at t = π/2 it is centre + v; under a shearing map u
  // and v need not be perpendicular.
  PointD centre;
  PointD u;
  PointD v;
  // Set only by FrameOf's axis-aligned branch; every other frame built in this file leaves it
  // false.
  bool axisAligned = false;

  PointD At(double t) const {
    return {centre.x + u.x * std::cos(t) + v.x * std::sin(t),
            centre.y + u.y * std::cos(t) + v.y * std::sin(t)};
  }
  // The longer half-axis length, which AppendArc uses to pick how many segments an arc gets.
  double Radius() const { return std::max(std::hypot(u.x, u.y), std::hypot(v.x, v.y)); }
};

// Device pixel box in 64 bits, the type RoundToCoordinate returns, so width and height are plain
// subtractions; a zero width or height counts as empty.
struct DeviceBox {
  int64_t left, top, right, bottom;
  bool Empty() const { return left >= right || top >= bottom; }
};

// The logical rectangle as device pixels [left, right) x [top, bottom), under an axis-aligned map.
DeviceBox BoxOnDevice(const Drawing& d, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const PointD a = d.ToDevice(POINT{left, top});
  const PointD b = d.ToDevice(POINT{right, bottom});
  const int64_t x0 = detail::RoundToCoordinate(a.x), x1 = detail::RoundToCoordinate(b.x);
  const int64_t y0 = detail::RoundToCoordinate(a.y), y1 = detail::RoundToCoordinate(b.y);
  // Min and max put the box in order whatever the mirroring or the caller's corner order: logical
  // (10,10)-(0,0) under a scale of 2 gives device corners 20 and 0, hence [0, 20).
  return {std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1)};
}

// The ellipse in the logical rectangle. `inset` pulls its outline in by that many device pixels
// from the rectangle's edges (1 puts a one-pixel outline on the last pixels inside).
EllipseFrame FrameOf(const Drawing& d, int32_t left, int32_t top, int32_t right, int32_t bottom,
                     double inset) {
  const detail::Affine& m = d.Map();
  EllipseFrame f;
  if (m.AxisAligned()) {
    const DeviceBox b = BoxOnDevice(d, left, top, right, bottom);
    // Each axis loses `inset` pixels, floored at zero: a box [0, 10) with inset 1 gives w = 9, and
    // with inset 0 gives w = 10.
    const double w = std::max(0.0, static_cast<double>(b.right - b.left) - inset);
    const double h = std::max(0.0, static_cast<double>(b.bottom - b.top) - inset);
    // The centre lies midway between the first and last pixel indices: [0, 10) gives 4.5, so w = 9
    // reaches x = 0 and x = 9, the outermost pixel centres, and w = 10 reaches -0.5 and 9.5, the
    // box's outer edges.
    f.centre = {(static_cast<double>(b.left) + static_cast<double>(b.right) - 1) / 2,
                (static_cast<double>(b.top) + static_cast<double>(b.bottom) - 1) / 2};
    // Logical angles keep their meaning: a mirrored axis turns the frame's axis round.
    const double sx = (m.m11 < 0) != (right < left) ? -1 : 1;
    const double sy = (m.m22 < 0) != (bottom < top) ? -1 : 1;
    f.u = {sx * w / 2, 0};
    f.v = {0, sy * h / 2};
    f.axisAligned = true;
    return f;
  }
  // Under rotation or shear the frame is the logical rectangle's centre and signed half-sides
  // carried through the map, with no pixel inset.
  const double cx = (static_cast<double>(left) + right) / 2;
  const double cy = (static_cast<double>(top) + bottom) / 2;
  const double rx = (static_cast<double>(right) - left) / 2;
  const double ry = (static_cast<double>(bottom) - top) / 2;
  f.centre = m.Apply(cx, cy);
  // u is the map's linear part applied to the half-width (rx, 0) and v to the half-height (0, ry),
  // so the ellipse turns and skews with the map.
  f.u = {m.m11 * rx, m.m12 * rx};
  f.v = {m.m21 * ry, m.m22 * ry};
  return f;
}

// A full turn gets ceil(8·sqrt(radius)) segments, clamped to 8..2048, and an arc gets its share of
// that, at least 2: with radius 100 the full turn is 80 segments, and a quarter sweep gets
// ceil(80·0.25) = 20.
int SegmentsFor(double radius, double sweep) {
  const double full = std::clamp(std::ceil(std::sqrt(std::max(radius, 0.0)) * 8), 8.0, 2048.0);
  return static_cast<int>(std::max(2.0, std::ceil(full * std::fabs(sweep) / (2 * kPi))));
}

// Appends n + 1 points with both ends included, so a sweep of 2π repeats its first point at the
// end; a negative sweep runs backwards.
void AppendArc(const EllipseFrame& f, double start, double sweep, std::vector<PointD>& out) {
  const int n = SegmentsFor(f.Radius(), sweep);
  for (int i = 0; i <= n; ++i) out.push_back(f.At(start + sweep * i / n));
}

Ring EllipsePolygon(const EllipseFrame& f) {
  Ring p;
  AppendArc(f, 0, 2 * kPi, p);
  // The last point, at t = 2π, repeats the first; dropping it leaves a ring whose closing edge is
  // implied.
  p.pop_back();
  return p;
}

// The angle of the ray from the ellipse's centre towards a logical point, in the frame's terms.
double AngleTowards(int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t x,
                    int32_t y) {
  const double cx = (static_cast<double>(left) + right) / 2;
  const double cy = (static_cast<double>(top) + bottom) / 2;
  const double rx = std::fabs((static_cast<double>(right) - left) / 2);
  const double ry = std::fabs((static_cast<double>(bottom) - top) / 2);
  // Dividing by the half-sides measures the angle as if the ellipse were a circle, so a
  // rectangle's corner gives an odd multiple of π/4 whatever the aspect ratio; a zero half-side
  // zeroes that component.
  const double dx = rx > 0 ? (x - cx) / rx : 0;
  const double dy = ry > 0 ? (y - cy) / ry : 0;
  // A point at the centre, or any point on an ellipse with both half-sides zero, gets angle 0.
  return (dx == 0 && dy == 0) ? 0 : std::atan2(dy, dx);
}

// The sweep from start to end in the DC's arc direction as seen on the device: counter-clockwise
// on the screen, whatever the mapping's mirroring. Equal angles sweep the whole ellipse.
double SweepOf(const DC& dc, const EllipseFrame& f, double start, double end) {
  // With u = (5, 0) and v = (0, 3) the cross product is 15 > 0, and t rising from 0 to π/2 moves
  // from the right to the bottom, which is clockwise on screen.
  const bool clockwiseIncreasing = f.u.x * f.v.y - f.u.y * f.v.x > 0;  // y grows downwards
  const bool counterClockwise = dc.arcDirection == AD_COUNTERCLOCKWISE;
  double sweep = end - start;
  // When the wanted direction runs against increasing t the sweep is made negative, otherwise
  // positive, each pushed strictly past zero: equal angles give a full ±2π turn, and start 0 with
  // end π/2 in the negative case gives -3π/2.
  if (counterClockwise == clockwiseIncreasing) {
    // Decreasing angles.
    while (sweep >= 0) sweep -= 2 * kPi;
  } else {
    while (sweep <= 0) sweep += 2 * kPi;
  }
  return sweep;
}

// kArcTo also strokes from the current position and moves it; kChord and kPie close the figure,
// kPie by way of the centre.
enum class ArcKind { kArc, kArcTo, kChord, kPie };

// Shared body of Arc, ArcTo, Chord and Pie: the angles come from the rays towards the start and
// end points, and the stroke follows the frame inset by one pixel, or by the pen width for an
// inside-frame pen. The result is either added to an open path or drawn at once.
bool DrawArc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs,
             int32_t ys, int32_t xe, int32_t ye, ArcKind kind) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  const bool closedShape = kind == ArcKind::kChord || kind == ArcKind::kPie;
  const double inset = d.InsideFrame() ? d.PenWidth() : 1;
  const EllipseFrame stroke = FrameOf(d, left, top, right, bottom, inset);
  const double a0 = AngleTowards(left, top, right, bottom, xs, ys);
  const double a1 = AngleTowards(left, top, right, bottom, xe, ye);
  const double sweep = SweepOf(*dc, stroke, a0, a1);
  std::vector<PointD> points;
  // A pie's ring runs centre, arc, then back to the centre on closing; a chord's ring closes
  // straight across the arc's two ends.
  if (kind == ArcKind::kPie) points.push_back(stroke.centre);
  AppendArc(stroke, a0, sweep, points);
  if (kind == ArcKind::kArcTo) {
    const PointD last = points.back();
    const POINT current = dc->currentPosition;
    // Inside a path the arc continues the current figure. Outside one, a line from the current
    // position to the arc's start is stroked together with the arc.
    if (detail::PathOpen(*dc)) {
      detail::PathAdd(*dc, points, true, false);
    } else {
      std::vector<PointD> line = {d.ToDevice(current)};
      line.insert(line.end(), points.begin(), points.end());
      d.Stroke(line, false);
    }
    // The current position moves to the arc's end, in logical units.
    if (d.Map().Invertible()) {
      const PointD logical = d.Map().Inverse().Apply(last.x, last.y);
      dc->currentPosition = {detail::RoundToInt32(logical.x), detail::RoundToInt32(logical.y)};
    }
    return true;
  }
  if (detail::PathOpen(*dc)) {
    // A chord or pie is added as a closed figure, and a plain arc as an open one.
    detail::PathAdd(*dc, points, false, closedShape);
    return true;
  }
  if (closedShape && d.HasBrush()) {
    // The area is the same figure one pixel out, so that the outline covers its edge.
    const EllipseFrame area = FrameOf(d, left, top, right, bottom, 0);
    std::vector<PointD> outer;
    if (kind == ArcKind::kPie) outer.push_back(area.centre);
    AppendArc(area, a0, sweep, outer);
    // With a pen, the fill uses the stroke's own inset ring; the ring reaching the rectangle's
    // edge is used only when there is no pen.
    const Ring polygons[] = {d.HasPen() ? points : outer};
    d.FillPolygons(polygons, ALTERNATE);
  }
  // The fill is painted before the stroke, so the outline lies on top of the fill's edge.
  d.Stroke(points, closedShape);
  return true;
}

// Fills and outlines a closed figure given in device points (a polygon, a rotated rectangle).
void DrawClosed(Drawing& d, std::span<const Ring> polygons, int fillMode) {
  // Every ring is filled together under one fill mode before any outline, so the outlines are
  // painted over the fill's edges.
  d.FillPolygons(polygons, fillMode);
  for (const Ring& p : polygons) d.Stroke(p, true);
}

// Draws an axis-aligned ellipse or rounded rectangle in one of three ways: brush only, a thin pen
// on the border pixels, or a wide pen stroked along arcs through the outer pixel centres. Corner
// sizes are in device pixels and are ignored when `ellipse` is set.
void DrawRoundedAxisAligned(Drawing& d, const DeviceBox& b, double cornerWidth, double cornerHeight,
                            bool ellipse) {
  // The thin-pen case scans against the box grown by 2 rather than d.Box(), so the area handed to
  // BorderOf is not cut off at the box's edge.
  const ScanBox grown = d.GrownBox(2);
  auto scan = [&](const DeviceBox& box, const ScanBox& cut) {
    if (ellipse) {
      // Centre midway between the first and last pixel indices, radius half the pixel extent: a
      // box [0, 10) gives centre 4.5 and radius 5.
      return detail::ScanEllipse((static_cast<double>(box.left) + box.right - 1) / 2,
                                 (static_cast<double>(box.top) + box.bottom - 1) / 2,
                                 static_cast<double>(box.right - box.left) / 2,
                                 static_cast<double>(box.bottom - box.top) / 2, cut);
    }
    return detail::ScanRoundRect(box.left, box.top, box.right, box.bottom, cornerWidth,
                                 cornerHeight, cut);
  };
  if (!d.HasPen()) {
    d.FillWithBrush(scan(b, d.Box()));
    return;
  }
  if (!d.IsWide()) {
    // A one-pixel outline on the area's border pixels, the brush inside it.
    const SpanList area = scan(b, grown);
    // The brush gets the area minus its border pixels and the pen gets the border, so the two
    // never paint the same pixel.
    const SpanList border = detail::BorderOf(area);
    if (d.HasBrush()) {
      const std::vector<RECT> inside = detail::CombineRects(
          detail::RectsFromSpans(area), detail::RectsFromSpans(border), RGN_DIFF);
      d.FillWithBrush(inside);
    }
    d.StrokeSpans(border);
    return;
  }
  const double w = d.PenWidth();
  // An inside-frame pen pulls the path in by floor(width / 2): width 5 gives 2, so a 5-pixel line
  // centred 2 pixels in reaches the box's edge and no further.
  const double inset = d.InsideFrame() ? std::floor(w / 2) : 0;
  // The brush fills the whole area, and the wide stroke is then drawn over its edge.
  d.FillWithBrush(scan(b, d.Box()));
  // The outline runs through the centres of the area's outermost pixels.
  const double l = static_cast<double>(b.left) + inset, t = static_cast<double>(b.top) + inset;
  const double r = static_cast<double>(b.right) - 1 - inset;
  const double bo = static_cast<double>(b.bottom) - 1 - inset;
  // An inset larger than half the box leaves nothing to stroke.
  if (r < l || bo < t) return;
  std::vector<PointD> outline;
  EllipseFrame corner;
  // Corner radii are capped at half the straight span; for an ellipse they are exactly half, so
  // the four quarter arcs meet with no straight edges between them.
  const double rx = ellipse ? (r - l) / 2 : std::min(cornerWidth, r - l) / 2;
  const double ry = ellipse ? (bo - t) / 2 : std::min(cornerHeight, bo - t) / 2;
  corner.u = {rx, 0};
  corner.v = {0, ry};
  // Quarter q starts at angle q·π/2: bottom-right from 0 to π/2, then bottom-left, top-left and
  // top-right, so consecutive arcs are joined by the box's straight edges.
  const PointD centres[] = {
      {r - rx, bo - ry}, {l + rx, bo - ry}, {l + rx, t + ry}, {r - rx, t + ry}};
  for (int q = 0; q < 4; ++q) {
    corner.centre = centres[q];
    AppendArc(corner, q * kPi / 2, kPi / 2, outline);
  }
  d.Stroke(outline, true);
}

}  // namespace

// Strokes from the current position to (x, y), or adds the point to the open path as a
// continuation, then moves the current position there in logical units.
bool LineTo(HDC dc, int32_t x, int32_t y) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  const PointD to = d.ToDevice(POINT{x, y});
  if (detail::PathOpen(*dc)) {
    detail::PathAdd(*dc, std::span<const PointD>(&to, 1), true, false);
  } else {
    const PointD line[] = {d.ToDevice(dc->currentPosition), to};
    d.Stroke(line, false);
  }
  dc->currentPosition = {x, y};
  return true;
}

// Fewer than two points fail without drawing; neither branch moves the current position.
bool Polyline(HDC dc, std::span<const POINT> points) {
  if (dc == nullptr || points.size() < 2) return false;
  Drawing d(dc);
  const std::vector<PointD> device = ToDevice(d, points);
  if (detail::PathOpen(*dc)) {
    detail::PathAdd(*dc, device, false, false);
  } else {
    d.Stroke(device, false);
  }
  return true;
}

// Like Polyline, but starting at the current position, which ends at the last point; an empty list
// succeeds and leaves the position unchanged.
bool PolylineTo(HDC dc, std::span<const POINT> points) {
  if (dc == nullptr) return false;
  if (points.empty()) return true;
  Drawing d(dc);
  std::vector<PointD> device = ToDevice(d, points);
  if (detail::PathOpen(*dc)) {
    detail::PathAdd(*dc, device, true, false);
  } else {
    device.insert(device.begin(), d.ToDevice(dc->currentPosition));
    d.Stroke(device, false);
  }
  dc->currentPosition = points.back();
  return true;
}

// Every count is checked before any drawing, so one overlong count draws nothing; groups of fewer
// than two points are skipped but still use up their points.
bool PolyPolyline(HDC dc, std::span<const POINT> points, std::span<const uint32_t> counts) {
  if (dc == nullptr) return false;
  size_t used = 0;
  for (const uint32_t count : counts) {
    // Written as a subtraction so that used + count cannot overflow; used never exceeds
    // points.size() at this point.
    if (count > points.size() - used) return false;
    used += count;
  }
  used = 0;
  for (const uint32_t count : counts) {
    if (count >= 2) Polyline(dc, points.subspan(used, count));
    used += count;
  }
  return true;
}

// A one-ring PolyPolygon; capping the count at INT32_MAX keeps the cast to int32_t in range.
bool Polygon(HDC dc, std::span<const POINT> points) {
  if (points.size() < 2) return false;
  const int32_t count = static_cast<int32_t>(std::min<size_t>(points.size(), INT32_MAX));
  return PolyPolygon(dc, points, std::span<const int32_t>(&count, 1));
}

// Every ring is converted before anything is drawn, so a negative or overlong count fails with no
// output. Inside a path, each nonempty ring becomes a closed figure; otherwise all rings are
// filled together with the DC's fill mode and then outlined.
bool PolyPolygon(HDC dc, std::span<const POINT> points, std::span<const int32_t> counts) {
  if (dc == nullptr) return false;
  std::vector<Ring> polygons;
  Drawing d(dc);
  size_t used = 0;
  for (const int32_t count : counts) {
    if (count < 0 || static_cast<size_t>(count) > points.size() - used) return false;
    polygons.push_back(ToDevice(d, points.subspan(used, static_cast<size_t>(count))));
    used += static_cast<size_t>(count);
  }
  if (detail::PathOpen(*dc)) {
    for (const Ring& p : polygons) {
      if (!p.empty()) detail::PathAdd(*dc, p, false, true);
    }
    return true;
  }
  DrawClosed(d, polygons, dc->polyFillMode);
  return true;
}

// A start point followed by whole groups of three (two controls and an end), so 1, 4 or 7 points
// are valid and 5 fail.
bool PolyBezier(HDC dc, std::span<const POINT> points) {
  if (dc == nullptr || points.empty() || (points.size() - 1) % 3 != 0) return false;
  Drawing d(dc);
  const std::vector<PointD> device = ToDevice(d, points);
  std::vector<PointD> line = {device[0]};
  // The flattened points follow device[0], giving one polyline from the first point to the last
  // end point.
  detail::FlattenBeziers(device[0], std::span(device).subspan(1), 0.25, d.GrownBox(64), line);
  if (detail::PathOpen(*dc)) {
    detail::PathAdd(*dc, line, false, false);
  } else {
    d.Stroke(line, false);
  }
  return true;
}

// The curve starts at the current position, so the points come in whole groups of three; the
// current position ends at the last point.
bool PolyBezierTo(HDC dc, std::span<const POINT> points) {
  if (dc == nullptr || points.size() % 3 != 0) return false;
  if (points.empty()) return true;
  Drawing d(dc);
  const std::vector<PointD> device = ToDevice(d, points);
  const PointD start = d.ToDevice(dc->currentPosition);
  std::vector<PointD> line;
  detail::FlattenBeziers(start, device, 0.25, d.GrownBox(64), line);
  if (detail::PathOpen(*dc)) {
    // The start point is prepended only for stroking; the path receives the flattened points with
    // the continue flag set.
    detail::PathAdd(*dc, line, true, false);
  } else {
    line.insert(line.begin(), start);
    d.Stroke(line, false);
  }
  dc->currentPosition = points.back();
  return true;
}

// Walks the points with their types: a move ends the figure and starts another, a line adds a
// point, a Bézier uses three points, and a close flag closes the figure and returns the current
// position to its first point.
bool PolyDraw(HDC dc, std::span<const POINT> points, std::span<const uint8_t> types) {
  // Types beyond points.size() are ignored.
  if (dc == nullptr || types.size() < points.size()) return false;
  // Checked whole first: a bad type or a cut-short Bézier draws nothing.
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t type = types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_BEZIERTO) {
      // A Bézier needs this point and the next two all typed PT_BEZIERTO, close flags aside; the
      // check then skips past all three.
      if (i + 2 >= points.size() || (types[i + 1] & ~PT_CLOSEFIGURE) != PT_BEZIERTO ||
          (types[i + 2] & ~PT_CLOSEFIGURE) != PT_BEZIERTO) {
        return false;
      }
      i += 2;
    } else if (type != PT_LINETO && type != PT_MOVETO) {
      return false;
    }
  }
  Drawing d(dc);
  // The first figure starts at the current position.
  std::vector<PointD> figure = {d.ToDevice(dc->currentPosition)};
  const bool inPath = detail::PathOpen(*dc);
  // A figure of a single point, such as a lone move, produces nothing.
  auto finish = [&](bool closed) {
    if (inPath) {
      if (figure.size() > 1) detail::PathAdd(*dc, figure, false, closed);
    } else if (figure.size() > 1) {
      d.Stroke(figure, closed);
    }
  };
  for (size_t i = 0; i < points.size(); ++i) {
    const uint8_t type = types[i] & ~PT_CLOSEFIGURE;
    bool close = (types[i] & PT_CLOSEFIGURE) != 0;
    if (type == PT_MOVETO) {
      finish(false);
      figure = {d.ToDevice(points[i])};
      dc->currentPosition = points[i];
      continue;
    }
    if (type == PT_LINETO) {
      figure.push_back(d.ToDevice(points[i]));
      dc->currentPosition = points[i];
    } else {
      const PointD controls[] = {d.ToDevice(points[i]), d.ToDevice(points[i + 1]),
                                 d.ToDevice(points[i + 2])};
      detail::FlattenBeziers(figure.back(), controls, 0.25, d.GrownBox(64), figure);
      // For a Bézier, only the close flag on its last point counts.
      close = (types[i + 2] & PT_CLOSEFIGURE) != 0;
      i += 2;
      dc->currentPosition = points[i];
    }
    if (close) {
      finish(true);
      // The position becomes the figure's first point in logical units when the map can be
      // inverted; otherwise the rounded device coordinates remain.
      dc->currentPosition = {detail::RoundToInt32(figure.front().x),
                             detail::RoundToInt32(figure.front().y)};
      if (d.Map().Invertible()) {
        const PointD l = d.Map().Inverse().Apply(figure.front().x, figure.front().y);
        dc->currentPosition = {detail::RoundToInt32(l.x), detail::RoundToInt32(l.y)};
      }
      // After a close, the next segment starts from the same point as a fresh one-point figure.
      figure = {figure.front()};
    }
  }
  // Whatever is still open is drawn or added unclosed.
  finish(false);
  return true;
}

// Under rotation or shear the four corners take the general polygon route; otherwise the rectangle
// is handled in whole device pixels.
bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  if (!d.Map().AxisAligned()) {
    const POINT corners[] = {{left, top}, {right, top}, {right, bottom}, {left, bottom}};
    const Ring polygon[] = {ToDevice(d, corners)};
    if (detail::PathOpen(*dc)) {
      detail::PathAdd(*dc, polygon[0], false, true);
    } else {
      DrawClosed(d, polygon, ALTERNATE);
    }
    return true;
  }
  const DeviceBox b = BoxOnDevice(d, left, top, right, bottom);
  const double l = static_cast<double>(b.left), t = static_cast<double>(b.top);
  const double r = static_cast<double>(b.right), bo = static_cast<double>(b.bottom);
  // In a path the rectangle is the full box [left, right) × [top, bottom) as four corner points,
  // with no pixel adjustment.
  if (detail::PathOpen(*dc)) {
    const PointD corners[] = {{l, t}, {r, t}, {r, bo}, {l, bo}};
    detail::PathAdd(*dc, corners, false, true);
    return true;
  }
  // An empty or invisible rectangle still succeeds.
  if (b.Empty() || !d.Visible()) return true;
  if (!d.HasPen()) {
    d.FillWithBrush(detail::ScanRect(b.left, b.top, b.right, b.bottom, d.Box()));
    return true;
  }
  double inset = 0;
  // A thin pen takes the outermost ring of pixels, so the brush fills just inside it: a box [0,
  // 10) gets the brush on [1, 9).
  if (!d.IsWide()) {
    d.FillWithBrush(detail::ScanRect(b.left + 1, b.top + 1, b.right - 1, b.bottom - 1, d.Box()));
  } else {
    d.FillWithBrush(detail::ScanRect(b.left, b.top, b.right, b.bottom, d.Box()));
    if (d.InsideFrame()) inset = std::floor(d.PenWidth() / 2);
  }
  // The outline runs through the centres of the outermost pixels, r - 1 and bo - 1, pulled in by
  // inset for an inside-frame wide pen.
  const PointD outline[] = {{l + inset, t + inset},
                            {r - 1 - inset, t + inset},
                            {r - 1 - inset, bo - 1 - inset},
                            {l + inset, bo - 1 - inset}};
  d.Stroke(outline, true);
  return true;
}

// Corner sizes are the full width and height of the corner ellipse, with signs ignored and capped
// at the rectangle's sides.
bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
               int32_t cornerWidth, int32_t cornerHeight) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  if (!d.Map().AxisAligned() || detail::PathOpen(*dc)) {
    // As a polygon: four quarter ellipses joined by the straight edges.
    const double l = std::min(left, right), r = std::max(left, right);
    const double t = std::min(top, bottom), b = std::max(top, bottom);
    const double rx = std::min(std::fabs(static_cast<double>(cornerWidth)), r - l) / 2;
    const double ry = std::min(std::fabs(static_cast<double>(cornerHeight)), b - t) / 2;
    Ring logical;
    EllipseFrame corner;
    corner.u = {rx, 0};
    corner.v = {0, ry};
    const PointD centres[] = {
        {r - rx, b - ry}, {l + rx, b - ry}, {l + rx, t + ry}, {r - rx, t + ry}};
    for (int q = 0; q < 4; ++q) {
      corner.centre = centres[q];
      AppendArc(corner, q * kPi / 2, kPi / 2, logical);
    }
    Ring device;
    // The ring is built in logical units and mapped point by point, so a rotated map turns the
    // corners with it.
    for (const PointD& p : logical) device.push_back(d.ToDevice(p));
    if (detail::PathOpen(*dc)) {
      detail::PathAdd(*dc, device, false, true);
    } else {
      const Ring polygons[] = {device};
      DrawClosed(d, polygons, ALTERNATE);
    }
    return true;
  }
  const DeviceBox b = BoxOnDevice(d, left, top, right, bottom);
  if (b.Empty() || !d.Visible()) return true;
  // Corner sizes are taken to device pixels by the map's axis scales: a corner width of 20 under a
  // scale of 2 gives 40.
  const double scaleX = std::fabs(d.Map().m11), scaleY = std::fabs(d.Map().m22);
  DrawRoundedAxisAligned(d, b, std::fabs(static_cast<double>(cornerWidth)) * scaleX,
                         std::fabs(static_cast<double>(cornerHeight)) * scaleY, false);
  return true;
}

// Paths and rotated or sheared maps use FrameOf with no inset as a polygon; otherwise the ellipse
// is scan-converted over its device box.
bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  if (!d.Map().AxisAligned() || detail::PathOpen(*dc)) {
    const EllipseFrame f = FrameOf(d, left, top, right, bottom, 0);
    const Ring polygons[] = {EllipsePolygon(f)};
    if (detail::PathOpen(*dc)) {
      detail::PathAdd(*dc, polygons[0], false, true);
    } else {
      DrawClosed(d, polygons, ALTERNATE);
    }
    return true;
  }
  const DeviceBox b = BoxOnDevice(d, left, top, right, bottom);
  if (b.Empty() || !d.Visible()) return true;
  DrawRoundedAxisAligned(d, b, 0, 0, true);
  return true;
}

bool Arc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
         int32_t xe, int32_t ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::kArc);
}

bool ArcTo(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::kArcTo);
}

bool Chord(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
           int32_t xe, int32_t ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::kChord);
}

bool Pie(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom, int32_t xs, int32_t ys,
         int32_t xe, int32_t ye) {
  return DrawArc(dc, left, top, right, bottom, xs, ys, xe, ye, ArcKind::kPie);
}

// Strokes a line from the current position to the start of a circular arc, then the arc; angles
// are in degrees, and the current position ends at the arc's end.
bool AngleArc(HDC dc, int32_t x, int32_t y, uint32_t radius, float startAngle, float sweepAngle) {
  if (dc == nullptr || !std::isfinite(startAngle) || !std::isfinite(sweepAngle)) return false;
  Drawing d(dc);
  const double r = radius;
  EllipseFrame f;
  f.centre = d.ToDevice(POINT{x, y});
  const detail::Affine& m = d.Map();
  // Counter-clockwise in logical space with y growing downwards on the screen: the angle's sine
  // goes up, so the logical v axis points to -y.
  f.u = {m.m11 * r, m.m12 * r};
  f.v = {-m.m21 * r, -m.m22 * r};
  // Degrees to radians: a start of 90 and a sweep of 180 give start π/2 and sweep π.
  const double start = startAngle * kPi / 180;
  double sweep = sweepAngle * kPi / 180;
  // More than one turn draws the circle once.
  sweep = std::clamp(sweep, -2 * kPi, 2 * kPi);
  std::vector<PointD> points;
  AppendArc(f, start, sweep, points);
  if (detail::PathOpen(*dc)) {
    detail::PathAdd(*dc, points, true, false);
  } else {
    points.insert(points.begin(), d.ToDevice(dc->currentPosition));
    d.Stroke(points, false);
  }
  // With a singular map the current position stays where it was.
  if (m.Invertible()) {
    const PointD end = m.Inverse().Apply(points.back().x, points.back().y);
    dc->currentPosition = {detail::RoundToInt32(end.x), detail::RoundToInt32(end.y)};
  }
  return true;
}

// Paints one device pixel in the resolved colour as a plain copy, ignoring the DC's ROP and brush;
// it fails on a null DC or when nothing is visible.
bool SetPixelV(HDC dc, int32_t x, int32_t y, COLORREF color) {
  if (dc == nullptr) return false;
  Drawing d(dc);
  const PointD p = d.ToDevice(POINT{x, y});
  const int32_t px = detail::RoundToInt32(p.x), py = detail::RoundToInt32(p.y);
  if (!d.Visible()) return false;
  // Spans are half-open, and at INT32_MAX the end cannot be x + 1, so the span there is empty.
  const detail::Span span[] = {{py, px, px == INT32_MAX ? px : px + 1}};
  d.Fill(SpanList(std::begin(span), std::end(span)),
         detail::SolidFill(detail::ToBgra(ResolveColor(dc, color))), R2_COPYPEN);
  return true;
}

// Fills with the given brush as a plain copy, whatever the DC's ROP2 mode; left and top are
// included, right and bottom are not. Returns 1 on success and 0 for a null DC or brush.
int FillRect(HDC dc, const RECT& rect, HBRUSH brush) {
  if (dc == nullptr || brush == nullptr) return 0;
  Drawing d(dc);
  const detail::FillPattern fill = detail::BrushFill(*dc, *brush);
  if (!d.Map().AxisAligned()) {
    const POINT corners[] = {{rect.left, rect.top},
                             {rect.right, rect.top},
                             {rect.right, rect.bottom},
                             {rect.left, rect.bottom}};
    const Ring polygon[] = {ToDevice(d, corners)};
    d.Fill(detail::ScanPolygons(polygon, ALTERNATE, d.Box()), fill, R2_COPYPEN);
    return 1;
  }
  const DeviceBox b = BoxOnDevice(d, rect.left, rect.top, rect.right, rect.bottom);
  d.Fill(detail::ScanRect(b.left, b.top, b.right, b.bottom, d.Box()), fill, R2_COPYPEN);
  return 1;
}

// Paints the rectangle's border pixels with the brush as a plain copy; an empty rectangle succeeds
// without drawing.
int FrameRect(HDC dc, const RECT& rect, HBRUSH brush) {
  if (dc == nullptr || brush == nullptr) return 0;
  Drawing d(dc);
  const DeviceBox b = BoxOnDevice(d, rect.left, rect.top, rect.right, rect.bottom);
  if (b.Empty()) return 1;
  const SpanList area = detail::ScanRect(b.left, b.top, b.right, b.bottom, d.GrownBox(2));
  d.Fill(detail::BorderOf(area), detail::BrushFill(*dc, *brush), R2_COPYPEN);
  return 1;
}

// Unlike FillRect, this uses the DC's ROP2 mode; the region's rectangles are used as they stand,
// with no mapping.
bool FillRgn(HDC dc, HRGN region, HBRUSH brush) {
  if (dc == nullptr || region == nullptr || brush == nullptr) return false;
  Drawing d(dc);
  d.Fill(region->rects, detail::BrushFill(*dc, *brush), dc->rop2);
  return true;
}

bool PaintRgn(HDC dc, HRGN region) {
  if (dc == nullptr || region == nullptr) return false;
  Drawing d(dc);
  d.FillWithBrush(region->rects);
  return true;
}

// R2_NOT inverts every destination bit in the region, so the fill colour plays no part.
bool InvertRgn(HDC dc, HRGN region) {
  if (dc == nullptr || region == nullptr) return false;
  Drawing d(dc);
  d.Fill(region->rects, detail::SolidFill(detail::kBlack), R2_NOT);
  return true;
}

bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, int32_t width, int32_t height) {
  if (dc == nullptr || region == nullptr || brush == nullptr || width <= 0 || height <= 0) {
    return false;
  }
  // The frame is the region minus the region shrunk by the border: a pixel stays in the shrunk
  // region when the whole width x height box around it lies inside.
  width = std::min(width, 1 << 16);
  height = std::min(height, 1 << 16);
  // Only the part of the region near the surface can show.
  const detail::ScanBox near = detail::RegionBoxOf(*dc);
  const RECT keep[] = {{near.left, near.top, near.right, near.bottom}};
  const std::vector<RECT> area = detail::CombineRects(region->rects, keep, RGN_AND);
  std::vector<RECT> shrunk = area;
  auto shift = [](const std::vector<RECT>& rects, int32_t dx, int32_t dy) {
    std::vector<RECT> out = rects;
    for (RECT& r : out) {
      r.left =
          static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.left} + dx, INT32_MIN, INT32_MAX));
      r.right =
          static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.right} + dx, INT32_MIN, INT32_MAX));
      r.top = static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.top} + dy, INT32_MIN, INT32_MAX));
      r.bottom =
          static_cast<int32_t>(std::clamp<int64_t>(int64_t{r.bottom} + dy, INT32_MIN, INT32_MAX));
    }
    return detail::NormalizeRects(out);
  };
  const int32_t offsets[][2] = {{width, 0}, {-width, 0}, {0, height}, {0, -height}};
  for (const auto& o : offsets) {
    // Intersecting with the area shifted by ±width and ±height keeps a pixel only if the area also
    // holds the pixels that far away on each side: width 2 on a row [0, 10) leaves [2, 8), so the
    // frame is [0, 2) and [8, 10).
    shrunk = detail::CombineRects(shrunk, shift(area, o[0], o[1]), RGN_AND);
  }
  const std::vector<RECT> frame = detail::CombineRects(area, shrunk, RGN_DIFF);
  Drawing d(dc);
  d.Fill(frame, detail::BrushFill(*dc, *brush), dc->rop2);
  return true;
}

}  // namespace tessel::platform
