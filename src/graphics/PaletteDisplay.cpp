/*
 * Keeps, in a function-local flag, whether the screen shows 8 bits or fewer per pixel. The probe
 * sets the flag and PaletteDisplay reads it.
 */
#include "graphics/PaletteDisplay.h"

#include "tessel/platform/DC.h"

namespace tessel {

namespace {

bool& PaletteDisplayFlag() {
  static bool paletteDisplay = false;
  return paletteDisplay;
}

}  // namespace

bool PaletteDisplay() {
  return PaletteDisplayFlag();
}

void ProbePaletteDisplay() {
  const platform::HDC screen = platform::GetScreenDC();
  PaletteDisplayFlag() = platform::GetDeviceCaps(screen, platform::BITSPIXEL) *
                             platform::GetDeviceCaps(screen, platform::PLANES) <=
                         8;
}

}  // namespace tessel
