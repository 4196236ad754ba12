#include "platform/Scan.h"

#include <algorithm>
#include <cmath>

namespace tessel::platform::detail {

namespace {

struct Edge {
  int32_t firstRow = 0;  // rows [firstRow, endRow) cross the edge
  int32_t endRow = 0;
  double x0 = 0, y0 = 0, slope = 0;  // x at row y is x0 + (y - y0) * slope
  int winding = 0;
};

struct Crossing {
  double x = 0;
  int winding = 0;
};

// The first integer row at or below y, clamped into [lo, hi].
int32_t RowAtOrAfter(double y, int32_t lo, int32_t hi) {
  return static_cast<int32_t>(
      std::clamp(std::ceil(y), static_cast<double>(lo), static_cast<double>(hi)));
}

// The first pixel whose centre is at or right of x, clamped into [lo, hi].
int32_t PixelAtOrAfter(double x, int32_t lo, int32_t hi) {
  return RowAtOrAfter(x, lo, hi);
}

void AppendSpan(SpanList& out, int32_t y, int32_t x0, int32_t x1) {
  if (x0 >= x1) return;
  if (!out.empty() && out.back().y == y && out.back().x1 >= x0) {
    out.back().x1 = std::max(out.back().x1, x1);
    return;
  }
  out.push_back({y, x0, x1});
}

}  // namespace

SpanList ScanPolygons(std::span<const Ring> polygons, int fillMode, const ScanBox& box) {
  SpanList out;
  if (box.Empty()) return out;
  const auto rows = static_cast<size_t>(box.bottom - box.top);
  // Edges left of the box only add to the winding of the rows they cross: a difference array.
  std::vector<int32_t> leftWinding(rows + 1, 0);
  std::vector<Edge> edges;
  for (const Ring& polygon : polygons) {
    const size_t n = polygon.size();
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      PointD a = polygon[i];
      PointD b = polygon[(i + 1) % n];
      if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) ||
          !std::isfinite(b.y) || a.y == b.y) {
        continue;
      }
      int winding = 1;
      if (a.y > b.y) {
        std::swap(a, b);
        winding = -1;
      }
      const int32_t first = RowAtOrAfter(a.y, box.top, box.bottom);
      const int32_t end = RowAtOrAfter(b.y, box.top, box.bottom);
      if (first >= end) continue;
      if (std::max(a.x, b.x) < box.left) {
        leftWinding[static_cast<size_t>(first - box.top)] += winding;
        leftWinding[static_cast<size_t>(end - box.top)] -= winding;
        continue;
      }
      // Crossings right of the box only end spans there; the open span is closed at the box.
      if (std::min(a.x, b.x) >= box.right) continue;
      edges.push_back({first, end, a.x, a.y, (b.x - a.x) / (b.y - a.y), winding});
    }
  }
  std::sort(edges.begin(), edges.end(),
            [](const Edge& l, const Edge& r) { return l.firstRow < r.firstRow; });

  // Rows where the left edges' winding changes, for skipping empty stretches.
  std::vector<int32_t> windingRows;
  for (size_t r = 0; r < rows; ++r) {
    if (leftWinding[r] != 0) windingRows.push_back(box.top + static_cast<int32_t>(r));
  }
  size_t nextWindingRow = 0;

  std::vector<const Edge*> active;
  std::vector<Crossing> crossings;
  size_t next = 0;
  int32_t offset = 0;
  const bool winding = fillMode == 2;
  for (int32_t y = box.top; y < box.bottom; ++y) {
    std::erase_if(active, [y](const Edge* e) { return e->endRow <= y; });
    if (active.empty() && offset == 0) {
      // Nothing is inside until the next edge starts or the left winding changes.
      int32_t skipTo = box.bottom;
      if (next < edges.size()) skipTo = std::min(skipTo, edges[next].firstRow);
      while (nextWindingRow < windingRows.size() && windingRows[nextWindingRow] < y) {
        ++nextWindingRow;
      }
      if (nextWindingRow < windingRows.size()) {
        skipTo = std::min(skipTo, windingRows[nextWindingRow]);
      }
      if (skipTo >= box.bottom) break;
      for (; y < skipTo; ++y) offset += leftWinding[static_cast<size_t>(y - box.top)];
    }
    offset += leftWinding[static_cast<size_t>(y - box.top)];
    while (next < edges.size() && edges[next].firstRow <= y) active.push_back(&edges[next++]);
    if (active.empty()) {
      if (winding ? offset != 0 : (offset & 1) != 0) AppendSpan(out, y, box.left, box.right);
      continue;
    }
    crossings.clear();
    for (const Edge* e : active) {
      const double x = e->x0 + (y - e->y0) * e->slope;
      // Extreme slopes may overflow; such a crossing lies far off the box on the edge's side.
      crossings.push_back({std::isnan(x) ? e->x0 : x, e->winding});
    }
    std::sort(crossings.begin(), crossings.end(),
              [](const Crossing& l, const Crossing& r) { return l.x < r.x; });
    int32_t count = offset;
    bool inside = winding ? count != 0 : (count & 1) != 0;
    int32_t spanStart = box.left;
    for (const Crossing& c : crossings) {
      count += c.winding;
      const bool now = winding ? count != 0 : (count & 1) != 0;
      if (now == inside) continue;
      const int32_t x = PixelAtOrAfter(c.x, box.left, box.right);
      if (now) {
        spanStart = x;
      } else {
        AppendSpan(out, y, spanStart, x);
      }
      inside = now;
    }
    if (inside) AppendSpan(out, y, spanStart, box.right);
  }
  return out;
}

