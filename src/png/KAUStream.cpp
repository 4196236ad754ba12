/*
 * Reads a bounded stretch of a source stream: DataSize bytes from StartPos, with Position counting
 * the bytes consumed. Bytes come through window_, which points either into a memory stream's own
 * memory or into a 64 KiB buffer that Refill loads; windowCount_ is what remains unread there.
 * Each read checks Blocked and WouldPassEnd first, so a short or stopped stream answers zeros
 * instead of raising. Open must run before any read, and Close puts the source back right after
 * the consumed bytes. Progress calls go on to TKAUProgress, and DoProgress decides whether to
 * stop.
 */
#include "png/KAUStream.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {

std::unique_ptr<uint8_t[]> AllocateBytes(size_t count) {
  std::unique_ptr<uint8_t[]> bytes(new (std::nothrow) uint8_t[count]);
  if (!bytes) OutOfMemoryError();
  return bytes;
}

void TKAUCustomReadStream::Open(TStream& source, int64_t size) {
  source_ = &source;
  StartPos = source.Position();
  // A size of 0 or less takes everything from the current position to the source's end.
  DataSize = size > 0 ? size : source.Size() - StartPos;
  Position = 0;
  Stopped = false;
  EndOfData = false;
  MacBinaryFound = false;
  window_ = nullptr;
  windowCount_ = 0;
  inPlace_ = false;
  if (DataSize <= 0) {
    EndOfData = true;
    return;
  }
  // A memory stream is read where it lies, unless the size asked for runs past its memory: then
  // the buffered path raises the stream's read error when the missing bytes are wanted.
  auto* memory = dynamic_cast<TMemoryStream*>(&source);
  // In place, the window holds all the remaining data, so a read that passes WouldPassEnd never
  // reaches Refill or the seek in Skip.
  if (memory && StartPos >= 0 && DataSize <= memory->Size() - StartPos) {
    inPlace_ = true;
    window_ = memory->Memory().data() + StartPos;
    windowCount_ = DataSize;
  } else {
    Refill(0);
  }
  if (CheckMacBinary && DataSize > 128) {
    // Zero bytes at offsets 0 and 74 are taken as a 128-byte MacBinary header and skipped.
    // Position starts at 128, so Close and WouldPassEnd still count that header. The window holds
    // at least 129 bytes here, because DataSize is above 128.
    MacBinaryFound = window_[0] == 0 && window_[74] == 0;
    if (MacBinaryFound) {
      window_ += 128;
      windowCount_ -= 128;
      Position = 128;
    }
  }
}

void TKAUCustomReadStream::Close() {
  buffer_.reset();
  window_ = nullptr;
  windowCount_ = 0;
  // Position includes any skipped header, so the source ends up right after the last byte
  // consumed.
  if (source_) source_->Seek(StartPos + Position, SeekOrigin::soBeginning);
}

void TKAUCustomReadStream::Refill(int64_t keep) {
  if (!buffer_) buffer_ = AllocateBytes(kWindowSize);
  // The `keep` bytes are already fetched but unread, so DataSize - Position - keep is what the
  // source still owes. Example: DataSize 100000, Position 65535, keep 1 gives min(65535, 34464) =
  // 34464.
  const int64_t fetch = std::min(kWindowSize - keep, DataSize - Position - keep);
  if (fetch > 0) source_->ReadBuffer({buffer_.get() + keep, static_cast<size_t>(fetch)});
  // Fetch is negative only when less than `keep` is owed; max keeps the count from falling below
  // the kept bytes.
  windowCount_ = keep + std::max<int64_t>(fetch, 0);
  window_ = buffer_.get();
}

bool TKAUCustomReadStream::WouldPassEnd(int64_t count) {
  if (Position + count <= DataSize) return false;
  EndOfData = true;
  return true;
}

