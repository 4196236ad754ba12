#pragma once
// Little-endian fields of one metafile record. A read past the record's end answers 0, so that a
// handler that forgot a size check still stays inside the record; handlers check sizes first and
// skip records too short for their fixed part.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::platform {

class Fields {
 public:
  explicit Fields(std::span<const uint8_t> bytes) : bytes_(bytes) {}

  size_t Size() const { return bytes_.size(); }
  std::span<const uint8_t> Bytes() const { return bytes_; }
  // Whether `count` items of `itemSize` bytes fit from `offset` on, without overflow.
  bool Fits(size_t offset, size_t count, size_t itemSize) const {
    if (offset > bytes_.size()) return false;
    return itemSize == 0 || count <= (bytes_.size() - offset) / itemSize;
  }
  // `length` bytes at `offset`, empty when they do not fit.
  std::span<const uint8_t> Sub(size_t offset, size_t length) const {
    return Fits(offset, length, 1) ? bytes_.subspan(offset, length) : std::span<const uint8_t>{};
  }

  uint16_t U16(size_t offset) const {
    if (!Fits(offset, 2, 1)) return 0;
    return static_cast<uint16_t>(bytes_[offset] | bytes_[offset + 1] << 8);
  }
  int16_t I16(size_t offset) const { return static_cast<int16_t>(U16(offset)); }
  uint32_t U32(size_t offset) const {
    if (!Fits(offset, 4, 1)) return 0;
    return bytes_[offset] | bytes_[offset + 1] << 8 | bytes_[offset + 2] << 16 |
           static_cast<uint32_t>(bytes_[offset + 3]) << 24;
  }
  int32_t I32(size_t offset) const { return static_cast<int32_t>(U32(offset)); }
  float F32(size_t offset) const { return std::bit_cast<float>(U32(offset)); }

 private:
  std::span<const uint8_t> bytes_;
};

}  // namespace tessel::platform
