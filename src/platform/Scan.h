#pragma once
// Scan conversion: areas in device coordinates become the pixel spans they cover. A pixel (i, j)
// belongs to an area when the point (i, j) does, an edge through it counting on the left and top
// sides only; so a polygon from (0, 0) to (10, 10) covers pixels 0 to 9 on both axes.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Mapping.h"
#include "tessel/platform/Types.h"

namespace tessel::platform::detail {

struct Span {
  int32_t y = 0;
  int32_t x0 = 0;  // [x0, x1)
  int32_t x1 = 0;
};

// Spans sorted by row, then by x, never overlapping.
using SpanList = std::vector<Span>;

// The pixels a scan may produce: areas are cut to this box first, so the work follows the box.
struct ScanBox {
  int32_t left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

// A closed polygon (the last point joins the first).
using Ring = std::vector<PointD>;

// The union of the polygons' insides under the fill mode (ALTERNATE or WINDING). For a union of
// separate pieces under WINDING, give every piece the same orientation.
SpanList ScanPolygons(std::span<const Ring> polygons, int fillMode, const ScanBox& box);

// The ellipse with centre (cx, cy) and radii rx, ry: pixels with
// ((i - cx) / rx)^2 + ((j - cy) / ry)^2 < 1.
SpanList ScanEllipse(double cx, double cy, double rx, double ry, const ScanBox& box);

// A rectangle [left, right) x [top, bottom) with corners rounded by an ellipse of the given
// width and height (both at most the rectangle's).
SpanList ScanRoundRect(int64_t left, int64_t top, int64_t right, int64_t bottom, double cornerWidth,
                       double cornerHeight, const ScanBox& box);

// The spans of the rectangle, cut to the box.
SpanList ScanRect(int64_t left, int64_t top, int64_t right, int64_t bottom, const ScanBox& box);

// The pixels of a span set that touch a pixel outside it (left, right, up or down): its
// one-pixel border.
SpanList BorderOf(const SpanList& spans);

// Polygons with a positive area (in device coordinates, y down: clockwise on screen).
void Orient(Ring& polygon);

}  // namespace tessel::platform::detail
