/*
 * Reads bytes for the GIF reader: ReadExact raises on a short read, ReadOneByte gives -1 at the
 * end; BitsForColors sizes colour counts.
 */
#include "gif/GIFStreamIO.h"

#include "gif/GIFException.h"

namespace tessel {

void ReadExact(TStream& stream, std::span<uint8_t> buffer) {
  if (stream.Read(buffer) != static_cast<int64_t>(buffer.size()))
    RaiseGIFError(gifmsg::kPrematureEnd);
}

int ReadOneByte(TStream& stream) {
  uint8_t byte = 0;
  return stream.Read({&byte, 1}) == 1 ? byte : -1;
}

int32_t BitsForColors(int32_t colors) {
  if (colors <= 0) return 0;
  // For 5 colours: 2 < 5, 4 < 5, 8 >= 5, so 3 bits.
  int32_t bits = 1;
  while ((int64_t{1} << bits) < colors) ++bits;
  return bits;
}

}  // namespace tessel
