#pragma once
// Windows metafiles are played by converting their records into an enhanced metafile.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "tessel/platform/Types.h"

namespace tessel::platform {

// Where a placeable metafile's picture lies: its bounding box in the metafile's own logical units
// and its size in 0.01 mm.
struct PlaceableFrame {
  RECT box;
  int32_t mmWidth = 0;
  int32_t mmHeight = 0;
};

// An enhanced metafile whose frame is (0, 0, mmWidth, mmHeight) and whose reference device has
// pixels of 0.01 mm. It starts with the window on the bounding box and the viewport on the frame,
// then plays the Windows records (`wmf` starts at the 18-byte Windows metafile header). The
// placeable header decides where the picture goes, so the records' own viewport and mapping-mode
// changes are left out; everything else keeps its meaning, objects keep their slots (each new
// object takes the lowest free one) and regions become the region data of the records that use
// them. A record that does not fit ends the conversion with what came before it. Nothing when the
// Windows metafile header is not there.
std::optional<std::vector<uint8_t>> ConvertWinMetafile(std::span<const uint8_t> wmf,
                                                       const PlaceableFrame& frame);

}  // namespace tessel::platform
