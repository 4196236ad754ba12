/*
 * Tracks the mapping-mode records of a metafile and turns them into one anisotropic mapping for
 * the destination DC. SetMode and the extent setters update MetafileMapping as records arrive.
 * ToDevice resolves fixed modes from the reference device's size, forces equal scales for
 * isotropic mode, and folds the playback scale and offset into the viewport. ApplyMapping then
 * writes the result to the DC.
 */
#include "platform/MetafileMapping.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "tessel/platform/Gdi.h"

namespace tessel::platform {

namespace {

// Only these two modes accept extent records.
bool Scalable(int mode) {
  return mode == MM_ISOTROPIC || mode == MM_ANISOTROPIC;
}

// ext * num / denom when that is a usable extent.
bool Scale(int32_t& ext, int32_t num, int32_t denom) {
  if (denom == 0) return false;
  // The 64-bit product cannot overflow and the division truncates toward zero. A zero result is
  // refused: 3 * 1 / 4 = 0 leaves the extent unchanged.
  const int64_t value = int64_t{ext} * num / denom;
  if (value == 0 || value < INT32_MIN || value > INT32_MAX) return false;
  ext = static_cast<int32_t>(value);
  return true;
}

// Window and viewport extents of a fixed mode: logical units per millimetre over the reference
// device's millimetres, against its pixels with y going up.
void FixedExtents(int mode, const ReferenceDevice& device, SIZE& window, SIZE& viewport) {
  double perMm = 1;
  switch (mode) {
    case MM_LOMETRIC:
      perMm = 10;
      break;
    case MM_HIMETRIC:
      perMm = 100;
      break;
    case MM_LOENGLISH:
      perMm = 100 / 25.4;
      break;
    case MM_HIENGLISH:
      perMm = 1000 / 25.4;
      break;
    case MM_TWIPS:
      perMm = 1440 / 25.4;
      break;
    // MM_TEXT maps one logical unit to one pixel.
    default:
      window = {1, 1};
      viewport = {1, 1};
      return;
  }
  // Example: MM_LOMETRIC on a 210 x 297 mm device of 2480 x 3508 pixels gives window 2100 x 2970
  // and viewport 2480 x -3508. The negative y makes y go up.
  window = {static_cast<int32_t>(std::lround(device.millimetresX * perMm)),
            static_cast<int32_t>(std::lround(device.millimetresY * perMm))};
  viewport = {device.pixelsX, -device.pixelsY};
}

}  // namespace

bool MetafileMapping::SetMode(int newMode, const ReferenceDevice& device) {
  // Modes outside the MM_TEXT..MM_ANISOTROPIC range are refused and nothing changes; the origins
  // are never touched by a mode change.
  if (newMode < MM_TEXT || newMode > MM_ANISOTROPIC) return false;
  if (newMode == MM_ISOTROPIC || !Scalable(newMode)) {
    // Isotropic starts from the low-metric extents; anisotropic keeps the extents in force.
    FixedExtents(newMode == MM_ISOTROPIC ? MM_LOMETRIC : newMode, device, windowExt, viewportExt);
  }
  mode = newMode;
  return true;
}

bool MetafileMapping::SetWindowExt(int32_t x, int32_t y) {
  if (!Scalable(mode) || x == 0 || y == 0) return false;
  windowExt = {x, y};
  return true;
}

bool MetafileMapping::SetViewportExt(int32_t x, int32_t y) {
  if (!Scalable(mode) || x == 0 || y == 0) return false;
  viewportExt = {x, y};
  return true;
}

bool MetafileMapping::ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  SIZE ext = windowExt;
  // Both axes are scaled in a copy, so a failure on y leaves x unchanged too.
  if (!Scalable(mode) || !Scale(ext.cx, xNum, xDenom) || !Scale(ext.cy, yNum, yDenom)) {
    return false;
  }
  windowExt = ext;
  return true;
}

bool MetafileMapping::ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom) {
  SIZE ext = viewportExt;
  if (!Scalable(mode) || !Scale(ext.cx, xNum, xDenom) || !Scale(ext.cy, yNum, yDenom)) {
    return false;
  }
  viewportExt = ext;
  return true;
}

DeviceMapping ToDevice(const MetafileMapping& mapping, const ReferenceDevice& device,
                       const Playback& playback) {
  SIZE window = mapping.windowExt;
  SIZE viewport = mapping.viewportExt;
  // In a fixed mode the stored extents are ignored and rebuilt from the device.
  if (!Scalable(mapping.mode)) FixedExtents(mapping.mode, device, window, viewport);
  double viewX = viewport.cx;
  double viewY = viewport.cy;
  if (mapping.mode == MM_ISOTROPIC) {
    // The same scale on both axes, the smaller one, each axis keeping its direction.
    const double sx = std::abs(viewX / window.cx);
    const double sy = std::abs(viewY / window.cy);
    const double s = std::min(sx, sy);
    viewX = std::copysign(s * std::abs(window.cx), viewX);
    viewY = std::copysign(s * std::abs(window.cy), viewY);
  }
  // The playback scale goes into the viewport extents here and into the viewport origin below; the
  // window origin is left as is.
  viewX *= playback.scaleX;
  viewY *= playback.scaleY;
  // Integer extents lose a small scale; both extents are multiplied up as far as 32 bits allow.
  double factor = 1;
  const double kRoom = static_cast<double>(1 << 30);
  constexpr double kEnough = static_cast<double>(1 << 20);
  // Doubling stops once any doubled value would reach 2^30, or once both view extents are at least
  // 2^20. Example: window 1000, view 0.3 stops at factor 2^20, giving 1048576000 against
  // round(314572.8) = 314573. The ratio stays the same.
  while (std::abs(window.cx * factor * 2) < kRoom && std::abs(window.cy * factor * 2) < kRoom &&
         std::abs(viewX * factor * 2) < kRoom && std::abs(viewY * factor * 2) < kRoom &&
         (std::abs(viewX * factor) < kEnough || std::abs(viewY * factor) < kEnough)) {
    factor *= 2;
  }
  auto extent = [kRoom](double v) {
    const double r = std::clamp(std::round(v), -kRoom, kRoom);
    // A value that rounds to 0 becomes +-1, keeping its sign, so the DC never gets a zero extent.
    return static_cast<int32_t>(r != 0 ? r : std::copysign(1.0, v));
  };
  auto origin = [](double v) {
    return static_cast<int32_t>(
        std::clamp(std::round(v), static_cast<double>(INT32_MIN), static_cast<double>(INT32_MAX)));
  };
  DeviceMapping result;
  result.windowOrg = mapping.windowOrg;
  result.windowExt = {extent(window.cx * factor), extent(window.cy * factor)};
  result.viewportOrg = {origin(mapping.viewportOrg.x * playback.scaleX + playback.offsetX),
                        origin(mapping.viewportOrg.y * playback.scaleY + playback.offsetY)};
  result.viewportExt = {extent(viewX * factor), extent(viewY * factor)};
  return result;
}

void ApplyMapping(HDC dc, const DeviceMapping& mapping) {
  // The mode comes first, since extents count only in the scalable modes.
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrgEx(dc, mapping.windowOrg.x, mapping.windowOrg.y);
  SetWindowExtEx(dc, mapping.windowExt.cx, mapping.windowExt.cy);
  SetViewportOrgEx(dc, mapping.viewportOrg.x, mapping.viewportOrg.y);
  SetViewportExtEx(dc, mapping.viewportExt.cx, mapping.viewportExt.cy);
}

}  // namespace tessel::platform
