#include <algorithm>
#include <cmath>

#include "platform/Draw.h"

namespace tessel::platform::detail {

namespace {

// Recursion depth bound: 2^12 pieces per curve at most, however far apart its points are.
constexpr int kMaxDepth = 12;

double Flatness(PointD p0, PointD p1, PointD p2, PointD p3) {
  // How far the control points stray from the chord (an upper bound of the curve's distance).
  const double ux = 3 * p1.x - 2 * p0.x - p3.x, uy = 3 * p1.y - 2 * p0.y - p3.y;
  const double vx = 3 * p2.x - p0.x - 2 * p3.x, vy = 3 * p2.y - p0.y - 2 * p3.y;
  return std::max(ux * ux, vx * vx) + std::max(uy * uy, vy * vy);
}

bool OutsideBox(PointD p0, PointD p1, PointD p2, PointD p3, const ScanBox& box) {
  const double l = std::min({p0.x, p1.x, p2.x, p3.x}), r = std::max({p0.x, p1.x, p2.x, p3.x});
  const double t = std::min({p0.y, p1.y, p2.y, p3.y}), b = std::max({p0.y, p1.y, p2.y, p3.y});
  return r < box.left || l > box.right || b < box.top || t > box.bottom;
}

void Subdivide(PointD p0, PointD p1, PointD p2, PointD p3, double limit, int depth,
               const ScanBox& box, std::vector<PointD>& out) {
  const double flatness = Flatness(p0, p1, p2, p3);
  // A piece whose control points all lie outside the box stays outside: its chord does as well.
  if (depth >= kMaxDepth || !(flatness > limit) || OutsideBox(p0, p1, p2, p3, box)) {
    out.push_back(p3);
    return;
  }
  const PointD a{(p0.x + p1.x) / 2, (p0.y + p1.y) / 2};
  const PointD b{(p1.x + p2.x) / 2, (p1.y + p2.y) / 2};
  const PointD c{(p2.x + p3.x) / 2, (p2.y + p3.y) / 2};
  const PointD ab{(a.x + b.x) / 2, (a.y + b.y) / 2};
  const PointD bc{(b.x + c.x) / 2, (b.y + c.y) / 2};
  const PointD m{(ab.x + bc.x) / 2, (ab.y + bc.y) / 2};
  Subdivide(p0, a, ab, m, limit, depth + 1, box, out);
  Subdivide(m, bc, c, p3, limit, depth + 1, box, out);
}

}  // namespace

void FlattenBeziers(PointD start, std::span<const PointD> controls, double tolerance,
                    const ScanBox& box, std::vector<PointD>& out) {
  // Flatness is 16 times the squared distance bound.
  const double limit = 16 * tolerance * tolerance;
  PointD p0 = start;
  for (size_t i = 0; i + 2 < controls.size(); i += 3) {
    Subdivide(p0, controls[i], controls[i + 1], controls[i + 2], limit, 0, box, out);
    p0 = controls[i + 2];
  }
}

}  // namespace tessel::platform::detail
