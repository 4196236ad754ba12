#pragma once
// Positionable byte streams. Every picture reader reads from a TStream starting at its current
// position.

#include <cstdint>
#include <span>

#include "tessel/Export.h"

namespace tessel {

enum class SeekOrigin { soBeginning, soCurrent, soEnd };

class TESSEL_API TStream {
 public:
  virtual ~TStream() = default;
  // Reads up to buffer.size() bytes; returns how many were read (0 at the end).
  virtual int64_t Read(std::span<uint8_t> buffer) = 0;
  virtual int64_t Write(std::span<const uint8_t> buffer) = 0;
  virtual int64_t Seek(int64_t offset, SeekOrigin origin) = 0;
  virtual int64_t Size();
  virtual void SetSize(int64_t size);

  int64_t Position() { return Seek(0, SeekOrigin::soCurrent); }
  void SetPosition(int64_t position) { Seek(position, SeekOrigin::soBeginning); }
  int64_t Remaining() { return Size() - Position(); }

  // Whole transfers: EReadError / EWriteError when fewer bytes move.
  void ReadBuffer(std::span<uint8_t> buffer);
  void WriteBuffer(std::span<const uint8_t> buffer);
  // Copies `count` bytes from `source` (0: all of it from its start); returns the count.
  int64_t CopyFrom(TStream& source, int64_t count);
};

}  // namespace tessel
