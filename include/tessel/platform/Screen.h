#pragma once
// The virtual screen: what the library reads off the display. Hosts and tests set it before the
// library starts (see tessel/Tessel.h for re-running start-up).

#include <cstdint>

#include "tessel/Export.h"

namespace tessel::platform {

struct TESSEL_API ScreenInfo {
  int32_t width = 1280;
  int32_t height = 1024;
  int32_t bitsPerPixel = 32;  // 1, 4, 8, 16, 24 or 32
  int32_t planes = 1;
  int32_t pixelsPerInch = 96;
};

TESSEL_API void SetScreen(const ScreenInfo& screen);
TESSEL_API const ScreenInfo& Screen();

constexpr int SM_CXICON = 11;
constexpr int SM_CYICON = 12;
TESSEL_API int GetSystemMetrics(int index);

}  // namespace tessel::platform
