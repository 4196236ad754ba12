#pragma once
// The fixed 216-colour cube that pictures are dithered to on palette displays, and its lookup.

#include <array>
#include <cstdint>
#include <memory>

#include "tessel/platform/Palette.h"

namespace tessel {

// A new palette holding the colour cube; entry 36 r + 6 g + b has the levels r, g, b (0 to 5).
std::unique_ptr<platform::Palette> CubePalette();

// The cube lookup: pure arithmetic, levels change at 48, 99, 150, 201 and 252.
struct TNetscapeColorLookup {
  static constexpr int32_t ColorCount = 216;

  static int Level(int value) { return (value + 3) / 51; }
  // The cube entry for a colour; `chosen` receives the entry's colour (red, green, blue).
  static uint8_t NearestEntry(int red, int green, int blue, std::array<int, 3>& chosen) {
    const int r = Level(red);
    const int g = Level(green);
    const int b = Level(blue);
    chosen = {51 * r, 51 * g, 51 * b};
    return static_cast<uint8_t>(36 * r + 6 * g + b);
  }
};

}  // namespace tessel
