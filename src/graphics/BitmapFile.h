#pragma once
// Bitmap files: reading every form a user may have, writing a standard one.

#include <memory>

#include "tessel/platform/Bitmap.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

// Reads a bitmap file from the stream's position; null when nothing is left to read.
std::unique_ptr<platform::Bitmap> ReadBitmapFile(TStream& stream);
// Writes the surface as a bitmap file in its own depth: 1/4/8 bits with their colour table,
// 16 bits as 555 (BI_RGB) or 565 (BI_BITFIELDS), 24 and 32 bits.
void WriteBitmapFile(TStream& stream, const platform::Bitmap& surface);

}  // namespace tessel
