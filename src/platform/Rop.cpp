/*
 * Applies a ternary raster operation across a row of pixels. ApplyRop3 maps common codes to a
 * direct bitwise lambda and sends all others to Generic's truth-table evaluation, and Apply runs
 * the chosen lambda once for each of count pixels.
 */
#include "platform/Rop.h"

namespace tessel::platform::detail {

namespace {

// A null src or dst reads as 0 for every pixel. out[i] is written only after src[i] and dst[i] are
// read, so out may alias either input.
template <typename Op>
void Apply(const uint32_t* src, uint32_t pattern, const uint32_t* dst, uint32_t* out, int32_t count,
           Op op) {
  for (int32_t i = 0; i < count; ++i) {
    out[i] = op(src != nullptr ? src[i] : 0u, pattern, dst != nullptr ? dst[i] : 0u);
  }
}

// Sum of the minterms the code selects; slow but covers all 256 codes.
uint32_t Generic(uint8_t code, uint32_t s, uint32_t p, uint32_t d) {
  uint32_t result = 0;
  for (int term = 0; term < 8; ++term) {
    if (((code >> term) & 1) == 0) continue;
    // Term bits are P, S, D from high to low. For example, code 0x88 sets terms 3 and 7, whose
    // ORed minterms (~p&s&d)|(p&s&d) reduce to s&d.
    uint32_t pp = (term & 4) ? p : ~p;
    uint32_t ss = (term & 2) ? s : ~s;
    uint32_t dd = (term & 1) ? d : ~d;
    result |= pp & ss & dd;
  }
  return result;
}

}  // namespace

void ApplyRop3(uint8_t code, const uint32_t* src, uint32_t pattern, const uint32_t* dst,
               uint32_t* out, int32_t count) {
  using U = uint32_t;
  // Each case's lambda gives the same result Generic would give for that code. For example, 0x5A
  // sets terms 1, 3, 4 and 6, which are exactly the terms where P differs from D.
  switch (code) {
    case 0x00:
      return Apply(src, pattern, dst, out, count, [](U, U, U) { return 0u; });
    case 0xFF:
      return Apply(src, pattern, dst, out, count, [](U, U, U) { return ~0u; });
    case 0xCC:
      return Apply(src, pattern, dst, out, count, [](U s, U, U) { return s; });
    case 0xAA:
      return Apply(src, pattern, dst, out, count, [](U, U, U d) { return d; });
    case 0xF0:
      return Apply(src, pattern, dst, out, count, [](U, U p, U) { return p; });
    case 0x88:
      return Apply(src, pattern, dst, out, count, [](U s, U, U d) { return s & d; });
    case 0xEE:
      return Apply(src, pattern, dst, out, count, [](U s, U, U d) { return s | d; });
    case 0x66:
      return Apply(src, pattern, dst, out, count, [](U s, U, U d) { return s ^ d; });
    case 0x33:
      return Apply(src, pattern, dst, out, count, [](U s, U, U) { return ~s; });
    case 0x55:
      return Apply(src, pattern, dst, out, count, [](U, U, U d) { return ~d; });
    case 0x5A:
      return Apply(src, pattern, dst, out, count, [](U, U p, U d) { return p ^ d; });
    default:
      return Apply(src, pattern, dst, out, count,
                   [code](U s, U p, U d) { return Generic(code, s, p, d); });
  }
}

}  // namespace tessel::platform::detail
