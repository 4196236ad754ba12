// SaveDC and RestoreDC, mapping, world transforms and the DC's modes.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/Draw.h"
#include "platform/Mapping.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/MulDiv.h"

namespace tessel::platform {

namespace {

using detail::Affine;

// Only a null check, so every function below returns its failure value for a null DC.
bool Usable(HDC dc) {
  return dc != nullptr;
}

// Logical units per inch of the fixed metric and English modes; y grows upwards in all of them.
int32_t UnitsPerInch(int mode) {
  // One tenth of a millimetre gives 254 per inch, a hundredth gives 2540, hundredths of an inch
  // 100, thousandths 1000, and twips 1440. The zero for every other mode is what SetMapMode tests
  // as false.
  switch (mode) {
    case MM_LOMETRIC:
      return 254;
    case MM_HIMETRIC:
      return 2540;
    case MM_LOENGLISH:
      return 100;
    case MM_HIENGLISH:
      return 1000;
    case MM_TWIPS:
      return 1440;
    default:
      return 0;
  }
}

// Isotropic mapping keeps one scale on both axes: the axis with the larger scale is narrowed to
// the other's, keeping its sign.
void FitIsotropic(DcState& s) {
  // Example: window 100x100 and viewport 400x-200 give sx 4 and sy 2, so cx is narrowed to
  // round(100 * 2) = 200 and the viewport becomes 200x-200. The result is at least 1 in magnitude,
  // so an extent never becomes zero.
  if (s.mapMode != MM_ISOTROPIC) return;
  const double sx = std::fabs(static_cast<double>(s.viewportExt.cx) / s.windowExt.cx);
  const double sy = std::fabs(static_cast<double>(s.viewportExt.cy) / s.windowExt.cy);
  if (sx == sy) return;
  auto narrow = [](int32_t viewport, int32_t window, double scale) {
    const double magnitude = std::fabs(window * scale);
    const int32_t value = std::max(1, detail::RoundToInt32(magnitude));
    return viewport < 0 ? -value : value;
  };
  if (sx > sy) {
    s.viewportExt.cx = narrow(s.viewportExt.cx, s.windowExt.cx, sy);
  } else {
    s.viewportExt.cy = narrow(s.viewportExt.cy, s.windowExt.cy, sx);
  }
}

// In every other mode the extent setters report the old value and succeed without changing
// anything.
bool ExtentsApply(const DcState& s) {
  return s.mapMode == MM_ISOTROPIC || s.mapMode == MM_ANISOTROPIC;
}

int32_t Saturate(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

bool ScaleExtent(SIZE& extent, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  if (xDenom == 0 || yDenom == 0) return false;
  // Computed in 64 bits and truncated toward zero: cx 10 scaled by 1/3 gives 3, while 1 scaled by
  // 1/2 gives 0, which fails and leaves the extent unchanged.
  const int64_t x = int64_t{extent.cx} * xNum / xDenom;
  const int64_t y = int64_t{extent.cy} * yNum / yDenom;
  if (x == 0 || y == 0) return false;
  extent = {Saturate(x), Saturate(y)};
  return true;
}

}  // namespace

int SaveDC(HDC dc) {
  if (!Usable(dc)) return 0;
  // Only the DcState part of the DC is pushed. The return value is the new depth, which is the
  // level that RestoreDC takes to come back to this state.
  dc->saved.push_back(static_cast<const DcState&>(*dc));
  return static_cast<int>(dc->saved.size());
}

bool RestoreDC(HDC dc, int level) {
  if (!Usable(dc) || level == 0) return false;
  const auto depth = static_cast<int64_t>(dc->saved.size());
  // Positive levels are absolute and negative ones count back from the top: with three saved
  // states, -1 targets 3 and -3 targets 1.
  const int64_t target = level < 0 ? depth + level + 1 : level;
  if (target < 1 || target > depth) return false;
  // The target state is restored, and it and every newer one are dropped, so each saved level can
  // be restored only once.
  static_cast<DcState&>(*dc) = std::move(dc->saved[static_cast<size_t>(target - 1)]);
  dc->saved.resize(static_cast<size_t>(target - 1));
  return true;
}

int SetMapMode(HDC dc, int mode) {
  // Returns the previous mode, or 0 for a null DC or a mode outside MM_TEXT..MM_ANISOTROPIC.
  if (!Usable(dc) || mode < MM_TEXT || mode > MM_ANISOTROPIC) return 0;
  const int previous = dc->mapMode;
  dc->mapMode = mode;
  if (mode == MM_TEXT) {
    dc->windowExt = {1, 1};
    dc->viewportExt = {1, 1};
  } else if (const int32_t units = UnitsPerInch(mode)) {
    // The negative viewport y makes y grow upwards. Example: at 96 pixels per inch in
    // MM_LOENGLISH, 100 logical units span 96 device pixels.
    const int32_t ppi = GetDeviceCaps(dc, LOGPIXELSX);
    dc->windowExt = {units, units};
    dc->viewportExt = {ppi, -ppi};
  } else if (mode == MM_ISOTROPIC && previous != MM_ISOTROPIC) {
    FitIsotropic(*dc);
  }
  return previous;
}

int GetMapMode(HDC dc) {
  return Usable(dc) ? dc->mapMode : 0;
}

bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
  if (!Usable(dc)) return false;
  // Origins are stored in every map mode, unlike extents.
  if (previous != nullptr) *previous = dc->windowOrg;
  dc->windowOrg = {x, y};
  return true;
}

bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->viewportOrg;
  dc->viewportOrg = {x, y};
  return true;
}

