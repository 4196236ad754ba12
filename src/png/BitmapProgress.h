#pragma once
// Progress of a picture reader or writer, relayed to the listener of the bitmap it fills or saves.

#include <cstdint>

#include "tessel/graphics/Bitmap.h"

namespace tessel {

// Tells the bitmap's listener, when there is a bitmap with one: 0 percent starts, 1 to 99 run,
// anything else ends at 100.
void ReportBitmapProgress(TBitmap* bitmap, int32_t percent);

}  // namespace tessel
