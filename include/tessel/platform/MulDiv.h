#pragma once

#include <cstdint>

namespace tessel::platform {

// n * m / d with a 64-bit intermediate, rounded to nearest with halves away from zero; -1 when d
// is 0.
constexpr int32_t MulDiv(int32_t n, int32_t m, int32_t d) {
  if (d == 0) return -1;
  const int64_t product = static_cast<int64_t>(n) * m;
  const int64_t divisor = d;
  const int64_t half = (divisor < 0 ? -divisor : divisor) / 2;
  const bool negative = (product < 0) != (divisor < 0);
  const int64_t magnitude =
      ((product < 0 ? -product : product) + half) / (divisor < 0 ? -divisor : divisor);
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace tessel::platform
