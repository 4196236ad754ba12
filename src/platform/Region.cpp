/*
 * Builds and edits regions whose rectangle lists are kept as y-sorted bands of x-intervals. Plain
 * rectangles are stored directly. Ellipses, rounded rectangles and polygons are scanned into rows
 * limited to kShapeBox, then merged into bands by RectsFromSpans. Arbitrary rectangle lists go
 * through NormalizeRects. Editing calls replace a region's list and report its kind from the
 * rectangle count, and the queries test points or rectangles against each stored rectangle.
 */
#include "tessel/platform/Region.h"

#include <algorithm>
#include <cmath>

#include "platform/Mapping.h"
#include "platform/RegionOps.h"
#include "platform/Scan.h"

namespace tessel::platform {

namespace {

using detail::PointD;
using detail::ScanBox;

using detail::kShapeBox;

// Takes the list as given without checking it; callers pass lists that are already in band form.
std::unique_ptr<Region> FromRects(std::vector<RECT> rects) {
  auto region = std::make_unique<Region>();
  region->rects = std::move(rects);
  return region;
}

// Swaps reversed edges, so (10, 5, 2, 1) becomes {2, 1, 10, 5}.
RECT Ordered(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  return {std::min(left, right), std::min(top, bottom), std::max(left, right),
          std::max(top, bottom)};
}

// Clamps a 64-bit sum into int32 range instead of letting it wrap: INT32_MAX - 5 plus 10 gives
// INT32_MAX.
int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

std::unique_ptr<Region> CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom) {
  const RECT r = Ordered(left, top, right, bottom);
  // A zero width or height gives an empty list rather than a zero-area rectangle, so every stored
  // rectangle has left < right and top < bottom.
  if (r.left == r.right || r.top == r.bottom) return FromRects({});
  return FromRects({r});
}

std::unique_ptr<Region> CreateRectRgnIndirect(const RECT& rect) {
  return CreateRectRgn(rect.left, rect.top, rect.right, rect.bottom);
}

std::unique_ptr<Region> CreateEllipticRgn(int32_t left, int32_t top, int32_t right,
                                          int32_t bottom) {
  const RECT r = Ordered(left, top, right, bottom);
  // The sizes are taken in double so that extreme coordinates cannot overflow int32.
  const double w = static_cast<double>(r.right) - r.left;
  const double h = static_cast<double>(r.bottom) - r.top;
  // The centre lies midway between the first and last pixel centres: left 0 and right 10 give 4.5,
  // the midpoint of pixels 0 to 9.
  return FromRects(detail::RectsFromSpans(detail::ScanEllipse(
      (static_cast<double>(r.left) + r.right - 1) / 2,
      (static_cast<double>(r.top) + r.bottom - 1) / 2, w / 2, h / 2, kShapeBox)));
}

std::unique_ptr<Region> CreateRoundRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom,
                                           int32_t cornerWidth, int32_t cornerHeight) {
  const RECT r = Ordered(left, top, right, bottom);
  // Negative corner sizes act like their absolute values.
  return FromRects(detail::RectsFromSpans(detail::ScanRoundRect(
      r.left, r.top, r.right, r.bottom, std::fabs(static_cast<double>(cornerWidth)),
      std::fabs(static_cast<double>(cornerHeight)), kShapeBox)));
}

std::unique_ptr<Region> CreatePolygonRgn(std::span<const POINT> points, int fillMode) {
  // Treats all points as one polygon. A count above INT32_MAX is capped, so only that many points
  // are read.
  const int32_t count = points.size() > INT32_MAX ? INT32_MAX : static_cast<int32_t>(points.size());
  return CreatePolyPolygonRgn(points, std::span<const int32_t>(&count, 1), fillMode);
}

std::unique_ptr<Region> CreatePolyPolygonRgn(std::span<const POINT> points,
                                             std::span<const int32_t> counts, int fillMode) {
  std::vector<detail::Ring> polygons;
  size_t used = 0;
  for (const int32_t count : counts) {
    // A negative count, or one larger than the points left, fails the whole call. Comparing
    // against points.size() - used cannot underflow because used never exceeds the size. Points
    // after the last counted polygon are ignored.
    if (count < 0 || static_cast<size_t>(count) > points.size() - used) return nullptr;
    detail::Ring polygon;
    polygon.reserve(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i) {
      const POINT p = points[used + static_cast<size_t>(i)];
      polygon.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    }
    used += static_cast<size_t>(count);
    polygons.push_back(std::move(polygon));
  }
  return FromRects(detail::RectsFromSpans(detail::ScanPolygons(polygons, fillMode, kShapeBox)));
}

