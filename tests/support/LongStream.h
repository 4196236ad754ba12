#pragma once
// A read-only stream far longer than memory allows: `head` followed by zeros up to `size` bytes.
// It makes a file's own sizes huge without holding them.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>
#include <vector>

#include "tessel/runtime/Stream.h"

namespace tessel::test {

class LongStream : public TStream {
 public:
  LongStream(std::vector<uint8_t> head, int64_t size) : head_(std::move(head)), size_(size) {}

  int64_t Read(std::span<uint8_t> buffer) override {
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size_ - position_);
    if (count <= 0) return 0;
    const auto n = static_cast<size_t>(count);
    const auto start = static_cast<size_t>(position_);
    const size_t fromHead = start < head_.size() ? std::min(n, head_.size() - start) : 0;
    std::memcpy(buffer.data(), head_.data() + (fromHead ? start : 0), fromHead);
    std::memset(buffer.data() + fromHead, 0, n - fromHead);
    position_ += count;
    return count;
  }
  int64_t Write(std::span<const uint8_t>) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    const int64_t base = origin == SeekOrigin::soBeginning ? 0
                         : origin == SeekOrigin::soCurrent ? position_
                                                           : size_;
    position_ = std::clamp<int64_t>(base + offset, 0, size_);
    return position_;
  }
  int64_t Size() override { return size_; }

 private:
  std::vector<uint8_t> head_;
  int64_t size_;
  int64_t position_ = 0;
};

}  // namespace tessel::test
