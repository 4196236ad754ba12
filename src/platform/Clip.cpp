// The DC's clip region and meta region.

#include <algorithm>

#include "platform/Draw.h"
#include "platform/RegionOps.h"
#include "platform/TransferColors.h"
#include "tessel/platform/Gdi.h"

namespace tessel::platform {

namespace {

using detail::PointD;

// With no clip region, the current clip is the single rectangle kEverything, so every combine mode
// works against an unclipped DC.
std::vector<RECT> CurrentOrEverything(const DC& dc) {
  if (dc.clip) return dc.clip->rects;
  return {detail::kEverything};
}

// Every new clip is intersected with the DC's region box, so it never reaches past it. A new
// Region object replaces dc->clip instead of editing the old one.
int SetClip(HDC dc, std::vector<RECT> rects) {
  const detail::ScanBox box = detail::RegionBoxOf(*dc);
  const RECT keep[] = {{box.left, box.top, box.right, box.bottom}};
  auto region = std::make_shared<Region>();
  region->rects = detail::CombineRects(rects, keep, RGN_AND);
  const int kind = detail::RegionKind(region->rects);
  dc->clip = std::move(region);
  return kind;
}

// The logical rectangle's pixels on the device.
std::vector<RECT> DeviceRects(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  // An axis-aligned mapping maps only two corners, rounds them, and normalises them so that
  // flipped axes still give ordered rectangles. Any other mapping scans the four mapped corners as
  // a polygon, limited to the region box.
  const detail::Affine map = detail::LogicalToDevice(*dc);
  if (map.AxisAligned()) {
    const PointD a = map.Apply(left, top), b = map.Apply(right, bottom);
    const RECT r{detail::RoundToInt32(a.x), detail::RoundToInt32(a.y), detail::RoundToInt32(b.x),
                 detail::RoundToInt32(b.y)};
    return detail::NormalizeRects(std::span<const RECT>(&r, 1));
  }
  const detail::Ring polygon[] = {{map.Apply(left, top), map.Apply(right, top),
                                   map.Apply(right, bottom), map.Apply(left, bottom)}};
  return detail::RectsFromSpans(detail::ScanPolygons(polygon, ALTERNATE, detail::RegionBoxOf(*dc)));
}

}  // namespace

int SelectClipRgn(HDC dc, HRGN region) {
  return ExtSelectClipRgn(dc, region, RGN_COPY);
}

int ExtSelectClipRgn(HDC dc, HRGN region, int mode) {
  // Modes outside RGN_AND to RGN_COPY are refused.
  if (dc == nullptr || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  // A null region is accepted only with RGN_COPY. It removes the clip entirely and reports a
  // simple region.
  if (region == nullptr) {
    if (mode != RGN_COPY) return ERROR;
    dc->clip.reset();
    return SIMPLEREGION;
  }
  if (mode == RGN_COPY) return SetClip(dc, region->rects);
  return SetClip(dc, detail::CombineRects(CurrentOrEverything(*dc), region->rects, mode));
}

int IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (dc == nullptr) return ERROR;
  return SetClip(dc, detail::CombineRects(CurrentOrEverything(*dc),
                                          DeviceRects(dc, left, top, right, bottom), RGN_AND));
}

int ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom) {
  if (dc == nullptr) return ERROR;
  return SetClip(dc, detail::CombineRects(CurrentOrEverything(*dc),
                                          DeviceRects(dc, left, top, right, bottom), RGN_DIFF));
}

int OffsetClipRgn(HDC dc, int32_t dx, int32_t dy) {
  if (dc == nullptr) return ERROR;
  if (!dc->clip) return SIMPLEREGION;
  // A logical distance: scaled by the mapping, without its origins.
  const detail::Affine map = detail::LogicalToDevice(*dc);
  // Only the mapping's linear part is applied. For example, a scale of 2 turns dx = 3 into a move
  // of 6 device pixels.
  const PointD d{dx * map.m11 + dy * map.m21, dx * map.m12 + dy * map.m22};
  // The move is made on a copy; the DC's region changes only when SetClip installs the result.
  Region moved = *dc->clip;
  OffsetRgn(&moved, detail::RoundToInt32(d.x), detail::RoundToInt32(d.y));
  return SetClip(dc, std::move(moved.rects));
}

int SetMetaRgn(HDC dc) {
  if (dc == nullptr) return ERROR;
  if (dc->clip) {
    // The clip is folded into the meta region (intersected with any meta region already there) and
    // then dropped. With no clip, the meta region stays as it is.
    std::vector<RECT> meta = dc->meta
                                 ? detail::CombineRects(dc->meta->rects, dc->clip->rects, RGN_AND)
                                 : dc->clip->rects;
    auto region = std::make_shared<Region>();
    region->rects = std::move(meta);
    dc->meta = std::move(region);
    dc->clip.reset();
  }
  return dc->meta ? detail::RegionKind(dc->meta->rects) : SIMPLEREGION;
}

int GetClipBox(HDC dc, RECT* box) {
  if (dc == nullptr || box == nullptr) return ERROR;
  std::vector<RECT> rects;
  // A DC drawing onto a bitmap uses that bitmap's effective clip. Otherwise the clip, or
  // everything, is intersected with any meta region.
  if (const Bitmap* target = detail::DrawableBitmap(dc)) {
    rects = detail::EffectiveClip(*dc, *target);
  } else {
    rects = CurrentOrEverything(*dc);
    if (dc->meta) rects = detail::CombineRects(rects, dc->meta->rects, RGN_AND);
  }
  const RECT device = detail::BoxOf(rects);
  const detail::Affine map = detail::LogicalToDevice(*dc);
  // A mapping that cannot be inverted gives ERROR and leaves *box unchanged.
  if (!map.Invertible()) return ERROR;
  const detail::Affine inverse = map.Inverse();
  const PointD corners[] = {
      inverse.Apply(device.left, device.top), inverse.Apply(device.right, device.top),
      inverse.Apply(device.left, device.bottom), inverse.Apply(device.right, device.bottom)};
  // Rotation or flipping can reorder the four inverse-mapped corners, so the box is their minimum
  // and maximum on each axis.
  double l = corners[0].x, r = l, t = corners[0].y, b = t;
  for (const PointD& p : corners) {
    l = std::min(l, p.x);
    r = std::max(r, p.x);
    t = std::min(t, p.y);
    b = std::max(b, p.y);
  }
  *box = {detail::RoundToInt32(l), detail::RoundToInt32(t), detail::RoundToInt32(r),
          detail::RoundToInt32(b)};
  return detail::RegionKind(rects);
}

int GetClipRgn(HDC dc, HRGN region) {
  // Returns -1 for bad arguments and 0 when there is no clip, leaving the region untouched in both
  // cases. Otherwise it copies only the clip, not the meta region, and returns 1.
  if (dc == nullptr || region == nullptr) return -1;
  if (!dc->clip) return 0;
  region->rects = dc->clip->rects;
  return 1;
}

}  // namespace tessel::platform