std::unique_ptr<Region> ExtCreateRegion(const XFORM* xform, std::span<const RECT> rects) {
  if (xform == nullptr) return FromRects(detail::NormalizeRects(rects));
  const detail::Affine map = detail::Affine::From(*xform);
  // A transform with a non-finite entry yields no region.
  if (!map.Finite()) return nullptr;
  // Axis-aligned maps keep each rectangle a rectangle: the corners are mapped and rounded, and
  // NormalizeRects repairs edges reversed by a negative scale. This path keeps the full extent,
  // while the polygon path is limited to kShapeBox.
  if (map.AxisAligned()) {
    std::vector<RECT> mapped;
    mapped.reserve(rects.size());
    for (const RECT& r : rects) {
      const PointD a = map.Apply(r.left, r.top);
      const PointD b = map.Apply(r.right, r.bottom);
      mapped.push_back({detail::RoundToInt32(a.x), detail::RoundToInt32(a.y),
                        detail::RoundToInt32(b.x), detail::RoundToInt32(b.y)});
    }
    return FromRects(detail::NormalizeRects(mapped));
  }
  std::vector<detail::Ring> polygons;
  for (const RECT& r : rects) {
    // Otherwise each rectangle becomes a four-point ring, and all rings are filled together with
    // WINDING.
    detail::Ring p = {map.Apply(r.left, r.top), map.Apply(r.right, r.top),
                      map.Apply(r.right, r.bottom), map.Apply(r.left, r.bottom)};
    detail::Orient(p);
    polygons.push_back(std::move(p));
  }
  return FromRects(detail::RectsFromSpans(detail::ScanPolygons(polygons, WINDING, kShapeBox)));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode) {
  if (dst == nullptr || a == nullptr || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // b may be null only for RGN_COPY.
  if (mode != RGN_COPY && b == nullptr) return ERROR;
  // The result is built before dst is assigned, so dst may be the same region as a or b.
  std::vector<RECT> result =
      mode == RGN_COPY ? a->rects : detail::CombineRects(a->rects, b->rects, mode);
  dst->rects = std::move(result);
  return detail::RegionKind(dst->rects);
}

int SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (region == nullptr) return ERROR;
  *region = std::move(*CreateRectRgn(left, top, right, bottom));
  return detail::RegionKind(region->rects);
}

int OffsetRgn(HRGN region, int32_t dx, int32_t dy) {
  if (region == nullptr) return ERROR;
  std::vector<RECT> moved;
  moved.reserve(region->rects.size());
  for (const RECT& r : region->rects) {
    // The sums are done in 64 bits and then saturated, so edges pushed past the int32 limits stop
    // at them.
    moved.push_back({Saturate(int64_t{r.left} + dx), Saturate(int64_t{r.top} + dy),
                     Saturate(int64_t{r.right} + dx), Saturate(int64_t{r.bottom} + dy)});
  }
  // Saturation may flatten rectangles against a limit; keep the list valid.
  region->rects = detail::NormalizeRects(moved);
  return detail::RegionKind(region->rects);
}

int GetRgnBox(HRGN region, RECT* box) {
  if (region == nullptr || box == nullptr) return ERROR;
  *box = detail::BoxOf(region->rects);
  return detail::RegionKind(region->rects);
}

bool PtInRegion(HRGN region, int32_t x, int32_t y) {
  if (region == nullptr) return false;
  return std::any_of(region->rects.begin(), region->rects.end(), [x, y](const RECT& r) {
    // Edges are half-open: {0, 0, 10, 10} contains (9, 9) but not (10, 0).
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  });
}

bool RectInRegion(HRGN region, const RECT& rect) {
  if (region == nullptr) return false;
  // Strict comparisons mean a rectangle that only touches a stored edge, or has zero width, finds
  // no overlap.
  const RECT r = Ordered(rect.left, rect.top, rect.right, rect.bottom);
  return std::any_of(region->rects.begin(), region->rects.end(), [&r](const RECT& q) {
    return q.left < r.right && r.left < q.right && q.top < r.bottom && r.top < q.bottom;
  });
}

bool EqualRgn(HRGN a, HRGN b) {
  // Null handles never compare equal. The lists must match exactly, so the same area split into
  // different rectangles compares unequal.
  return a != nullptr && b != nullptr && a->rects == b->rects;
}

}  // namespace tessel::platform