void TKAUCustomReadStream::ReadBuf(std::span<uint8_t> dest) {
  if (Blocked()) return;
  auto count = static_cast<int64_t>(dest.size());
  if (count <= 0) {
    Stopped = true;
    return;
  }
  if (WouldPassEnd(count)) return;
  uint8_t* out = dest.data();
  // Reads that fit in the window are served without touching the source.
  if (count <= windowCount_) {
    std::memcpy(out, window_, static_cast<size_t>(count));
    window_ += count;
    windowCount_ -= count;
    Position += count;
    return;
  }
  std::memcpy(out, window_, static_cast<size_t>(windowCount_));
  out += windowCount_;
  count -= windowCount_;
  Position += windowCount_;
  windowCount_ = 0;
  // Long reads go to the destination directly, all but their last window's worth.
  if (count > kWindowSize) {
    const int64_t direct = count - kWindowSize;
    source_->ReadBuffer({out, static_cast<size_t>(direct)});
    out += direct;
    count -= direct;
    Position += direct;
  }
  // WouldPassEnd has passed, so at least `count` (at most kWindowSize) bytes remain, and Refill
  // fetches them all. Example: a window of 10 and a read of 200000 copies 10, reads 134454
  // directly, then copies 65536 from the refilled buffer.
  Refill(0);
  std::memcpy(out, window_, static_cast<size_t>(count));
  window_ += count;
  windowCount_ -= count;
  Position += count;
}

uint8_t TKAUCustomReadStream::ReadByte() {
  if (Blocked() || WouldPassEnd(1)) return 0;
  if (windowCount_ == 0) Refill(0);
  ++Position;
  --windowCount_;
  return *window_++;
}

uint16_t TKAUCustomReadStream::ReadWord() {
  if (Blocked() || WouldPassEnd(2)) return 0;
  if (windowCount_ < 2) {
    // The one unread byte (or none) moves to the buffer's start, so the value stays contiguous
    // after Refill appends to it.
    std::memmove(buffer_.get(), window_, static_cast<size_t>(windowCount_));
    Refill(windowCount_);
  }
  const auto value = static_cast<uint16_t>(window_[0] << 8 | window_[1]);
  window_ += 2;
  windowCount_ -= 2;
  Position += 2;
  return value;
}

int32_t TKAUCustomReadStream::ReadLong() {
  if (Blocked() || WouldPassEnd(4)) return 0;
  if (windowCount_ < 4) {
    std::memmove(buffer_.get(), window_, static_cast<size_t>(windowCount_));
    Refill(windowCount_);
  }
  const uint32_t value = static_cast<uint32_t>(window_[0]) << 24 |
                         static_cast<uint32_t>(window_[1]) << 16 |
                         static_cast<uint32_t>(window_[2]) << 8 | window_[3];
  window_ += 4;
  windowCount_ -= 4;
  Position += 4;
  return static_cast<int32_t>(value);
}

void TKAUCustomReadStream::Skip(int64_t count) {
  if (Blocked() || count < 0) return;
  if (count == 0) {
    Stopped = true;
    return;
  }
  if (WouldPassEnd(count)) return;
  Position += count;
  if (count <= windowCount_) {
    window_ += count;
    windowCount_ -= count;
    return;
  }
  // Position was already advanced. The source skips what the window did not hold, and the emptied
  // window makes the next read refill from there.
  source_->Seek(count - windowCount_, SeekOrigin::soCurrent);
  windowCount_ = 0;
}

std::span<const uint8_t> TKAUCustomReadStream::TakeWindow(int64_t count) {
  if (Blocked() || count <= 0 || WouldPassEnd(count)) return {};
  if (windowCount_ == 0) Refill(0);
  // May be fewer than `count` when the window holds fewer. The span points into the window and
  // stays valid only until the next Refill.
  const int64_t taken = std::min(count, windowCount_);
  const std::span<const uint8_t> bytes(window_, static_cast<size_t>(taken));
  window_ += taken;
  windowCount_ -= taken;
  Position += taken;
  return bytes;
}

bool TKAUCustomReadStream::DoProgress(int32_t) {
  return false;
}

void TKAUCustomReadStream::ProgressBegin() {
  progress_.Begin();
  Stopped = DoProgress(0);
}

void TKAUCustomReadStream::ProgressPhase(int32_t kind, int64_t total, int32_t share) {
  // Kind 0 measures against the whole DataSize, starting from the bytes already consumed.
  progress_.Phase(kind, kind == 0 ? DataSize : total, Position, share);
}

void TKAUCustomReadStream::ProgressStep(int64_t value) {
  if (const auto percent = progress_.Step(value, Position)) Stopped = DoProgress(*percent);
}

void TKAUCustomReadStream::ProgressEnd() {
  Stopped = DoProgress(100);
}

}  // namespace tessel
