/*
 * Keeps one process-wide screen description that SetScreen overwrites and Screen reads, and
 * answers a fixed icon size for system metrics.
 */
#include "tessel/platform/Screen.h"

namespace tessel::platform {

namespace {
ScreenInfo& CurrentScreen() {
  static ScreenInfo screen;
  return screen;
}
}  // namespace

void SetScreen(const ScreenInfo& screen) {
  CurrentScreen() = screen;
}

const ScreenInfo& Screen() {
  return CurrentScreen();
}

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXICON:
    case SM_CYICON:
      return 32;
    default:
      return 0;
  }
}

}  // namespace tessel::platform
