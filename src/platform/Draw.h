#pragma once
// What every drawing call shares: the DC's bitmap, its logical-to-device map and clip, and the
// painting of areas with the brush and outlines with the pen.

#include <cstdint>
#include <span>
#include <vector>

#include "platform/Mapping.h"
#include "platform/Scan.h"
#include "platform/SpanPainter.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

class Drawing {
 public:
  explicit Drawing(HDC dc);

  // False for the screen DC, a DC without a bitmap, or an empty clip: nothing shows.
  bool Visible() const { return target_ != nullptr && !clip_.empty(); }
  const Affine& Map() const { return map_; }
  PointD ToDevice(POINT p) const { return map_.Apply(p); }
  PointD ToDevice(PointD p) const { return map_.Apply(p.x, p.y); }
  const ScanBox& Box() const { return box_; }
  // The box grown by a margin, for areas whose border must be seen whole.
  ScanBox GrownBox(int32_t margin) const;
  HDC dc() const { return dc_; }

  bool HasBrush() const;
  bool HasPen() const;
  // The pen's width in device pixels; 1 or less draws one-pixel lines.
  double PenWidth() const;
  bool IsWide() const { return PenWidth() > 1; }
  bool InsideFrame() const;

  void FillWithBrush(const SpanList& spans);
  void FillWithBrush(std::span<const RECT> rects);
  void FillPolygons(std::span<const Ring> polygons, int fillMode);
  void Fill(const SpanList& spans, const FillPattern& fill, int rop2);
  void Fill(std::span<const RECT> rects, const FillPattern& fill, int rop2);
  // An outline with the pen; integer points are pixel centres.
  void Stroke(std::span<const PointD> points, bool closed);
  // Pixels in the pen's colour: the one-pixel outline of an area (see BorderOf).
  void StrokeSpans(const SpanList& spans);

 private:
  HDC dc_;
  Bitmap* target_ = nullptr;
  Affine map_;
  std::vector<RECT> clip_;
  ScanBox box_;
};

// ---- Paths (Path.cpp) ----
// While a path is open, drawing calls add figures to it in device coordinates.
bool PathOpen(const DC& dc);
void PathMoveTo(DC& dc, POINT logical);
// Adds device points: a new figure starting at points[0], or (with `connect`) lines from the
// path's last point. `closed` marks the figure closed.
void PathAdd(DC& dc, std::span<const PointD> points, bool connect, bool closed);

// ---- Curves (Curves.cpp) ----
// Cubic Bézier curves from `start` through groups of three control points, flattened into lines
// (without the start point). Pieces wholly outside `box` stay straight.
void FlattenBeziers(PointD start, std::span<const PointD> controls, double tolerance,
                    const ScanBox& box, std::vector<PointD>& out);

}  // namespace tessel::platform::detail
