#pragma once
// Playing enhanced metafiles into a device context.

#include <cstdint>
#include <span>

#include "tessel/Export.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

// Plays the records of an enhanced metafile (from its header record on) into `dc`: the picture
// frame of the header, in 0.01 mm, is mapped onto `rect`, whose right and bottom edges are
// inclusive. The DC's state is the same afterwards. Records that are cut short, point outside
// themselves, name objects the header has no room for or hold coordinates out of range are
// skipped; a record whose size would run past the data ends playback. False when the data does
// not start with an enhanced metafile header.
TESSEL_API bool PlayEnhMetaFile(HDC dc, std::span<const uint8_t> records, const RECT& rect);

}  // namespace tessel::platform
