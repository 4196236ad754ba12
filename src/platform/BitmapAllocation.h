#pragma once
// Creation of bitmap storage shared by every constructor of bitmaps in the platform layer.

#include <cstdint>
#include <memory>

#include "tessel/platform/Bitmap.h"

namespace tessel::platform::detail {

// Pixels of one bitmap may take at most this many bytes, as on the system.
constexpr size_t kMaxBitmapBytes = 0x7FFFFFFF;

// A zeroed bitmap of the given size and depth with its stride set and nothing else; null with the
// last error set for a size that is invalid (ERROR_INVALID_PARAMETER) or too large
// (ERROR_NOT_ENOUGH_MEMORY).
// With `zeroed` false the pixels may hold anything (the caller overwrites them all).
std::unique_ptr<Bitmap> AllocateBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                       bool zeroed = true);

// A device-dependent bitmap's format for a depth: colour table, masks.
void SetDeviceFormat(Bitmap& bitmap);

}  // namespace tessel::platform::detail
