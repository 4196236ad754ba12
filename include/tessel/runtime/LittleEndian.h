#pragma once
// Little-endian fields of picture files (bitmap, icon and GIF files store their numbers so).

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel {

inline uint16_t ReadLE16(std::span<const uint8_t> data, size_t offset) {
  return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

inline uint32_t ReadLE32(std::span<const uint8_t> data, size_t offset) {
  return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
         static_cast<uint32_t>(data[offset + 3]) << 24;
}

inline void PutLE16(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(static_cast<uint8_t>(value));
  out.push_back(static_cast<uint8_t>(value >> 8));
}

inline void PutLE32(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(value >> shift));
}

}  // namespace tessel
