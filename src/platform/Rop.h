#pragma once
// Ternary raster operations on rows of pixel values.

#include <cstdint>

namespace tessel::platform::detail {

// The operation's truth table: bit (P << 2 | S << 1 | D) of the code is the result.
constexpr uint8_t RopCode(uint32_t rop) {
  return static_cast<uint8_t>(rop >> 16);
}
constexpr bool RopUsesSource(uint8_t code) {
  return (((code >> 2) ^ code) & 0x33) != 0;
}
constexpr bool RopUsesDestination(uint8_t code) {
  return (((code >> 1) ^ code) & 0x55) != 0;
}
constexpr bool RopUsesPattern(uint8_t code) {
  return (((code >> 4) ^ code) & 0x0F) != 0;
}

// out[i] = code(pattern, src[i], dst[i]); `src` and `dst` may be null when the code ignores them
// and `out` may alias either.
void ApplyRop3(uint8_t code, const uint32_t* src, uint32_t pattern, const uint32_t* dst,
               uint32_t* out, int32_t count);

}  // namespace tessel::platform::detail
