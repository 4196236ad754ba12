#pragma once
// Words at any byte address: pixel rows of 16, 24 and 32 bits are not aligned to their words.

#include <cstdint>
#include <cstring>

namespace tessel::platform::detail {

template <typename Word>
Word LoadUnaligned(const uint8_t* p) {
  Word v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

template <typename Word>
void StoreUnaligned(uint8_t* p, Word v) {
  std::memcpy(p, &v, sizeof v);
}

}  // namespace tessel::platform::detail
