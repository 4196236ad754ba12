#pragma once
// Logical palettes.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

struct TESSEL_API Palette {
  std::vector<PALETTEENTRY> entries;
};
using HPALETTE = Palette*;

// Null with the last error set for 0 or more than 1024 entries.
TESSEL_API std::unique_ptr<Palette> CreatePalette(std::span<const PALETTEENTRY> entries);
// Copies entries from `start` into `out`; returns how many were copied.
TESSEL_API uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start,
                                      std::span<PALETTEENTRY> out);
// The system's 20 static colours (DEFAULT_PALETTE) and its 16-colour VGA palette.
TESSEL_API HPALETTE DefaultPalette();
TESSEL_API HPALETTE SystemPalette16();
// The 256-entry halftone palette used on palette screens.
TESSEL_API std::unique_ptr<Palette> CreateHalftonePalette();
// The index of the entry nearest (Euclidean in RGB) to a colour.
TESSEL_API uint32_t GetNearestPaletteIndex(HPALETTE palette, COLORREF color);

}  // namespace tessel::platform