SpanList ScanEllipse(double cx, double cy, double rx, double ry, const ScanBox& box) {
  SpanList out;
  if (box.Empty() || !(rx > 0) || !(ry > 0) || !std::isfinite(cx + cy + rx + ry)) return out;
  const int32_t first = RowAtOrAfter(cy - ry, box.top, box.bottom);
  const int32_t end = RowAtOrAfter(cy + ry, box.top, box.bottom);
  for (int32_t y = first; y < end; ++y) {
    const double t = (y - cy) / ry;
    const double q = 1 - t * t;
    if (q <= 0) continue;
    const double half = rx * std::sqrt(q);
    // Strictly inside: pixels with |i - cx| < half.
    const double lo = cx - half;
    const double hi = cx + half;
    double x0 = std::ceil(lo);
    if (x0 == lo) ++x0;
    double x1 = std::ceil(hi);
    if (x0 >= x1) {
      // A row of a thin ellipse that no pixel centre reaches keeps its middle pixel (or two), so
      // that the ellipse touches every side of its rectangle.
      x0 = std::floor(cx);
      x1 = std::ceil(cx) + 1;
    }
    const auto clamp = [&box](double x) {
      return static_cast<int32_t>(
          std::clamp(x, static_cast<double>(box.left), static_cast<double>(box.right)));
    };
    AppendSpan(out, y, clamp(x0), clamp(x1));
  }
  return out;
}

SpanList ScanRoundRect(int64_t left, int64_t top, int64_t right, int64_t bottom, double cornerWidth,
                       double cornerHeight, const ScanBox& box) {
  SpanList out;
  if (box.Empty() || left >= right || top >= bottom) return out;
  const double rx = std::min(cornerWidth, static_cast<double>(right - left)) / 2;
  const double ry = std::min(cornerHeight, static_cast<double>(bottom - top)) / 2;
  if (!(rx > 0) || !(ry > 0)) return ScanRect(left, top, right, bottom, box);
  // The corner ellipses' centres, placed as ScanEllipse places an ellipse filling the rectangle.
  const double cxLeft = static_cast<double>(left) + rx - 0.5;
  const double cxRight = static_cast<double>(right) - rx - 0.5;
  const double cyTop = static_cast<double>(top) + ry - 0.5;
  const double cyBottom = static_cast<double>(bottom) - ry - 0.5;
  const int32_t first = RowAtOrAfter(static_cast<double>(top), box.top, box.bottom);
  const int32_t end = RowAtOrAfter(static_cast<double>(bottom), box.top, box.bottom);
  const int32_t fullLeft = PixelAtOrAfter(static_cast<double>(left), box.left, box.right);
  const int32_t fullRight = PixelAtOrAfter(static_cast<double>(right), box.left, box.right);
  for (int32_t y = first; y < end; ++y) {
    if (y >= cyTop && y <= cyBottom) {
      AppendSpan(out, y, fullLeft, fullRight);
      continue;
    }
    const double t = (y - (y < cyTop ? cyTop : cyBottom)) / ry;
    const double q = 1 - t * t;
    if (q <= 0) continue;
    const double half = rx * std::sqrt(q);
    const double lo = cxLeft - half;
    int32_t x0 = PixelAtOrAfter(lo, box.left, box.right);
    if (x0 == lo) ++x0;
    AppendSpan(out, y, std::max(x0, box.left), PixelAtOrAfter(cxRight + half, box.left, box.right));
  }
  return out;
}