bool SetWindowExtEx(HDC dc, int32_t x, int32_t y, SIZE* previous) {
  if (!Usable(dc)) return false;
  // previous is filled in before any check, so it is written even when a zero extent is then
  // rejected.
  if (previous != nullptr) *previous = dc->windowExt;
  if (!ExtentsApply(*dc)) return true;
  if (x == 0 || y == 0) return false;
  dc->windowExt = {x, y};
  // Has an effect only in MM_ISOTROPIC, where the viewport extent may be narrowed to match the new
  // window.
  FitIsotropic(*dc);
  return true;
}

bool SetViewportExtEx(HDC dc, int32_t x, int32_t y, SIZE* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->viewportExt;
  if (!ExtentsApply(*dc)) return true;
  if (x == 0 || y == 0) return false;
  dc->viewportExt = {x, y};
  FitIsotropic(*dc);
  return true;
}

bool OffsetWindowOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->windowOrg;
  // Sums are taken in 64 bits and clamped to the int32 range instead of wrapping.
  dc->windowOrg = {Saturate(int64_t{dc->windowOrg.x} + dx),
                   Saturate(int64_t{dc->windowOrg.y} + dy)};
  return true;
}

bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->viewportOrg;
  dc->viewportOrg = {Saturate(int64_t{dc->viewportOrg.x} + dx),
                     Saturate(int64_t{dc->viewportOrg.y} + dy)};
  return true;
}

bool ScaleWindowExtEx(HDC dc, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom,
                      SIZE* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->windowExt;
  if (!ExtentsApply(*dc)) return true;
  // Fails on a zero denominator or a zero result, and the extent stays as it was.
  if (!ScaleExtent(dc->windowExt, xNum, xDenom, yNum, yDenom)) return false;
  FitIsotropic(*dc);
  return true;
}

bool ScaleViewportExtEx(HDC dc, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom,
                        SIZE* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->viewportExt;
  if (!ExtentsApply(*dc)) return true;
  if (!ScaleExtent(dc->viewportExt, xNum, xDenom, yNum, yDenom)) return false;
  FitIsotropic(*dc);
  return true;
}

bool GetWindowOrgEx(HDC dc, POINT* origin) {
  if (!Usable(dc) || origin == nullptr) return false;
  *origin = dc->windowOrg;
  return true;
}

bool GetWindowExtEx(HDC dc, SIZE* extent) {
  if (!Usable(dc) || extent == nullptr) return false;
  *extent = dc->windowExt;
  return true;
}

bool GetViewportOrgEx(HDC dc, POINT* origin) {
  if (!Usable(dc) || origin == nullptr) return false;
  *origin = dc->viewportOrg;
  return true;
}

bool GetViewportExtEx(HDC dc, SIZE* extent) {
  if (!Usable(dc) || extent == nullptr) return false;
  *extent = dc->viewportExt;
  return true;
}

int SetGraphicsMode(HDC dc, int mode) {
  if (!Usable(dc) || (mode != GM_COMPATIBLE && mode != GM_ADVANCED)) return 0;
  // Leaving the advanced mode needs the identity transform, as it would otherwise be lost.
  if (mode == GM_COMPATIBLE && dc->world != XFORM{}) return 0;
  const int previous = dc->graphicsMode;
  dc->graphicsMode = mode;
  return previous;
}

int GetGraphicsMode(HDC dc) {
  return Usable(dc) ? dc->graphicsMode : 0;
}

bool SetWorldTransform(HDC dc, const XFORM& xform) {
  if (!Usable(dc) || dc->graphicsMode != GM_ADVANCED) return false;
  // A singular transform, such as one that scales by zero, is refused and the old transform is
  // kept.
  if (!Affine::From(xform).Invertible()) return false;
  dc->world = xform;
  return true;
}

