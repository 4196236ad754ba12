#pragma once
// Byte-level reading shared by every part of the GIF reader.

#include <cstdint>
#include <span>

#include "tessel/runtime/Stream.h"

namespace tessel {

// Reads exactly buffer.size() bytes or raises GIFException "Premature end of data".
void ReadExact(TStream& stream, std::span<uint8_t> buffer);
// One byte, or -1 at the end of the stream.
int ReadOneByte(TStream& stream);
// 0 for no colours, otherwise the smallest b >= 1 with 2^b >= colors.
int32_t BitsForColors(int32_t colors);

}  // namespace tessel
