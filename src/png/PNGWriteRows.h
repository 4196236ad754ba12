#pragma once
// Row work of the PNG writer, chosen once per picture: bitmap rows (and 8-bit mask rows) to PNG
// rows, whole or gathered pixel by pixel for an Adam7 pass.

#include <array>
#include <cstdint>

namespace tessel {

struct WriteRowTables {
  // Grey level of each index of a 1, 4 or 8-bit source (for 4 bits a level 0..15).
  std::array<uint8_t, 256> grey{};
  // A byte of two 4-bit indices to the byte of their two grey levels.
  std::array<uint8_t, 256> greyPairs{};
};

// Pixels start, start + step, ... (`count` of them) of a bitmap row, with the mask byte of the
// same column, to the bytes of a PNG row.
using WriteConvertFunction = void (*)(const WriteRowTables& tables, const uint8_t* src,
                                      const uint8_t* mask, uint8_t* out, int32_t start,
                                      int32_t step, int32_t count);

enum class WriteOutput {
  kIndex,      // the source's own 1, 4 or 8-bit values
  kInverted,   // 1-bit values inverted
  kGrey,       // grey levels at the source's depth (8 for 15 bits and more)
  kGreyAlpha,  // 8-bit grey, then 255 minus the mask byte
  kRgb,
  kRgba,  // red, green, blue, then 255 minus the mask byte
};

// For a source of 1, 4, 8, 15 (5-5-5), 16 (5-6-5), 24 or 32 bits (blue, green, red, unused) and
// an output its depth allows: 1 and 4 bits give kIndex, kInverted (1 bit) or kGrey; 8 bits any
// of the index and grey outputs; 15 bits and more the grey and colour outputs.
WriteConvertFunction SelectWriteConvert(int32_t sourceBits, WriteOutput output);

// (77 red + 150 green + 29 blue) div 256.
constexpr uint8_t Luminance(uint8_t red, uint8_t green, uint8_t blue) {
  return static_cast<uint8_t>((77 * red + 150 * green + 29 * blue) >> 8);
}

}  // namespace tessel