SpanList ScanRect(int64_t left, int64_t top, int64_t right, int64_t bottom, const ScanBox& box) {
  SpanList out;
  const int64_t x0 = std::max<int64_t>(left, box.left);
  const int64_t x1 = std::min<int64_t>(right, box.right);
  const int64_t y0 = std::max<int64_t>(top, box.top);
  const int64_t y1 = std::min<int64_t>(bottom, box.bottom);
  if (x0 >= x1 || y0 >= y1) return out;
  out.reserve(static_cast<size_t>(y1 - y0));
  for (int64_t y = y0; y < y1; ++y) {
    out.push_back({static_cast<int32_t>(y), static_cast<int32_t>(x0), static_cast<int32_t>(x1)});
  }
  return out;
}

SpanList BorderOf(const SpanList& spans) {
  SpanList out;
  // Row ranges [begin, end) of each row in `spans`.
  size_t rowBegin = 0;
  size_t prevBegin = 0, prevEnd = 0;  // the row above, when it is y - 1
  int32_t prevY = INT32_MIN;
  std::vector<Span> pieces;
  while (rowBegin < spans.size()) {
    const int32_t y = spans[rowBegin].y;
    size_t rowEnd = rowBegin;
    while (rowEnd < spans.size() && spans[rowEnd].y == y) ++rowEnd;
    size_t nextBegin = rowEnd, nextEnd = rowEnd;
    if (nextBegin < spans.size() && spans[nextBegin].y == y + 1) {
      while (nextEnd < spans.size() && spans[nextEnd].y == y + 1) ++nextEnd;
    }
    const bool hasAbove = prevY == y - 1;
    for (size_t i = rowBegin; i < rowEnd; ++i) {
      const Span& s = spans[i];
      // Interior pixels: covered above and below, not at the span's ends.
      pieces.clear();
      pieces.push_back({y, s.x0 + 1, s.x1 - 1});
      auto keepCovered = [&pieces](const Span* begin, const Span* end, bool present) {
        std::vector<Span> kept;
        if (!present) {
          pieces.clear();
          return;
        }
        for (const Span& p : pieces) {
          for (const Span* o = begin; o != end; ++o) {
            const int32_t a = std::max(p.x0, o->x0);
            const int32_t b = std::min(p.x1, o->x1);
            if (a < b) kept.push_back({p.y, a, b});
          }
        }
        pieces.swap(kept);
      };
      keepCovered(spans.data() + prevBegin, spans.data() + prevEnd, hasAbove);
      keepCovered(spans.data() + nextBegin, spans.data() + nextEnd, nextEnd > nextBegin);
      // The border is the span minus the interior pieces (sorted, disjoint).
      int32_t x = s.x0;
      for (const Span& p : pieces) {
        if (p.x0 >= p.x1) continue;
        AppendSpan(out, y, x, p.x0);
        x = p.x1;
      }
      AppendSpan(out, y, x, s.x1);
    }
    prevBegin = rowBegin;
    prevEnd = rowEnd;
    prevY = y;
    rowBegin = rowEnd;
  }
  return out;
}

void Orient(Ring& polygon) {
  double area = 0;
  const size_t n = polygon.size();
  for (size_t i = 0; i < n; ++i) {
    const PointD& a = polygon[i];
    const PointD& b = polygon[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  if (area < 0) std::reverse(polygon.begin(), polygon.end());
}

}  // namespace tessel::platform::detail
