/*
 * Holds the process-wide flag for a palette screen, builds the six-level colour cube palette, and
 * carries the Floyd-Steinberg ditherer's per-channel error state from one row to the next.
 */
#include "gif/Dither.h"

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
  // A palette display has at most 8 bits per pixel over all planes. For example, 8 bits times 1
  // plane gives 8 and counts, while 16 times 1 does not.
  PaletteDisplayFlag() = platform::GetDeviceCaps(screen, platform::BITSPIXEL) *
                             platform::GetDeviceCaps(screen, platform::PLANES) <=
                         8;
}

std::unique_ptr<platform::Palette> CubePalette() {
  std::vector<platform::PALETTEENTRY> entries;
  entries.reserve(TNetscapeColorLookup::ColorCount);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // Each channel takes levels 0, 51, and so on up to 255, with blue varying fastest, so the
        // entry for (r, g, b) is at 36r + 6g + b.
        entries.push_back({static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                           static_cast<uint8_t>(51 * b), 0});
      }
    }
  }
  return platform::CreatePalette(entries);
}

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t lineWidth) : TDitherEngine(lineWidth) {
  for (Channel& channel : channels_) {
    // Two slots beyond the line width let position_ start at 0 or at LineWidth + 1.
    channel.errorRow.assign(static_cast<size_t>(lineWidth) + 2, 0);
  }
}

void TFloydSteinbergDitherer::AdvanceRow() {
  for (Channel& channel : channels_) {
    // The error held for the pixel below is stored before the running values reset for the new
    // row.
    channel.errorRow[static_cast<size_t>(position_)] = channel.belowPrevError;
    channel.carryError = 0;
    channel.belowError = 0;
    channel.belowPrevError = 0;
  }
  TDitherEngine::AdvanceRow();
  // The next row starts at the edge that the step direction, as left by the base call, leaves
  // from.
  position_ = StepDirection > 0 ? 0 : LineWidth + 1;
}

}  // namespace tessel
