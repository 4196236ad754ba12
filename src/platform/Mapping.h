#pragma once
// The affine map from a DC's logical coordinates to its device pixels, in doubles.

#include <cstdint>

#include "tessel/platform/DC.h"
#include "tessel/platform/Types.h"

namespace tessel::platform::detail {

struct PointD {
  double x = 0;
  double y = 0;
};

struct Affine {
  double m11 = 1, m12 = 0, m21 = 0, m22 = 1, dx = 0, dy = 0;

  PointD Apply(double x, double y) const {
    return {x * m11 + y * m21 + dx, x * m12 + y * m22 + dy};
  }
  PointD Apply(POINT p) const { return Apply(p.x, p.y); }
  // Only scales and moves: axis-parallel rectangles stay axis-parallel.
  bool AxisAligned() const { return m12 == 0 && m21 == 0; }
  bool Finite() const;
  double Determinant() const { return m11 * m22 - m12 * m21; }
  // The factor a length grows by (the geometric mean of the axis scales).
  double LinearScale() const;
  bool Invertible() const;
  Affine Inverse() const;
  // this first, then `next`.
  Affine Then(const Affine& next) const;
  static Affine From(const XFORM& x) { return {x.eM11, x.eM12, x.eM21, x.eM22, x.eDx, x.eDy}; }
  XFORM ToXform() const;
};

// World transform (GM_ADVANCED only), then window to viewport.
Affine LogicalToDevice(const DcState& state);
// Window to viewport only.
Affine PageTransform(const DcState& state);

// Rounds to the nearest integer, saturating at the 32-bit limits (NaN gives 0).
int32_t RoundToInt32(double value);
// The same, limited to +-2^28 so that sums and differences of two results stay in 32 bits.
int32_t RoundToCoordinate(double value);

}  // namespace tessel::platform::detail
