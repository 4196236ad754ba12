/*
 * Serves each byte of a virtual stream from its position alone. A read, which may straddle
 * regions, is split into head copies, fill runs and tail copies, and a seek only moves a clamped
 * position, so nothing beyond the head and tail vectors is ever stored.
 */
#pragma once
// A read-only stream far longer than memory allows: `head`, then `fill` bytes, then `tail`, `size`
// bytes in all. It makes a file's own sizes huge without holding them.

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
  LongStream(std::vector<uint8_t> head, int64_t size, uint8_t fill = 0,
             std::vector<uint8_t> tail = {})
      : head_(std::move(head)), tail_(std::move(tail)), size_(size), fill_(fill) {}

  int64_t Read(std::span<uint8_t> buffer) override {
    // Reads stop at `size_`; at or past the end they return 0.
    const int64_t count = std::min<int64_t>(static_cast<int64_t>(buffer.size()), size_ - position_);
    if (count <= 0) return 0;
    const int64_t headEnd = static_cast<int64_t>(head_.size());
    const int64_t tailStart = size_ - static_cast<int64_t>(tail_.size());
    // Example: head of 4 bytes, tail of 2, size 10: bytes 0–3 come from head, 4–7 are fill and 8–9
    // come from tail. Reading 6 bytes at position 2 copies 2 from head and sets 4 to fill.
    for (int64_t done = 0; done < count;) {
      const int64_t at = position_ + done;
      uint8_t* out = buffer.data() + done;
      int64_t n = 0;
      if (at < headEnd) {
        n = std::min(count - done, headEnd - at);
        std::memcpy(out, head_.data() + at, static_cast<size_t>(n));
      } else if (at < tailStart) {
        n = std::min(count - done, tailStart - at);
        std::memset(out, fill_, static_cast<size_t>(n));
      } else {
        n = count - done;
        std::memcpy(out, tail_.data() + (at - tailStart), static_cast<size_t>(n));
      }
      done += n;
    }
    position_ += count;
    return count;
  }
  int64_t Write(std::span<const uint8_t>) override { return 0; }
  // Offsets landing before 0 or after `size_` are clamped to those ends rather than failing.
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
  std::vector<uint8_t> tail_;
  int64_t size_;
  uint8_t fill_;
  int64_t position_ = 0;
};

}  // namespace tessel::test
