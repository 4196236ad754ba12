/*
 * Gathers small writes into a buffer that Flush hands to the destination, while blocks of
 * kBypassSize or more flush the buffer and go straight through, so output keeps its order. Total
 * counts only bytes that have reached the destination, so buffered bytes are not in it until
 * Flush. Open must come before writing, and a caller must Flush at the end. Progress always uses
 * value-counted phases.
 */
#include "png/KAUWriteStream.h"

#include <cstring>

#include "png/KAUStream.h"

namespace tessel {

TKAUCustomWriteStream::TKAUCustomWriteStream() : buffer_(AllocateBytes(kBufferSize)) {}

void TKAUCustomWriteStream::Open(TStream& destination) {
  destination_ = &destination;
  fill_ = 0;
  Total = 0;
  Stopped = false;
}

void TKAUCustomWriteStream::WriteBuf(std::span<const uint8_t> data) {
  if (Stopped) return;
  if (data.empty()) {
    Stopped = true;
    return;
  }
  if (data.size() >= kBypassSize) {
    Flush();
    destination_->WriteBuffer(data);
    Total += static_cast<int64_t>(data.size());
    return;
  }
  // A block below kBypassSize always fits after a flush. The buffer is flushed before its last
  // byte would be used.
  if (fill_ + data.size() > kBufferSize - 1) Flush();
  std::memcpy(buffer_.get() + fill_, data.data(), data.size());
  fill_ += data.size();
}

void TKAUCustomWriteStream::WriteLong(uint32_t value) {
  const uint8_t bytes[4] = {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                            static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)};
  // Most significant byte first, as PNG stores integers.
  WriteBuf(bytes);
}

void TKAUCustomWriteStream::Flush() {
  if (fill_ == 0) return;
  const size_t count = fill_;
  // Emptied first: a destination that refuses the bytes leaves nothing to hand over twice.
  fill_ = 0;
  destination_->WriteBuffer({buffer_.get(), count});
  Total += static_cast<int64_t>(count);
}

bool TKAUCustomWriteStream::DoProgress(int32_t) {
  return false;
}

void TKAUCustomWriteStream::ProgressBegin() {
  progress_.Begin();
  Stopped = DoProgress(0);
}

// Always kind 1: the writer reports by values it passes, not by bytes.
void TKAUCustomWriteStream::ProgressPhase(int64_t total, int32_t share) {
  progress_.Phase(1, total, 0, share);
}

void TKAUCustomWriteStream::ProgressStep(int64_t value) {
  if (const auto percent = progress_.Step(value, 0)) Stopped = DoProgress(*percent);
}

void TKAUCustomWriteStream::ProgressEnd() {
  Stopped = DoProgress(100);
}

}  // namespace tessel
