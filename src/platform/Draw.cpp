/*
 * Implements Drawing, a per-call view of a DC. The constructor resolves the logical-to-device map,
 * the drawable bitmap, the effective clip and its bounding box once, and every fill and stroke is
 * limited by these. Fills go through SpanPainter with a FillPattern and the DC's raster op. Stroke
 * uses a cosmetic one-pixel pen for widths of 1 or less; wider pens are turned into polygons by
 * WidePolygons and filled with a brush built from the pen's LOGBRUSH. Pen and brush are read from
 * the DC at each call.
 */
#include "platform/Draw.h"

#include <algorithm>
#include <cmath>

#include "platform/RegionOps.h"
#include "platform/Stroke.h"
#include "platform/TransferColors.h"
#include "tessel/platform/GdiObjects.h"

namespace tessel::platform::detail {

Drawing::Drawing(HDC dc) : dc_(dc) {
  // A null DC leaves the target null, so Visible is false and nothing is drawn.
  if (dc == nullptr) return;
  map_ = LogicalToDevice(*dc);
  target_ = DrawableBitmap(dc);
  // Without a drawable bitmap the clip stays empty.
  if (target_ == nullptr) return;
  clip_ = EffectiveClip(*dc, *target_);
  box_ = BoundsOf(clip_);
}

ScanBox Drawing::GrownBox(int32_t margin) const {
  return {box_.left - margin, box_.top - margin, box_.right + margin, box_.bottom + margin};
}

bool Drawing::HasBrush() const {
  return dc_ != nullptr && dc_->brush.style != BS_NULL;
}

bool Drawing::HasPen() const {
  return dc_ != nullptr && (dc_->pen.style & PS_STYLE_MASK) != PS_NULL;
}

double Drawing::PenWidth() const {
  if (dc_ == nullptr) return 0;
  const Pen& pen = dc_->pen;
  // Non-geometric pens of width 1 or less are one pixel whatever the mapping. All other widths
  // scale with the map; for example, width 3 at scale 2 gives 6. A non-finite result gives 1, and
  // the width is capped at 1e7.
  if ((pen.style & PS_TYPE_MASK) != PS_GEOMETRIC && pen.width <= 1) return 1;
  const double width = pen.width * map_.LinearScale();
  return std::isfinite(width) ? std::min(width, 1e7) : 1;
}

bool Drawing::InsideFrame() const {
  // The inside-frame style counts only for wide pens.
  return dc_ != nullptr && (dc_->pen.style & PS_STYLE_MASK) == PS_INSIDEFRAME && IsWide();
}

void Drawing::Fill(const SpanList& spans, const FillPattern& fill, int rop2) {
  if (!Visible() || spans.empty()) return;
  SpanPainter painter(*target_, fill, rop2, clip_);
  painter.Paint(spans);
}

void Drawing::Fill(std::span<const RECT> rects, const FillPattern& fill, int rop2) {
  if (!Visible() || rects.empty()) return;
  SpanPainter painter(*target_, fill, rop2, clip_);
  for (const RECT& r : rects) {
    // Only the rows are clamped to the box here. Left and right pass unchanged to the painter,
    // which was built with the clip.
    const int32_t top = std::max(r.top, box_.top);
    const int32_t bottom = std::min(r.bottom, box_.bottom);
    for (int32_t y = top; y < bottom; ++y) painter.Paint(y, r.left, r.right);
  }
}

void Drawing::FillWithBrush(const SpanList& spans) {
  if (HasBrush()) Fill(spans, BrushFill(*dc_, dc_->brush), dc_->rop2);
}

void Drawing::FillWithBrush(std::span<const RECT> rects) {
  if (HasBrush()) Fill(rects, BrushFill(*dc_, dc_->brush), dc_->rop2);
}

void Drawing::FillPolygons(std::span<const Ring> polygons, int fillMode) {
  if (!Visible() || !HasBrush()) return;
  FillWithBrush(ScanPolygons(polygons, fillMode, box_));
}

void Drawing::Stroke(std::span<const PointD> points, bool closed) {
  if (!Visible() || !HasPen() || points.empty()) return;
  const Pen& pen = dc_->pen;
  // Pens of width 1 or less are drawn by CosmeticPen directly along the points.
  if (!IsWide()) {
    CosmeticPen cosmetic(*dc_, *target_, clip_);
    cosmetic.Polyline(points, closed);
    return;
  }
  const bool geometric = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC;
  WidePen wide;
  wide.width = PenWidth();
  // Wide pens that are not geometric always get round caps and round joins.
  wide.endCap = geometric ? pen.style & PS_ENDCAP_MASK : PS_ENDCAP_ROUND;
  wide.join = geometric ? pen.style & PS_JOIN_MASK : PS_JOIN_ROUND;
  wide.miterLimit = dc_->miterLimit;
  // Pens made by CreatePen draw wide lines solid; geometric pens keep their style.
  if (geometric) {
    // User-defined dashes are scaled by the map's linear scale. Predefined styles scale with the
    // pen's device width.
    const double unit =
        (pen.style & PS_STYLE_MASK) == PS_USERSTYLE ? map_.LinearScale() : wide.width;
    wide.dashes = DashPattern(pen, unit);
  }
  std::vector<Ring> polygons;
  WidePolygons(points, closed, wide, box_, polygons);
  LOGBRUSH brush = pen.brush;
  Brush fill;
  // Every pen brush style other than hatched fills solid in the brush colour.
  fill.style = brush.lbStyle == BS_HATCHED ? BS_HATCHED : BS_SOLID;
  fill.color = brush.lbColor;
  fill.hatch = brush.lbHatch;
  // The winding rule fills overlapping pieces of the outline, such as joins, once instead of
  // letting them cancel.
  Fill(ScanPolygons(polygons, WINDING, box_), BrushFill(*dc_, fill), dc_->rop2);
}

void Drawing::StrokeSpans(const SpanList& spans) {
  if (!Visible() || !HasPen()) return;
  // The pen colour is resolved through the DC's palette, so PALETTEINDEX colours work here too.
  const Bgra color = ToBgra(ResolveColor(dc_, dc_->pen.brush.lbColor));
  Fill(spans, SolidFill(color), dc_->rop2);
}

}  // namespace tessel::platform::detail
