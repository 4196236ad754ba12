/*
 * Implements the double-precision affine map in row-vector form, where (x, y) becomes (x*m11 +
 * y*m21 + dx, x*m12 + y*m22 + dy), the same layout as XFORM. LogicalToDevice composes the world
 * transform with the window-to-viewport page transform. The rounding helpers bring results back to
 * integers.
 */
#include "platform/Mapping.h"

#include <cmath>

#include "tessel/platform/Gdi.h"

namespace tessel::platform::detail {

bool Affine::Finite() const {
  return std::isfinite(m11) && std::isfinite(m12) && std::isfinite(m21) && std::isfinite(m22) &&
         std::isfinite(dx) && std::isfinite(dy);
}

double Affine::LinearScale() const {
  return std::sqrt(std::fabs(Determinant()));
}

bool Affine::Invertible() const {
  const double det = Determinant();
  // Checking that 1/det is finite rejects determinants so small that the inverse would overflow.
  // Inverse divides without checking, so it relies on this test.
  return Finite() && std::isfinite(det) && det != 0 && std::isfinite(1 / det);
}

Affine Affine::Inverse() const {
  const double det = Determinant();
  Affine r;
  r.m11 = m22 / det;
  r.m12 = -m12 / det;
  r.m21 = -m21 / det;
  r.m22 = m11 / det;
  // The translation is the old offset pushed through the inverse matrix, negated.
  r.dx = -(dx * r.m11 + dy * r.m21);
  r.dy = -(dx * r.m12 + dy * r.m22);
  return r;
}

Affine Affine::Then(const Affine& n) const {
  Affine r;
  r.m11 = m11 * n.m11 + m12 * n.m21;
  r.m12 = m11 * n.m12 + m12 * n.m22;
  r.m21 = m21 * n.m11 + m22 * n.m21;
  r.m22 = m21 * n.m12 + m22 * n.m22;
  r.dx = dx * n.m11 + dy * n.m21 + n.dx;
  r.dy = dx * n.m12 + dy * n.m22 + n.dy;
  return r;
}

XFORM Affine::ToXform() const {
  return {static_cast<float>(m11), static_cast<float>(m12), static_cast<float>(m21),
          static_cast<float>(m22), static_cast<float>(dx),  static_cast<float>(dy)};
}

Affine PageTransform(const DcState& s) {
  // Example: window org 10, ext 100 and viewport org 0, ext 50 give sx 0.5 and dx -5.
  const double sx = static_cast<double>(s.viewportExt.cx) / s.windowExt.cx;
  const double sy = static_cast<double>(s.viewportExt.cy) / s.windowExt.cy;
  return {sx, 0, 0, sy, s.viewportOrg.x - s.windowOrg.x * sx, s.viewportOrg.y - s.windowOrg.y * sy};
}

Affine LogicalToDevice(const DcState& s) {
  if (s.graphicsMode != GM_ADVANCED) return PageTransform(s);
  return Affine::From(s.world).Then(PageTransform(s));
}

int32_t RoundToInt32(double value) {
  if (std::isnan(value)) return 0;
  // Halves round up: 2.5 gives 3 and -2.5 gives -2.
  const double r = std::floor(value + 0.5);
  if (r >= 2147483647.0) return INT32_MAX;
  if (r <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(r);
}

int32_t RoundToCoordinate(double value) {
  constexpr double kLimit = 1 << 28;
  if (std::isnan(value)) return 0;
  return static_cast<int32_t>(std::floor(std::fmin(std::fmax(value, -kLimit), kLimit) + 0.5));
}

}  // namespace tessel::platform::detail
