#pragma once
// Device-independent bitmaps as metafiles and brushes carry them: an information header with its
// masks and colour table, and the pixel bits, as byte spans from untrusted data.

#include <cstdint>
#include <memory>
#include <span>

#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// A bitmap holding the DIB's pixels (a DIB section of its own depth; run-length data decoded to
// indices), or null when the header is invalid or `bits` holds fewer bytes than the pixels need.
// DIB_PAL_COLORS tables index the palette selected into `dc`.
std::unique_ptr<Bitmap> BitmapFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                                      uint32_t usage, HDC dc);

// The bytes of a packed DIB's header, masks and colour table; empty when invalid.
std::span<const uint8_t> DibInfoOf(std::span<const uint8_t> packed, uint32_t usage);

// Whether a DIB's rows run top-down (negative height), and its height; false when invalid.
bool DibHeight(std::span<const uint8_t> info, int32_t& height, bool& topDown);

}  // namespace tessel::platform::detail
