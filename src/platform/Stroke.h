#pragma once
// Pens: one-pixel lines stepped pixel by pixel, and wide lines as polygons with caps and joins.
// Points are device coordinates where integers are pixel centres.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/Mapping.h"
#include "platform/Scan.h"
#include "platform/SpanPainter.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// The on and off lengths of a pen style, in pixels for one-pixel pens and in pen widths for wide
// ones; empty for a solid line.
std::vector<double> DashPattern(const Pen& pen, double scale);

// Draws one-pixel polylines: each segment leaves out its last pixel, the dash pattern runs on
// from segment to segment, and gaps take the background colour in OPAQUE mode.
class CosmeticPen {
 public:
  CosmeticPen(const DC& dc, Bitmap& target, const std::vector<RECT>& clip);
  void Polyline(std::span<const PointD> points, bool closed);

 private:
  void Segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1);
  void Run(int64_t y, int64_t x0, int64_t x1, int64_t firstStep);

  SpanPainter on_;
  std::optional<SpanPainter> off_;
  std::vector<int32_t> pattern_;  // on, off, on, off... in pixels
  int64_t patternLength_ = 0;
  int64_t position_ = 0;  // pixels drawn along the pattern so far
  ScanBox box_;
};

// The polygons a wide pen covers along a polyline (pieces of one orientation, for WINDING).
struct WidePen {
  double width = 1;
  uint32_t endCap = 0;  // PS_ENDCAP_ value
  uint32_t join = 0;    // PS_JOIN_ value
  double miterLimit = 10;
  std::vector<double> dashes;  // device lengths, on and off
};
// Pieces wholly outside `box` are left out.
void WidePolygons(std::span<const PointD> points, bool closed, const WidePen& pen,
                  const ScanBox& box, std::vector<Ring>& out);

// A circle as a polygon, with enough sides to look round at its size.
Ring CirclePolygon(PointD centre, double radius);

}  // namespace tessel::platform::detail
