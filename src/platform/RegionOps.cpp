/*
 * Implements set operations on band lists: rectangles sorted by top and grouped into bands that
 * share top and bottom, with separated x-intervals ordered left to right inside each band.
 * CombineRects cuts the plane at every distinct top or bottom edge of both inputs. For each slab
 * it finds each input's band with BandAt, merges the two interval lists with the Combine1D sweep
 * using Keep, and hands the result to AppendBand, which joins a band to the one above when they
 * match. RectsFromSpans and NormalizeRects produce the same form from scan rows or from loose
 * rectangles.
 */
#include "platform/RegionOps.h"

#include <algorithm>

namespace tessel::platform::detail {

namespace {

// A half-open x range [left, right) inside one band.
struct Interval {
  int32_t left;
  int32_t right;
  friend bool operator==(const Interval&, const Interval&) = default;
};

// The membership rule for each mode. RGN_COPY, or any other value, keeps A.
bool Keep(int mode, bool inA, bool inB) {
  switch (mode) {
    case RGN_AND:
      return inA && inB;
    case RGN_OR:
      return inA || inB;
    case RGN_XOR:
      return inA != inB;
    case RGN_DIFF:
      return inA && !inB;
    default:
      return inA;
  }
}

// The x-intervals of the band of `rects` that covers row y ([begin, end) into rects).
std::span<const RECT> BandAt(std::span<const RECT> rects, size_t& cursor, int32_t y) {
  while (cursor < rects.size() && rects[cursor].bottom <= y) ++cursor;
  // The cursor only moves forward, so callers must ask for rows in increasing y. With bands [0,5)
  // and [8,10), y = 5 skips the first band, and top 8 > 5 gives an empty span.
  if (cursor >= rects.size() || rects[cursor].top > y) return {};
  size_t end = cursor;
  while (end < rects.size() && rects[end].top == rects[cursor].top) ++end;
  return rects.subspan(cursor, end - cursor);
}

// Sweeps the edges of both interval lists in x order. Edge index i is even for a left edge
// (entering) and odd for a right edge (leaving). An exhausted list reports INT64_MAX, so the other
// list drains. Edges at the same x are all consumed before Keep is asked, so OR of [0,5) and [5,9)
// gives the single interval [0,9).
void Combine1D(std::span<const RECT> a, std::span<const RECT> b, int mode,
               std::vector<Interval>& out) {
  out.clear();
  size_t i = 0, j = 0;
  bool inA = false, inB = false;
  int64_t start = 0;
  bool inside = false;
  while (i < 2 * a.size() || j < 2 * b.size()) {
    const int64_t xa = i < 2 * a.size() ? (i % 2 ? a[i / 2].right : a[i / 2].left) : INT64_MAX;
    const int64_t xb = j < 2 * b.size() ? (j % 2 ? b[j / 2].right : b[j / 2].left) : INT64_MAX;
    const int64_t x = std::min(xa, xb);
    if (xa == x) {
      inA = !(i % 2);
      ++i;
    }
    if (xb == x) {
      inB = !(j % 2);
      ++j;
    }
    const bool now = Keep(mode, inA, inB);
    if (now == inside) continue;
    if (now) {
      start = x;
    } else if (x > start) {
      out.push_back({static_cast<int32_t>(start), static_cast<int32_t>(x)});
    }
    inside = now;
  }
}

// lastBand is the index of the first rectangle of the newest band; SIZE_MAX means there is none
// yet. Bands that are empty or have no height add nothing, and because a join needs
// out[lastBand].bottom == top, a gap left that way prevents a later join.
void AppendBand(std::vector<RECT>& out, size_t& lastBand, int32_t top, int32_t bottom,
                const std::vector<Interval>& intervals) {
  if (intervals.empty() || top >= bottom) return;
  // Joins the band above when it ends here with the same intervals.
  if (lastBand < out.size() && out[lastBand].bottom == top &&
      out.size() - lastBand == intervals.size()) {
    bool same = true;
    for (size_t k = 0; k < intervals.size() && same; ++k) {
      same = out[lastBand + k].left == intervals[k].left &&
             out[lastBand + k].right == intervals[k].right;
    }
    if (same) {
      for (size_t k = lastBand; k < out.size(); ++k) out[k].bottom = bottom;
      return;
    }
  }
  lastBand = out.size();
  for (const Interval& iv : intervals) out.push_back({iv.left, top, iv.right, bottom});
}

}  // namespace

ScanBox RegionBoxOf(const DC& dc) {
  const Bitmap* bitmap = dc.isScreen ? nullptr : dc.bitmap;
  // Screen DCs and DCs without a usable bitmap get kShapeBox. Otherwise the box runs from (-w, -h)
  // to (2w, 2h), clamped to ±2^30; a 100×50 bitmap gives -100, -50, 200, 100.
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return kShapeBox;
  const int64_t w = bitmap->width, h = bitmap->height;
  auto limit = [](int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, -(1 << 30), 1 << 30));
  };
  return {limit(-w), limit(-h), limit(2 * w), limit(2 * h)};
}

