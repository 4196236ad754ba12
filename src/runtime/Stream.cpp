/*
 * Builds a stream's generic operations on the subclass's Read, Write and Seek. Size seeks to the
 * end and back, and the Buffer methods turn short transfers into errors. CopyFrom moves data
 * through one reused buffer of at most 64 KiB. The base SetSize does nothing.
 */
#include "tessel/runtime/Stream.h"

#include <algorithm>
#include <vector>

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

int64_t TStream::Size() {
  // Size puts the position back afterwards, so it can be called between reads.
  const int64_t position = Seek(0, SeekOrigin::soCurrent);
  const int64_t size = Seek(0, SeekOrigin::soEnd);
  Seek(position, SeekOrigin::soBeginning);
  return size;
}

void TStream::SetSize(int64_t) {}

void TStream::ReadBuffer(std::span<uint8_t> buffer) {
  if (Read(buffer) != static_cast<int64_t>(buffer.size()))
    throw EReadError(LoadResString(StringId::ReadError));
}

void TStream::WriteBuffer(std::span<const uint8_t> buffer) {
  if (Write(buffer) != static_cast<int64_t>(buffer.size()))
    throw EWriteError(LoadResString(StringId::WriteError));
}

int64_t TStream::CopyFrom(TStream& source, int64_t count) {
  // A count of zero means the whole source from its start. Any other count copies from the
  // source's current position.
  if (count == 0) {
    source.SetPosition(0);
    count = source.Size();
  }
  // The buffer is min(count, 65536) bytes: a 100000-byte copy runs as 65536 bytes and then 34464.
  std::vector<uint8_t> buffer(static_cast<size_t>(std::min<int64_t>(count, 1 << 16)));
  for (int64_t left = count; left > 0;) {
    const auto chunk =
        std::span(buffer).first(static_cast<size_t>(std::min<int64_t>(left, 1 << 16)));
    source.ReadBuffer(chunk);
    WriteBuffer(chunk);
    left -= static_cast<int64_t>(chunk.size());
  }
  return count;
}

}  // namespace tessel
