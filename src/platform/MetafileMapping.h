#pragma once
// The mapping state a metafile sets (mapping mode, window and viewport) kept by the player, which
// hands the DC an equivalent anisotropic mapping with the playback scaling folded into the
// viewport: the metafile's device units are its reference device's pixels, and playing scales
// those onto the destination rectangle.

#include <cstdint>

#include "tessel/platform/DC.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

// Reference-device pixels to destination pixels: x * scaleX + offsetX, and so for y.
struct Playback {
  double scaleX = 1;
  double scaleY = 1;
  double offsetX = 0;
  double offsetY = 0;
};

// The reference device of the metafile header.
struct ReferenceDevice {
  int32_t pixelsX = 1;
  int32_t pixelsY = 1;
  int32_t millimetresX = 1;
  int32_t millimetresY = 1;
};

struct MetafileMapping {
  int mode = MM_TEXT;
  POINT windowOrg{};
  SIZE windowExt{1, 1};
  POINT viewportOrg{};
  SIZE viewportExt{1, 1};

  // The records; each answers whether anything changed. Extents count only in the isotropic and
  // anisotropic modes, and a zero extent is refused, as the system does.
  bool SetMode(int newMode, const ReferenceDevice& device);
  bool SetWindowExt(int32_t x, int32_t y);
  bool SetViewportExt(int32_t x, int32_t y);
  bool ScaleWindowExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
  bool ScaleViewportExt(int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom);
};

// The page mapping handed to the DC.
struct DeviceMapping {
  POINT windowOrg{};
  SIZE windowExt{1, 1};
  POINT viewportOrg{};
  SIZE viewportExt{1, 1};
};

// What the DC gets for `mapping` played through `playback`.
DeviceMapping ToDevice(const MetafileMapping& mapping, const ReferenceDevice& device,
                       const Playback& playback);
// Sets it on the DC (as MM_ANISOTROPIC).
void ApplyMapping(HDC dc, const DeviceMapping& mapping);

}  // namespace tessel::platform
