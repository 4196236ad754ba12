#pragma once
// Choosing at most 256 colours for a picture of many. The pixels are counted by exact colour while
// there are at most 65536 of them, and beyond that in cells of 6 bits a channel (each cell keeps
// its pixels' mean). The counted colours are split into boxes, each time cutting the box of the
// largest squared error where the two halves have the least, and the boxes' means are then
// refined by a few k-means passes.

#include <cstdint>
#include <span>
#include <vector>

#include "tessel/platform/Types.h"

namespace tessel {

class TColorQuantizer {
 public:
  TColorQuantizer();

  // Counts one row of 32-bit pixels (blue, green, red, unused). A pixel whose byte in `skip` is
  // non-zero is left out; an empty `skip` leaves none out.
  void AddRow(std::span<const uint8_t> pixels, std::span<const uint8_t> skip);
  // At most `maxColors` (1 to 256) colours for the pixels counted; none when none was counted.
  std::vector<platform::RGBQUAD> MakePalette(int32_t maxColors) const;

 private:
  // A cell's pixels and the sums of their low 2 bits a channel, which give the exact mean with
  // the cell's position; the sums cannot overflow for any surface the platform can make.
  struct Cell {
    uint32_t count = 0;
    uint32_t low[3] = {0, 0, 0};
  };

  // An exact colour (red << 16 | green << 8 | blue, with kUsed) and its pixels; key 0 is free.
  struct Slot {
    uint32_t key = 0;
    uint32_t count = 0;
  };
  static constexpr uint32_t kUsed = 0x01000000;

  void AddToCell(uint32_t color, uint32_t count);
  void AddExact(uint32_t color);
  // Moves the exact colours into cells; counting goes on in cells.
  void SpillToCells();

  std::vector<Slot> exact_;  // open-addressed, twice as many slots as exact colours kept
  size_t exactColors_ = 0;
  std::vector<Cell> cells_;  // empty while counting exact colours
};

}  // namespace tessel
