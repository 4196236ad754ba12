#pragma once
// LZW coding of colour indices into GIF image data.

#include <cstdint>
#include <span>

#include "tessel/runtime/Stream.h"

namespace tessel {

// Writes the initial code size byte, the coded values as data sub-blocks and the terminator.
// Every value must be below 2^codeSize; codeSize is 2 to 8.
void EncodeLzw(TStream& stream, int codeSize, std::span<const uint8_t> values);

}  // namespace tessel