std::vector<RECT> CombineRects(std::span<const RECT> a, std::span<const RECT> b, int mode) {
  if (mode == RGN_COPY) return {a.begin(), a.end()};
  std::vector<int32_t> ys;
  ys.reserve(2 * (a.size() + b.size()));
  for (const RECT& r : a) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  for (const RECT& r : b) {
    ys.push_back(r.top);
    ys.push_back(r.bottom);
  }
  std::sort(ys.begin(), ys.end());
  // Between each pair of neighbouring distinct ys, neither input changes its band; the last y only
  // closes the final slab.
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  std::vector<RECT> out;
  std::vector<Interval> intervals;
  size_t ca = 0, cb = 0;
  size_t lastBand = SIZE_MAX;
  for (size_t k = 0; k + 1 < ys.size(); ++k) {
    const int32_t top = ys[k];
    Combine1D(BandAt(a, ca, top), BandAt(b, cb, top), mode, intervals);
    AppendBand(out, lastBand, top, ys[k + 1], intervals);
  }
  return out;
}

// Each row of spans becomes a band one pixel high, so identical neighbouring rows join through
// AppendBand. Within a row, spans must be sorted by x0. Touching or overlapping spans merge, so
// [0,3), [3,5), [7,9) becomes [0,5), [7,9). A leading empty span is dropped.
std::vector<RECT> RectsFromSpans(const SpanList& spans) {
  std::vector<RECT> out;
  std::vector<Interval> intervals;
  size_t lastBand = SIZE_MAX;
  size_t i = 0;
  while (i < spans.size()) {
    const int32_t y = spans[i].y;
    intervals.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      if (!intervals.empty() && intervals.back().right >= spans[i].x0) {
        intervals.back().right = std::max(intervals.back().right, spans[i].x1);
      } else if (spans[i].x0 < spans[i].x1) {
        intervals.push_back({spans[i].x0, spans[i].x1});
      }
    }
    AppendBand(out, lastBand, y, y + 1, intervals);
  }
  return out;
}

// Each rectangle must be non-empty. Within a band it must share top and bottom with the previous
// one and start strictly right of its right edge, so touching intervals fail. A new band may not
// start above the previous bottom. An empty list passes.
bool IsBandList(std::span<const RECT> rects) {
  for (size_t i = 0; i < rects.size(); ++i) {
    const RECT& r = rects[i];
    if (r.left >= r.right || r.top >= r.bottom) return false;
    if (i == 0) continue;
    const RECT& p = rects[i - 1];
    if (r.top == p.top) {
      if (r.bottom != p.bottom || r.left <= p.right) return false;
    } else if (r.top < p.bottom) {
      return false;
    }
  }
  return true;
}

std::vector<RECT> NormalizeRects(std::span<const RECT> rects) {
  // Input already in band form is copied unchanged, so it is neither merged nor re-split.
  if (IsBandList(rects)) return {rects.begin(), rects.end()};
  // Unions of pairs, then of pairs of those: n log n rather than one rectangle at a time.
  std::vector<std::vector<RECT>> parts;
  for (const RECT& raw : rects) {
    const RECT r{std::min(raw.left, raw.right), std::min(raw.top, raw.bottom),
                 std::max(raw.left, raw.right), std::max(raw.top, raw.bottom)};
    if (r.left != r.right && r.top != r.bottom) parts.push_back({r});
  }
  // Each round ORs neighbouring pairs and carries an odd last one forward: 5 parts become 3, then
  // 2, then 1.
  while (parts.size() > 1) {
    std::vector<std::vector<RECT>> merged;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) {
      merged.push_back(CombineRects(parts[i], parts[i + 1], RGN_OR));
    }
    if (parts.size() % 2) merged.push_back(std::move(parts.back()));
    parts.swap(merged);
  }
  return parts.empty() ? std::vector<RECT>{} : std::move(parts.front());
}

int RegionKind(std::span<const RECT> rects) {
  if (rects.empty()) return NULLREGION;
  return rects.size() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

RECT BoxOf(std::span<const RECT> rects) {
  if (rects.empty()) return {};
  // Top and bottom come from the first and last rectangles, which relies on band order. Left and
  // right need a scan over every rectangle.
  RECT box{INT32_MAX, rects.front().top, INT32_MIN, rects.back().bottom};
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

}  // namespace tessel::platform::detail
