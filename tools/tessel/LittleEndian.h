#pragma once
// Little-endian fields of picture files, for readers that checked the bounds first.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::tool {

inline uint16_t Le16(std::span<const uint8_t> data, size_t offset) {
  return static_cast<uint16_t>(data[offset] | data[offset + 1] << 8);
}

inline uint32_t Le32(std::span<const uint8_t> data, size_t offset) {
  return data[offset] | data[offset + 1] << 8 | data[offset + 2] << 16 |
         static_cast<uint32_t>(data[offset + 3]) << 24;
}

}  // namespace tessel::tool
