/*
 * Builds the 216-entry palette of the colour cube.
 */
#include "graphics/ColorCube.h"

#include <vector>

namespace tessel {

std::unique_ptr<platform::Palette> CubePalette() {
  std::vector<platform::PALETTEENTRY> entries;
  entries.reserve(TNetscapeColorLookup::ColorCount);
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // Levels step by 51, so level 5 reaches 255 exactly; blue varies fastest.
        entries.push_back({static_cast<uint8_t>(51 * r), static_cast<uint8_t>(51 * g),
                           static_cast<uint8_t>(51 * b), 0});
      }
    }
  }
  return platform::CreatePalette(entries);
}

}  // namespace tessel
