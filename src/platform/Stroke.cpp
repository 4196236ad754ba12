/*
 * Draws pen strokes in two ways. CosmeticPen steps each segment between rounded pixel positions
 * with integer arithmetic, clips the steps to the painter's box, and hands runs to SpanPainters,
 * one for dashes and, in OPAQUE background mode, one for gaps, carrying the dash phase from
 * segment to segment. WidePolygons turns a polyline into polygons for a wide pen: a rectangle per
 * segment plus join and cap shapes, cut into separate dashes first when the pen has a pattern,
 * with pieces far from the box dropped. DashPattern supplies the dash lengths to both.
 */
#include "platform/Stroke.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "tessel/platform/GdiObjects.h"

namespace tessel::platform::detail {

namespace {

// Dash and gap lengths of the built-in styles, in pixels for one-pixel pens.
constexpr int32_t kDash[] = {18, 6};
constexpr int32_t kDot[] = {3, 3};
constexpr int32_t kDashDot[] = {9, 6, 3, 6};
constexpr int32_t kDashDotDot[] = {9, 3, 3, 3, 3, 3};
constexpr int32_t kAlternate[] = {1, 1};
// The same styles for wide pens, in pen widths.
constexpr int32_t kWideDash[] = {3, 1};
constexpr int32_t kWideDot[] = {1, 1};
constexpr int32_t kWideDashDot[] = {3, 1, 1, 1};
constexpr int32_t kWideDashDotDot[] = {3, 1, 1, 1, 1, 1};

// PS_ALTERNATE is one on, one off for any pen; any style without a table gives an empty list,
// which DashPattern passes on as solid.
std::span<const int32_t> BuiltInStyle(uint32_t style, bool wide) {
  switch (style & PS_STYLE_MASK) {
    case PS_DASH:
      return wide ? std::span<const int32_t>(kWideDash) : kDash;
    case PS_DOT:
      return wide ? std::span<const int32_t>(kWideDot) : kDot;
    case PS_DASHDOT:
      return wide ? std::span<const int32_t>(kWideDashDot) : kDashDot;
    case PS_DASHDOTDOT:
      return wide ? std::span<const int32_t>(kWideDashDotDot) : kDashDotDot;
    case PS_ALTERNATE:
      return kAlternate;
    default:
      return {};
  }
}

int64_t FloorDiv(int64_t a, int64_t b) {
  const int64_t q = a / b;
  // Rounds toward negative infinity where / truncates toward zero: -3 / 2 gives q = -1 with
  // remainder -1, so the result is -2.
  return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

double Length(PointD a, PointD b) {
  return std::hypot(b.x - a.x, b.y - a.y);
}

PointD Direction(PointD a, PointD b) {
  const double l = Length(a, b);
  return {(b.x - a.x) / l, (b.y - a.y) / l};
}

PointD Lerp(PointD a, PointD b, double t) {
  return {a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
}

// The part [t0, t1] of the segment a-b inside the box grown by `margin` (Liang-Barsky); false
// when none is.
bool ClipSegment(PointD a, PointD b, const ScanBox& box, double margin, double& t0, double& t1) {
  // Each side bounds t by q[k] / p[k], entering sides raising t0 and leaving sides lowering t1; a
  // segment parallel to a side is rejected when it lies beyond it.
  t0 = 0;
  t1 = 1;
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - (box.left - margin), (box.right + margin) - a.x,
                       a.y - (box.top - margin), (box.bottom + margin) - a.y};
  for (int k = 0; k < 4; ++k) {
    if (p[k] == 0) {
      if (q[k] < 0) return false;
      continue;
    }
    const double r = q[k] / p[k];
    if (p[k] < 0) {
      t0 = std::max(t0, r);
    } else {
      t1 = std::min(t1, r);
    }
  }
  return t0 <= t1;
}

bool Touches(const Ring& p, const ScanBox& box) {
  if (box.Empty()) return false;
  double l = INFINITY, t = INFINITY, r = -INFINITY, b = -INFINITY;
  for (const PointD& q : p) {
    l = std::min(l, q.x);
    r = std::max(r, q.x);
    t = std::min(t, q.y);
    b = std::max(b, q.y);
  }
  return r >= box.left - 1 && l <= box.right + 1 && b >= box.top - 1 && t <= box.bottom + 1;
}

class Outline {
 public:
  Outline(const WidePen& pen, const ScanBox& box, std::vector<Ring>& out)
      : pen_(pen), half_(pen.width / 2), box_(box), out_(out) {}

  void Add(Ring p) {
    // Fewer than three points enclose nothing, and a ring whose bounds stay more than a pixel from
    // the box cannot reach it.
    if (p.size() < 3 || !Touches(p, box_)) return;
    Orient(p);
    out_.push_back(std::move(p));
  }

  void Stroke(std::vector<PointD> points, bool closed) {
    // Repeated points would give zero-length directions, so consecutive duplicates go, and a
    // closed line's repeated start point with them.
    points.erase(std::unique(points.begin(), points.end(),
                             [](PointD a, PointD b) { return a.x == b.x && a.y == b.y; }),
                 points.end());
    if (closed && points.size() > 1 && points.front().x == points.back().x &&
        points.front().y == points.back().y) {
      points.pop_back();
    }
    if (points.empty()) return;
    if (points.size() == 1) {
      // A lone point of an open line draws only its cap centred on the point: a circle for round
      // caps, a full square for square caps, nothing for others.
      if (!closed) Cap(points[0], {1, 0}, true);
      return;
    }
    const size_t n = points.size();
    const size_t segments = closed ? n : n - 1;
    for (size_t i = 0; i < segments; ++i) {
      const PointD a = points[i];
      const PointD b = points[(i + 1) % n];
      if (Outside(a, b)) continue;
      const PointD d = Direction(a, b);
      // The normal scaled to half the width turns each segment into a rectangle the pen's width
      // across.
      const PointD o{-d.y * half_, d.x * half_};
      Add({{a.x + o.x, a.y + o.y},
           {b.x + o.x, b.y + o.y},
           {b.x - o.x, b.y - o.y},
           {a.x - o.x, a.y - o.y}});
    }
    for (size_t i = closed ? 0 : 1; i < (closed ? n : n - 1); ++i) {
      const PointD p = points[i];
      if (Outside(p, p)) continue;
      Join(p, Direction(points[(i + n - 1) % n], p), Direction(p, points[(i + 1) % n]));
    }
    if (!closed) {
      if (!Outside(points[0], points[0])) Cap(points[0], Direction(points[1], points[0]), false);
      if (!Outside(points[n - 1], points[n - 1])) {
        Cap(points[n - 1], Direction(points[n - 2], points[n - 1]), false);
      }
    }
  }

 private:
  // Both points beyond one side of the box, further than the pen reaches: nothing of the piece
  // between them shows.
  bool Outside(PointD a, PointD b) const {
    // A point's shapes reach half the width times this factor beyond it: the miter limit for
    // mitred joins, else 1.5, plus two pixels of slack.
    const double reach = pen_.join == PS_JOIN_MITER ? std::max(pen_.miterLimit, 1.5) : 1.5;
    const double m = half_ * reach + 2;
    return (a.x < box_.left - m && b.x < box_.left - m) ||
           (a.x > box_.right + m && b.x > box_.right + m) ||
           (a.y < box_.top - m && b.y < box_.top - m) ||
           (a.y > box_.bottom + m && b.y > box_.bottom + m);
  }

  // An end cap at p, the line arriving in direction d.
  void Cap(PointD p, PointD d, bool dot) {
    switch (pen_.endCap) {
      case PS_ENDCAP_ROUND:
        Add(CirclePolygon(p, half_));
        break;
      case PS_ENDCAP_SQUARE: {
        const PointD o{-d.y * half_, d.x * half_};
        const PointD f{d.x * half_, d.y * half_};
        // A square cap extends half a width past the end; a lone point's cap also extends half a
        // width back, centring the square on it.
        const PointD back = dot ? PointD{p.x - f.x, p.y - f.y} : p;
        Add({{back.x + o.x, back.y + o.y},
             {p.x + f.x + o.x, p.y + f.y + o.y},
             {p.x + f.x - o.x, p.y + f.y - o.y},
             {back.x - o.x, back.y - o.y}});
        break;
      }
      default:
        break;
    }
  }

  void Join(PointD p, PointD d1, PointD d2) {
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    // Joins fill the wedge between adjacent rectangles on the outer side of the turn; a straight
    // continuation leaves none.
    if (std::fabs(cross) < 1e-12 && dot > 0) return;  // straight on
    if (pen_.join == PS_JOIN_ROUND) {
      Add(CirclePolygon(p, half_));
      return;
    }
    const double s = cross > 0 ? -1 : 1;  // the outer side of the turn
    const PointD n1{-d1.y, d1.x};
    const PointD n2{-d2.y, d2.x};
    const PointD a{p.x + s * half_ * n1.x, p.y + s * half_ * n1.y};
    const PointD b{p.x + s * half_ * n2.x, p.y + s * half_ * n2.y};
    const double nDot = n1.x * n2.x + n1.y * n2.y;
    // A turn that nearly reverses has 1 + nDot near zero and no usable miter point, so it falls to
    // the bevel below, as does a ratio beyond the miter limit.
    if (pen_.join == PS_JOIN_MITER && 1 + nDot > 1e-9) {
      // The miter length over half the width, 1 / cos of half the angle between normals: at a
      // right-angle turn nDot = 0, ratio is about 1.41, and m lies half * 1.41 from p.
      const double ratio = std::sqrt(2 / (1 + nDot));
      if (ratio <= pen_.miterLimit) {
        const double k = s * half_ / (1 + nDot);
        const PointD m{p.x + k * (n1.x + n2.x), p.y + k * (n1.y + n2.y)};
        Add({p, a, m, b});
        return;
      }
    }
    Add({p, a, b});
  }

  const WidePen& pen_;
  double half_;
  ScanBox box_;
  std::vector<Ring>& out_;
};

}  // namespace

std::vector<double> DashPattern(const Pen& pen, double scale) {
  const uint32_t style = pen.style & PS_STYLE_MASK;
  const bool wide = (pen.style & PS_TYPE_MASK) == PS_GEOMETRIC || pen.width > 1;
  std::vector<double> out;
  if (style == PS_USERSTYLE) {
    for (const uint32_t entry : pen.styleEntries) out.push_back(entry * scale);
  } else {
    for (const int32_t entry : BuiltInStyle(pen.style, wide)) out.push_back(entry * scale);
  }
  if (out.size() % 2) {
    // An odd list repeats once more so that on and off alternate.
    const std::vector<double> copy = out;
    // For example {3, 1, 2} becomes {3, 1, 2, 3, 1, 2}: on 3, off 1, on 2, off 3, on 1, off 2.
    out.insert(out.end(), copy.begin(), copy.end());
  }
  double total = 0;
  for (const double d : out) total += d;
  // A zero, negative, NaN or infinite total drops the pattern, and an empty pattern draws solid.
  if (!(total > 0) || !std::isfinite(total)) out.clear();
  return out;
}

CosmeticPen::CosmeticPen(const DC& dc, Bitmap& target, const std::vector<RECT>& clip)
    : on_(target, SolidFill(ToBgra(ResolveColor(const_cast<HDC>(&dc), dc.pen.brush.lbColor))),
          dc.rop2, clip) {
  box_ = on_.Box();
  const std::vector<double> dashes = DashPattern(dc.pen, 1);
  for (const double d : dashes) {
    pattern_.push_back(static_cast<int32_t>(std::clamp(std::lround(d), 0L, 1L << 20)));
    patternLength_ += pattern_.back();
  }
  if (patternLength_ == 0) pattern_.clear();
  // Gaps are painted only in OPAQUE mode, in the background colour; otherwise off_ stays empty and
  // gaps leave the bitmap as it is.
  if (!pattern_.empty() && dc.bkMode == OPAQUE) {
    off_.emplace(target, SolidFill(ToBgra(ResolveColor(const_cast<HDC>(&dc), dc.bkColor))), dc.rop2,
                 clip);
  }
}

void CosmeticPen::Polyline(std::span<const PointD> points, bool closed) {
  if (points.empty()) return;
  auto pixel = [](PointD p) {
    return std::pair<int64_t, int64_t>{RoundToCoordinate(p.x), RoundToCoordinate(p.y)};
  };
  const size_t n = points.size();
  // A closed line adds the segment back to the first point; a lone closed point gives a
  // zero-length segment, which Segment skips.
  const size_t segments = closed ? n : n - 1;
  for (size_t i = 0; i < segments; ++i) {
    const auto [x0, y0] = pixel(points[i]);
    const auto [x1, y1] = pixel(points[(i + 1) % n]);
    Segment(x0, y0, x1, y1);
  }
}

void CosmeticPen::Segment(int64_t x0, int64_t y0, int64_t x1, int64_t y1) {
  const int64_t dx = x1 - x0, dy = y1 - y0;
  const bool xMajor = std::llabs(dx) >= std::llabs(dy);
  // n counts steps along the major axis; steps 0 to n - 1 are drawn, so the end pixel is left out
  // and a polyline's shared vertices are drawn once.
  const int64_t n = std::max(std::llabs(dx), std::llabs(dy));
  if (n == 0 || box_.Empty()) return;
  // Along the major axis: m = m0 + i * sm; across it: c = c0 + sc * floor((2 i |dc| + n) / 2n).
  const int64_t m0 = xMajor ? x0 : y0, c0 = xMajor ? y0 : x0;
  const int64_t sm = (xMajor ? dx : dy) > 0 ? 1 : -1;
  const int64_t dc = xMajor ? dy : dx;
  const int64_t sc = dc >= 0 ? 1 : -1;
  const int64_t adc = std::llabs(dc);
  // For (0,0) to (4,1): n = 4, |dc| = 1, and steps 0 to 3 give floor(4/8), floor(6/8), floor(8/8),
  // floor(10/8) = 0, 0, 1, 1, so pixels (0,0), (1,0), (2,1), (3,1): the minor offset rounded to
  // nearest, halves up.
  auto across = [&](int64_t i) { return c0 + sc * FloorDiv(2 * i * adc + n, 2 * n); };
  const int64_t mLo = xMajor ? box_.left : box_.top, mHi = xMajor ? box_.right : box_.bottom;
  const int64_t cLo = xMajor ? box_.top : box_.left, cHi = xMajor ? box_.bottom : box_.right;
  // Steps whose major coordinate is inside.
  int64_t iLo = sm > 0 ? mLo - m0 : m0 - (mHi - 1);
  // Right and bottom box edges are exclusive: stepping backward, m0 - i in [mLo, mHi) gives i from
  // m0 - mHi + 1 up to m0 - mLo + 1.
  int64_t iHi = sm > 0 ? mHi - m0 : m0 - mLo + 1;
  iLo = std::max<int64_t>(iLo, 0);
  iHi = std::min<int64_t>(iHi, n);
  // Steps whose minor coordinate is inside: across() is monotonic, so bisect for the ends.
  auto firstStep = [&](auto inside) {
    int64_t lo = iLo, hi = iHi;
    while (lo < hi) {
      const int64_t mid = lo + (hi - lo) / 2;
      if (inside(across(mid))) {
        hi = mid;
      } else {
        lo = mid + 1;
      }
    }
    return lo;
  };
  if (iLo < iHi) {
    // With sc > 0 the minor coordinate grows with i, so the steps inside [cLo, cHi) run from the
    // first with c >= cLo to the first with c >= cHi; with sc < 0 the tests mirror.
    if (sc > 0) {
      iLo = firstStep([&](int64_t c) { return c >= cLo; });
      iHi = firstStep([&](int64_t c) { return c >= cHi; });
    } else {
      iLo = firstStep([&](int64_t c) { return c < cHi; });
      iHi = firstStep([&](int64_t c) { return c < cLo; });
    }
  }
  // The across value c0 + sc * q at step i, with q = floor((2 i |dc| + n) / 2n) kept as a
  // quotient and remainder and stepped along.
  const int64_t den = 2 * n;
  // Adding 2|dc| per step keeps across() exact without a division per pixel; |dc| <= n makes 2|dc|
  // <= den, so one carry per step is enough.
  int64_t q = iLo < iHi ? FloorDiv(2 * iLo * adc + n, den) : 0;
  int64_t r = iLo < iHi ? 2 * iLo * adc + n - q * den : 0;
  auto step = [&] {
    r += 2 * adc;
    if (r >= den) {
      r -= den;
      ++q;
    }
  };
  for (int64_t i = iLo; i < iHi;) {
    const int64_t c = c0 + sc * q;
    int64_t j = i + 1;
    step();
    // A shallow line paints each row's steps as one span, ending where q carries; a steep one
    // paints one pixel per step.
    if (xMajor) {
      // The run of steps on this row.
      while (j < iHi && c0 + sc * q == c) {
        ++j;
        step();
      }
      Run(c, m0 + sm * i, m0 + sm * (j - 1), i);
    } else {
      Run(m0 + sm * i, c, c, i);
    }
    i = j;
  }
  // The phase moves on by the whole segment, clipped steps included, so dashes keep their place.
  position_ += n;
}

// Pixels from a to b (inclusive, either order along x) on row y, the first being step `first`.
void CosmeticPen::Run(int64_t y, int64_t a, int64_t b, int64_t first) {
  // A run splits where the pattern switches: the position position_ + first + k picks the entry,
  // and each piece goes to on_ for even (dash) entries or to off_, if any, for odd (gap) ones.
  const int64_t count = std::llabs(b - a) + 1;
  const int64_t step = b >= a ? 1 : -1;
  if (pattern_.empty()) {
    on_.Paint(static_cast<int32_t>(y), static_cast<int32_t>(std::min(a, b)),
              static_cast<int32_t>(std::max(a, b) + 1));
    return;
  }
  int64_t k = 0;
  while (k < count) {
    // Where step first + k falls in the pattern, and how long that dash or gap goes on.
    int64_t at = (position_ + first + k) % patternLength_;
    size_t entry = 0;
    while (at >= pattern_[entry]) at -= pattern_[entry++];
    const int64_t left = std::min<int64_t>(pattern_[entry] - at, count - k);
    const int64_t p = a + step * k;
    const int64_t q = a + step * (k + left - 1);
    SpanPainter* painter = entry % 2 == 0 ? &on_ : (off_ ? &*off_ : nullptr);
    if (painter != nullptr) {
      painter->Paint(static_cast<int32_t>(y), static_cast<int32_t>(std::min(p, q)),
                     static_cast<int32_t>(std::max(p, q) + 1));
    }
    k += left;
  }
}

Ring CirclePolygon(PointD centre, double radius) {
  const int sides =
      static_cast<int>(std::clamp(std::ceil(std::sqrt(std::max(radius, 0.0)) * 8), 8.0, 512.0));
  Ring p;
  p.reserve(static_cast<size_t>(sides));
  for (int i = 0; i < sides; ++i) {
    const double a = 2 * std::numbers::pi * i / sides;
    p.push_back({centre.x + radius * std::cos(a), centre.y + radius * std::sin(a)});
  }
  return p;
}

void WidePolygons(std::span<const PointD> points, bool closed, const WidePen& pen,
                  const ScanBox& box, std::vector<Ring>& out) {
  Outline outline(pen, box, out);
  if (pen.dashes.empty()) {
    outline.Stroke({points.begin(), points.end()}, closed);
    return;
  }
  // Walks the line, cutting it into dashes; each dash is an open line with the pen's caps. Only
  // the parts of segments near the box are walked: elsewhere the pattern's phase just moves on.
  // Entries below a hundredth of a pixel would only stall the walk.
  std::vector<double> dashes = pen.dashes;
  double total = 0;
  for (double& d : dashes) total += (d = std::max(d, 0.01));
  std::vector<PointD> line(points.begin(), points.end());
  if (closed && !line.empty()) line.push_back(line.front());
  // A pattern under a pixel in all strokes the line solid; a closed one then ends on its start
  // point as an open line.
  if (total < 1) {
    outline.Stroke(std::move(line), false);
    return;
  }
  // phase is the position within the pattern, in [0, total), carried across segments and the parts
  // skipped outside the box.
  double phase = 0;
  std::vector<PointD> dash;
  auto flush = [&] {
    if (dash.size() > 1) outline.Stroke(dash, false);
    dash.clear();
  };
  auto inDash = [&](double at, double& remaining) {
    size_t entry = 0;
    while (entry + 1 < dashes.size() && at >= dashes[entry]) at -= dashes[entry++];
    // The search stops at the last entry, so a phase at or past total leaves nothing remaining
    // there, which the walk resets to zero.
    remaining = dashes[entry] - at;
    return entry % 2 == 0;
  };
  for (size_t i = 0; i + 1 < line.size(); ++i) {
    const PointD a = line[i], b = line[i + 1];
    const double length = Length(a, b);
    if (!std::isfinite(length) || length == 0) continue;
    double t0 = 0, t1 = 1;
    // Growing the box by the width plus one keeps dash pieces whose width still reaches into it.
    if (!ClipSegment(a, b, box, pen.width + 1, t0, t1)) {
      flush();
      phase = std::fmod(phase + length, total);
      continue;
    }
    if (t0 > 0) {
      flush();
      phase = std::fmod(phase + t0 * length, total);
    }
    double at = t0 * length;
    const double end = t1 * length;
    // With dashes {3, 1} and a 10-pixel segment from phase 0, dashes cover 0 to 3, 4 to 7 and 8 to
    // 10, the last left open for the next segment.
    while (at < end) {
      double remaining = 0;
      const bool on = inDash(phase, remaining);
      if (!(remaining > 1e-9)) {
        phase = 0;  // rounding left the phase at the pattern's end
        continue;
      }
      const double step = std::min(remaining, end - at);
      if (on) {
        if (dash.empty()) dash.push_back(Lerp(a, b, at / length));
        dash.push_back(Lerp(a, b, (at + step) / length));
      }
      at += step;
      phase = std::fmod(phase + step, total);
      // A dash ending here is stroked with its caps; one still on at a segment's end keeps its
      // points and runs on across the vertex, where Stroke joins it.
      if (step == remaining) flush();
    }
    if (t1 < 1) {
      flush();
      phase = std::fmod(phase + (1 - t1) * length, total);
    }
  }
  flush();
}

}  // namespace tessel::platform::detail
