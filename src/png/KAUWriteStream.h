#pragma once
// Buffered writing under the PNG writer: output gathered in one 64 KiB buffer and handed to the
// destination stream in large blocks, big-endian integers, and the read streams' progress counter.

#include <cstdint>
#include <memory>
#include <span>

#include "png/KAUProgress.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

class TKAUCustomWriteStream {
 public:
  static constexpr size_t kBufferSize = 65536;
  // Blocks of this size or more go to the destination directly.
  static constexpr size_t kBypassSize = 65520;

  TKAUCustomWriteStream();
  virtual ~TKAUCustomWriteStream() = default;
  TKAUCustomWriteStream(const TKAUCustomWriteStream&) = delete;
  TKAUCustomWriteStream& operator=(const TKAUCustomWriteStream&) = delete;

  // Binds the destination (not owned) with an empty buffer.
  void Open(TStream& destination);
  // Nothing while Stopped; an empty block sets Stopped.
  void WriteBuf(std::span<const uint8_t> data);
  void WriteLong(uint32_t value);
  // Hands the buffered bytes to the destination, whose write error passes on when it refuses any.
  void Flush();

  void ProgressBegin();
  void ProgressPhase(int64_t total, int32_t share);
  void ProgressStep(int64_t value);
  void ProgressEnd();

  int64_t Total = 0;  // bytes handed to the destination
  bool Stopped = false;

 protected:
  // Answers true to stop writing.
  virtual bool DoProgress(int32_t percent);

 private:
  std::unique_ptr<uint8_t[]> buffer_;
  size_t fill_ = 0;
  TStream* destination_ = nullptr;
  TKAUProgress progress_;
};

}  // namespace tessel
