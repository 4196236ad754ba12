/*
 * A TStream over a byte vector it owns, with its own position starting at 0; Memory views the
 * bytes in place, TakeMemory returns them as a vector, and the Load and Save methods move whole
 * contents between it and another stream or a named file.
 */
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

class TESSEL_API TMemoryStream : public TStream {
 public:
  TMemoryStream() = default;
  explicit TMemoryStream(std::vector<uint8_t> data) : memory_(std::move(data)) {}

  int64_t Read(std::span<uint8_t> buffer) override;
  int64_t Write(std::span<const uint8_t> buffer) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  int64_t Size() override { return static_cast<int64_t>(memory_.size()); }
  void SetSize(int64_t size) override;

  std::span<uint8_t> Memory() { return memory_; }
  std::span<const uint8_t> Memory() const { return memory_; }
  void Clear();
  void LoadFromStream(TStream& stream);
  void LoadFromFile(const std::string& fileName);
  void SaveToStream(TStream& stream);
  void SaveToFile(const std::string& fileName);
  std::vector<uint8_t> TakeMemory();

 private:
  std::vector<uint8_t> memory_;
  int64_t position_ = 0;
};

}  // namespace tessel
