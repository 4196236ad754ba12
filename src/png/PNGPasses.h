#pragma once
// The passes over a PNG picture: one over every row, or the seven of Adam7.

#include <array>
#include <cstdint>
#include <span>

namespace tessel {

struct Pass {
  int32_t firstRow;
  int32_t rowStep;
  int32_t firstColumn;
  int32_t columnStep;
};

constexpr Pass kWholeImage = {0, 1, 0, 1};
constexpr std::array<Pass, 7> kAdam7 = {{
    {0, 8, 0, 8},
    {0, 8, 4, 8},
    {4, 8, 0, 4},
    {0, 4, 2, 4},
    {2, 4, 0, 2},
    {0, 2, 1, 2},
    {1, 2, 0, 1},
}};

inline std::span<const Pass> PassesOf(bool interlaced) {
  return interlaced ? std::span<const Pass>(kAdam7) : std::span<const Pass>(&kWholeImage, 1);
}

// Pixels (or rows) of a pass over a size; 0 when the pass misses the picture.
constexpr int32_t PassCount(int32_t size, int32_t first, int32_t step) {
  return size > first ? (size - first + step - 1) / step : 0;
}

}  // namespace tessel