bool ModifyWorldTransform(HDC dc, const XFORM* xform, int mode) {
  // Works only in GM_ADVANCED. The identity reset needs no transform argument, so a null xform is
  // accepted there.
  if (!Usable(dc) || dc->graphicsMode != GM_ADVANCED) return false;
  Affine result;
  switch (mode) {
    case MWT_IDENTITY:
      dc->world = XFORM{};
      return true;
    case MWT_LEFTMULTIPLY:
      if (xform == nullptr) return false;
      // Left multiply puts the given transform on the left of the product, right multiply on the
      // right. Either result is stored only when it can be inverted, so a failing call leaves the
      // world transform unchanged.
      result = Affine::From(*xform).Then(Affine::From(dc->world));
      break;
    case MWT_RIGHTMULTIPLY:
      if (xform == nullptr) return false;
      result = Affine::From(dc->world).Then(Affine::From(*xform));
      break;
    default:
      return false;
  }
  if (!result.Invertible()) return false;
  dc->world = result.ToXform();
  return true;
}

bool GetWorldTransform(HDC dc, XFORM* xform) {
  if (!Usable(dc) || xform == nullptr) return false;
  *xform = dc->world;
  return true;
}

bool LPtoDP(HDC dc, std::span<POINT> points) {
  if (!Usable(dc)) return false;
  const Affine map = detail::LogicalToDevice(*dc);
  // Each point is mapped and rounded to the nearest integer; an empty span still succeeds.
  for (POINT& p : points) {
    const detail::PointD d = map.Apply(p);
    p = {detail::RoundToInt32(d.x), detail::RoundToInt32(d.y)};
  }
  return true;
}

bool DPtoLP(HDC dc, std::span<POINT> points) {
  if (!Usable(dc)) return false;
  const Affine map = detail::LogicalToDevice(*dc);
  // A singular mapping fails before any point is touched.
  if (!map.Invertible()) return false;
  const Affine inverse = map.Inverse();
  for (POINT& p : points) {
    const detail::PointD d = inverse.Apply(p);
    p = {detail::RoundToInt32(d.x), detail::RoundToInt32(d.y)};
  }
  return true;
}

int SetBkMode(HDC dc, int mode) {
  if (!Usable(dc) || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC dc) {
  return Usable(dc) ? dc->bkMode : 0;
}

COLORREF GetBkColor(HDC dc) {
  return Usable(dc) ? dc->bkColor : CLR_INVALID;
}

COLORREF GetTextColor(HDC dc) {
  return Usable(dc) ? dc->textColor : CLR_INVALID;
}

int SetROP2(HDC dc, int mode) {
  if (!Usable(dc) || mode < R2_BLACK || mode > R2_WHITE) return 0;
  const int previous = dc->rop2;
  dc->rop2 = mode;
  return previous;
}

int GetROP2(HDC dc) {
  return Usable(dc) ? dc->rop2 : 0;
}

int SetPolyFillMode(HDC dc, int mode) {
  if (!Usable(dc) || (mode != ALTERNATE && mode != WINDING)) return 0;
  const int previous = dc->polyFillMode;
  dc->polyFillMode = mode;
  return previous;
}

int GetPolyFillMode(HDC dc) {
  return Usable(dc) ? dc->polyFillMode : 0;
}

int SetArcDirection(HDC dc, int direction) {
  if (!Usable(dc) || (direction != AD_COUNTERCLOCKWISE && direction != AD_CLOCKWISE)) return 0;
  const int previous = dc->arcDirection;
  dc->arcDirection = direction;
  return previous;
}

int GetArcDirection(HDC dc) {
  return Usable(dc) ? dc->arcDirection : 0;
}

uint32_t SetTextAlign(HDC dc, uint32_t align) {
  // Any combination of flags is accepted; GDI_ERROR marks only a null DC.
  if (!Usable(dc)) return GDI_ERROR;
  const uint32_t previous = dc->textAlign;
  dc->textAlign = align;
  return previous;
}

uint32_t GetTextAlign(HDC dc) {
  return Usable(dc) ? dc->textAlign : GDI_ERROR;
}

int32_t SetTextCharacterExtra(HDC dc, int32_t extra) {
  // INT32_MIN is the failure value for a null DC.
  if (!Usable(dc)) return INT32_MIN;
  const int32_t previous = dc->charExtra;
  dc->charExtra = extra;
  return previous;
}

bool SetMiterLimit(HDC dc, float limit, float* previous) {
  // The negated comparison also rejects NaN, and isfinite rejects infinity; previous is written
  // only on success.
  if (!Usable(dc) || !(limit >= 1.0f) || !std::isfinite(limit)) return false;
  if (previous != nullptr) *previous = dc->miterLimit;
  dc->miterLimit = limit;
  return true;
}

bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous) {
  if (!Usable(dc)) return false;
  if (previous != nullptr) *previous = dc->currentPosition;
  dc->currentPosition = {x, y};
  // While a path is open, the move is also recorded in the path.
  if (dc->path.open) detail::PathMoveTo(*dc, {x, y});
  return true;
}

bool GetCurrentPositionEx(HDC dc, POINT* position) {
  if (!Usable(dc) || position == nullptr) return false;
  *position = dc->currentPosition;
  return true;
}

}  // namespace tessel::platform
