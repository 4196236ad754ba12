/*
 * Holds a stream's bytes in a growable vector with a read/write position. Reads copy out up to the
 * end, writes grow the vector first, seeks are clamped only below zero, and resizing pulls the
 * position back inside the new size. Loading replaces the whole contents from another stream or a
 * file and rewinds. Saving writes every byte from the start, whatever the position.
 */
#include "tessel/runtime/MemoryStream.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>
#include <utility>

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/FileStream.h"

namespace tessel {

int64_t TMemoryStream::Read(std::span<uint8_t> buffer) {
  const int64_t size = Size();
  // Reading at or past the end, where a seek can leave the position, returns 0 and copies nothing.
  if (position_ >= size || buffer.empty()) return 0;
  // Copies at most what remains past the position: with size 10, position 7 and an 8-byte buffer,
  // 3 bytes are copied.
  const auto count = static_cast<size_t>(std::min<int64_t>(size - position_, buffer.size()));
  std::memcpy(buffer.data(), memory_.data() + position_, count);
  position_ += static_cast<int64_t>(count);
  return static_cast<int64_t>(count);
}

int64_t TMemoryStream::Write(std::span<const uint8_t> buffer) {
  if (buffer.empty()) return 0;
  const int64_t end = position_ + static_cast<int64_t>(buffer.size());
  // Growing first keeps the memcpy inside the vector. A write after a seek past the end extends
  // the memory, and the gap is zero-filled by resize.
  if (end > Size()) SetSize(end);
  std::memcpy(memory_.data() + position_, buffer.data(), buffer.size());
  position_ = end;
  return static_cast<int64_t>(buffer.size());
}

int64_t TMemoryStream::Seek(int64_t offset, SeekOrigin origin) {
  switch (origin) {
    case SeekOrigin::soBeginning:
      position_ = offset;
      break;
    case SeekOrigin::soCurrent:
      position_ += offset;
      break;
    case SeekOrigin::soEnd:
      position_ = Size() + offset;
      break;
  }
  // Only a negative result is clamped. Seeking past the end is allowed: later reads there return
  // 0, and a write extends the memory.
  position_ = std::max<int64_t>(position_, 0);
  return position_;
}

void TMemoryStream::SetSize(int64_t size) {
  try {
    // A negative size empties the memory. Standard allocation failures are turned into
    // OutOfMemoryError rather than escaping as they are.
    memory_.resize(static_cast<size_t>(std::max<int64_t>(size, 0)));
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  } catch (const std::length_error&) {
    OutOfMemoryError();
  }
  // Shrinking pulls the position back to the new end: position 12 followed by SetSize(5) leaves
  // position 5.
  position_ = std::min(position_, Size());
}

void TMemoryStream::Clear() {
  memory_.clear();
  position_ = 0;
}

void TMemoryStream::LoadFromStream(TStream& stream) {
  // Rewinds the source first, so the whole source is taken whatever its position was.
  stream.SetPosition(0);
  SetSize(stream.Size());
  // ReadBuffer throws if the source delivers fewer bytes than its Size reported.
  if (!memory_.empty()) stream.ReadBuffer(memory_);
  position_ = 0;
}

void TMemoryStream::LoadFromFile(const std::string& fileName) {
  TFileStream file(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TMemoryStream::SaveToStream(TStream& stream) {
  if (!memory_.empty()) stream.WriteBuffer(memory_);
}

void TMemoryStream::SaveToFile(const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  SaveToStream(file);
}

// Hands the bytes to the caller and leaves this stream empty at position 0.
std::vector<uint8_t> TMemoryStream::TakeMemory() {
  position_ = 0;
  return std::exchange(memory_, {});
}

}  // namespace tessel
