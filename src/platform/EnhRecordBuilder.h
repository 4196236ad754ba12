#pragma once
// Writes enhanced metafile records one after another: a record is begun with its type, filled
// with little-endian fields and ended, which pads it to whole words and stores its size.

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace tessel::platform {

class EnhRecordBuilder {
 public:
  void Begin(uint32_t type) {
    start_ = out_.size();
    Put32(type);
    Put32(0);
  }
  void Put32(uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8)
      out_.push_back(static_cast<uint8_t>(value >> shift));
  }
  void PutI32(int32_t value) { Put32(static_cast<uint32_t>(value)); }
  void Put16(uint16_t value) {
    out_.push_back(static_cast<uint8_t>(value));
    out_.push_back(static_cast<uint8_t>(value >> 8));
  }
  void PutBytes(std::span<const uint8_t> bytes) {
    out_.insert(out_.end(), bytes.begin(), bytes.end());
  }
  // Bytes written since Begin: the offset the next field will have inside the record.
  uint32_t Offset() const { return static_cast<uint32_t>(out_.size() - start_); }
  void End() {
    while (out_.size() % 4) out_.push_back(0);
    Patch32(start_ + 4, static_cast<uint32_t>(out_.size() - start_));
    ++records_;
  }
  // A record of 32-bit fields only.
  void Record(uint32_t type, std::initializer_list<int32_t> fields) {
    Begin(type);
    for (int32_t field : fields) PutI32(field);
    End();
  }
  void Patch32(size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) out_[at + i] = static_cast<uint8_t>(value >> (8 * i));
  }

  uint32_t Records() const { return records_; }
  std::vector<uint8_t>& Bytes() { return out_; }

 private:
  std::vector<uint8_t> out_;
  size_t start_ = 0;
  uint32_t records_ = 0;
};

}  // namespace tessel::platform
