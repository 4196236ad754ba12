#pragma once
// Nearest-colour search over a colour table with a cache, so that mapping a row of colours to an
// indexed format is not a table search per pixel.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel::platform::detail {

class NearestColorCache {
 public:
  // `table` holds 0xAARRGGBB colours (alpha ignored); at most 256 entries.
  explicit NearestColorCache(std::span<const uint32_t> table);

  uint32_t Find(uint32_t color) {
    uint32_t key = (color & 0x00FFFFFF) | kValid;
    uint32_t slot = ((color & 0x00FFFFFF) * 2654435761u) >> (32 - kSlotBits);
    if (keys_[slot] != key) {
      keys_[slot] = key;
      indices_[slot] = Search(color);
    }
    return indices_[slot];
  }

 private:
  static constexpr uint32_t kValid = 0x01000000;
  static constexpr int kSlotBits = 12;

  uint8_t Search(uint32_t color) const;

  std::vector<uint32_t> table_;
  std::vector<uint32_t> keys_ = std::vector<uint32_t>(size_t{1} << kSlotBits, 0);
  std::vector<uint8_t> indices_ = std::vector<uint8_t>(size_t{1} << kSlotBits, 0);
};

}  // namespace tessel::platform::detail
