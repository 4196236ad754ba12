#pragma once
// Buffered reading under the PNG reader: a bounded stretch of a stream read through a 64 KiB
// window (or, for a memory stream, straight from its memory), with reads that never raise on
// running out of data and a progress counter split into phases.

#include <cstdint>
#include <memory>
#include <span>

#include "png/KAUProgress.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

class TKAUCustomReadStream {
 public:
  static constexpr int64_t kWindowSize = 65536;

  TKAUCustomReadStream() = default;
  virtual ~TKAUCustomReadStream() = default;
  TKAUCustomReadStream(const TKAUCustomReadStream&) = delete;
  TKAUCustomReadStream& operator=(const TKAUCustomReadStream&) = delete;

  // Binds the source from its current position; a size of 0 or less reads to its end.
  void Open(TStream& source, int64_t size);
  // Frees the window and leaves the source right after the last byte consumed.
  void Close();

  // Reads of data that is not there set EndOfData, copy nothing and answer 0. Every read and
  // skip does nothing while EndOfData or Stopped is set.
  void ReadBuf(std::span<uint8_t> dest);
  uint8_t ReadByte();
  uint16_t ReadWord();
  int32_t ReadLong();
  void Skip(int64_t count);
  // Up to `count` unread bytes straight from the window, consumed; empty when the window cannot
  // serve them (EndOfData is set when fewer than `count` bytes remain in the data).
  std::span<const uint8_t> TakeWindow(int64_t count);

  void ProgressBegin();
  // Kind 0 counts bytes consumed, kind 1 a value the caller passes to ProgressStep.
  void ProgressPhase(int32_t kind, int64_t total, int32_t share);
  void ProgressStep(int64_t value);
  void ProgressEnd();

  int64_t DataSize = 0;
  int64_t Position = 0;
  int64_t StartPos = 0;
  bool Stopped = false;
  bool EndOfData = false;
  bool CheckMacBinary = false;
  bool MacBinaryFound = false;

 protected:
  // Answers true to stop reading.
  virtual bool DoProgress(int32_t percent);

 private:
  bool Blocked() const { return EndOfData || Stopped; }
  // `keep` unread bytes stand at the start of the buffer; fetches what fits after them.
  void Refill(int64_t keep);
  bool WouldPassEnd(int64_t count);

  TKAUProgress progress_;

  const uint8_t* window_ = nullptr;  // next unread byte
  int64_t windowCount_ = 0;          // unread bytes from window_ on
  std::unique_ptr<uint8_t[]> buffer_;
  bool inPlace_ = false;  // the window is a memory stream's own memory
  TStream* source_ = nullptr;
};

// `count` bytes of undefined contents, or the out-of-memory error: never std::bad_alloc, so that a
// host catching the library's exceptions catches a load that runs out of memory.
std::unique_ptr<uint8_t[]> AllocateBytes(size_t count);

}  // namespace tessel
