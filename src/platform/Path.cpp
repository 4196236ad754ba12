// Paths: figures recorded in device coordinates between BeginPath and EndPath.

#include <algorithm>
#include <cmath>

#include "platform/Draw.h"
#include "platform/RegionOps.h"
#include "platform/Stroke.h"
#include "tessel/platform/Gdi.h"

namespace tessel::platform {

namespace detail {

namespace {

// Path points are kept in sixteenths of a pixel, within +-2^26 pixels.
constexpr double kUnit = 16;
// Clamping to 2^26 pixels keeps the scaled value within 2^30, which fits in int32_t.
constexpr double kLimit = static_cast<double>(1 << 26);

POINT ToFixed(PointD p) {
  auto fix = [](double v) {
    // NaN becomes 0, and infinities clamp to the limit, so lround always gets a finite value in
    // range. For example, 2.53 pixels is stored as 40 sixteenths.
    if (std::isnan(v)) v = 0;
    return static_cast<int32_t>(std::lround(std::clamp(v, -kLimit, kLimit) * kUnit));
  };
  return {fix(p.x), fix(p.y)};
}

PointD FromFixed(POINT p) {
  return {p.x / kUnit, p.y / kUnit};
}

struct Figure {
  std::vector<PointD> points;
  bool closed = false;
};

// A new figure starts at each PT_MOVETO and after a closed figure. Figures with fewer than two
// points are dropped.
std::vector<Figure> Figures(const PathData& path) {
  std::vector<Figure> figures;
  for (size_t i = 0; i < path.points.size(); ++i) {
    // The close flag is masked off, so a closed line point still counts as a line point.
    const uint8_t type = path.types[i] & ~PT_CLOSEFIGURE;
    if (type == PT_MOVETO || figures.empty() || figures.back().closed) figures.emplace_back();
    figures.back().points.push_back(FromFixed(path.points[i]));
    if (path.types[i] & PT_CLOSEFIGURE) figures.back().closed = true;
  }
  std::erase_if(figures, [](const Figure& f) { return f.points.size() < 2; });
  return figures;
}

// Open figures are passed on as rings just like closed ones.
std::vector<Ring> Polygons(const std::vector<Figure>& figures) {
  std::vector<Ring> polygons;
  for (const Figure& f : figures) polygons.push_back(f.points);
  return polygons;
}

// Takes the closed path for use; false when there is none.
bool TakePath(DC& dc, std::vector<Figure>& figures) {
  // Only a finished path is taken: one ended by EndPath with no BeginPath since. Taking it empties
  // dc.path, so a second stroke or fill on the same path returns false.
  if (dc.path.open || !dc.path.closed) return false;
  figures = Figures(dc.path);
  dc.path = {};
  return true;
}

}  // namespace

bool PathOpen(const DC& dc) {
  return dc.path.open;
}

void PathMoveTo(DC& dc, POINT logical) {
  const POINT p = ToFixed(LogicalToDevice(dc).Apply(logical));
  // Consecutive moves collapse into one, and only the last position starts the figure.
  if (!dc.path.types.empty() && dc.path.types.back() == PT_MOVETO) {
    dc.path.points.back() = p;
    return;
  }
  dc.path.points.push_back(p);
  dc.path.types.push_back(PT_MOVETO);
}

void PathAdd(DC& dc, std::span<const PointD> points, bool connect, bool closed) {
  if (points.empty()) return;
  PathData& path = dc.path;
  size_t first = 0;
  // Without `connect`, the first point starts a new figure. With it, the points continue the
  // current figure. If there is no figure, or the last one is closed, they continue from the
  // current position instead.
  if (!connect) {
    path.points.push_back(ToFixed(points[0]));
    path.types.push_back(PT_MOVETO);
    first = 1;
  } else if (path.types.empty() || (path.types.back() & PT_CLOSEFIGURE)) {
    path.points.push_back(ToFixed(LogicalToDevice(dc).Apply(dc.currentPosition)));
    path.types.push_back(PT_MOVETO);
  }
  for (size_t i = first; i < points.size(); ++i) {
    path.points.push_back(ToFixed(points[i]));
    path.types.push_back(PT_LINETO);
  }
  // A figure that is only its starting move is never marked closed.
  if (closed && path.types.back() != PT_MOVETO) path.types.back() |= PT_CLOSEFIGURE;
}

}  // namespace detail

namespace {

using detail::Drawing;
using detail::Figures;

void Stroke(HDC dc, const std::vector<detail::Figure>& figures) {
  Drawing d(dc);
  for (const detail::Figure& f : figures) d.Stroke(f.points, f.closed);
}

void Fill(HDC dc, const std::vector<detail::Figure>& figures) {
  Drawing d(dc);
  d.FillPolygons(detail::Polygons(figures), dc->polyFillMode);
}

}  // namespace

bool BeginPath(HDC dc) {
  if (dc == nullptr) return false;
  // Discards any earlier path, whether open or finished.
  dc->path = {};
  dc->path.open = true;
  return true;
}

bool EndPath(HDC dc) {
  if (dc == nullptr || !dc->path.open) return false;
  dc->path.open = false;
  // `closed` marks the path as finished and ready for StrokePath, FillPath and the calls after
  // them.
  dc->path.closed = true;
  return true;
}

bool AbortPath(HDC dc) {
  if (dc == nullptr) return false;
  dc->path = {};
  return true;
}

bool CloseFigure(HDC dc) {
  if (dc == nullptr || !dc->path.open) return false;
  // The flag goes on the last point. A figure that is just a move stays unclosed.
  if (!dc->path.types.empty() && dc->path.types.back() != PT_MOVETO) {
    dc->path.types.back() |= PT_CLOSEFIGURE;
  }
  return true;
}

bool StrokePath(HDC dc) {
  std::vector<detail::Figure> figures;
  if (dc == nullptr || !detail::TakePath(*dc, figures)) return false;
  Stroke(dc, figures);
  return true;
}

bool FillPath(HDC dc) {
  std::vector<detail::Figure> figures;
  if (dc == nullptr || !detail::TakePath(*dc, figures)) return false;
  Fill(dc, figures);
  return true;
}

bool StrokeAndFillPath(HDC dc) {
  std::vector<detail::Figure> figures;
  if (dc == nullptr || !detail::TakePath(*dc, figures)) return false;
  // Filling first puts the outline on top of the fill.
  Fill(dc, figures);
  Stroke(dc, figures);
  return true;
}

bool SelectClipPath(HDC dc, int mode) {
  std::vector<detail::Figure> figures;
  // A mode outside RGN_AND to RGN_COPY fails before the path is taken, so the path survives a bad
  // mode.
  if (dc == nullptr || mode < RGN_AND || mode > RGN_COPY) return false;
  if (!detail::TakePath(*dc, figures)) return false;
  Region region;
  // The clip region is the path's area under the current fill mode, limited to the DC's region
  // box.
  region.rects = detail::RectsFromSpans(
      detail::ScanPolygons(detail::Polygons(figures), dc->polyFillMode, detail::RegionBoxOf(*dc)));
  return ExtSelectClipRgn(dc, &region, mode) != ERROR;
}

bool FlattenPath(HDC dc) {
  // Curves are flattened as they are added, so a closed path is already flat.
  return dc != nullptr && !dc->path.open && dc->path.closed;
}

bool WidenPath(HDC dc) {
  // Unlike the stroke and fill calls, this replaces the path rather than consuming it. The result
  // is again a finished path.
  if (dc == nullptr || dc->path.open || !dc->path.closed) return false;
  const std::vector<detail::Figure> figures = Figures(dc->path);
  Drawing d(dc);
  detail::WidePen pen;
  // A width of at least 1 means even a zero-width pen widens to one pixel.
  pen.width = std::max(1.0, d.PenWidth());
  const bool geometric = (dc->pen.style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Cosmetic pens widen with round ends and joins. Geometric pens keep their own end-cap and join
  // bits.
  pen.endCap = geometric ? dc->pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
  pen.join = geometric ? dc->pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
  pen.miterLimit = dc->miterLimit;
  std::vector<detail::Ring> outline;
  for (const detail::Figure& f : figures) {
    detail::WidePolygons(f.points, f.closed, pen, detail::RegionBoxOf(*dc), outline);
  }
  // The widened path is the area the pieces cover, as the rectangles of its bands: figures that
  // never overlap, so that either fill mode fills them whole.
  const std::vector<RECT> rects =
      detail::RectsFromSpans(detail::ScanPolygons(outline, WINDING, detail::RegionBoxOf(*dc)));
  dc->path = {};
  dc->path.closed = true;
  // Each band rectangle becomes a closed four-corner figure. The corners are device pixels, which
  // PathAdd stores without mapping when `connect` is false.
  for (const RECT& r : rects) {
    const detail::PointD corners[] = {{static_cast<double>(r.left), static_cast<double>(r.top)},
                                      {static_cast<double>(r.right), static_cast<double>(r.top)},
                                      {static_cast<double>(r.right), static_cast<double>(r.bottom)},
                                      {static_cast<double>(r.left), static_cast<double>(r.bottom)}};
    detail::PathAdd(*dc, corners, false, true);
  }
  return true;
}

}  // namespace tessel::platform
