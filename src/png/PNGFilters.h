#pragma once
// The writer's filters and its choice among them: a row scored by how few different byte values
// it holds and how much of it the most frequent ones fill.

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel {

enum class PngFilter : uint8_t { kNone, kSub, kUp, kAverage, kPaeth };

// Writes the filter byte and the row filtered against `prev` (the unfiltered row above, zeros for
// a pass's first row) to `out`, which has room for length + 1 bytes. `bpp`: bytes per pixel,
// at least 1.
void ApplyFilter(PngFilter filter, const uint8_t* row, const uint8_t* prev, size_t length,
                 size_t bpp, uint8_t* out);

// Room for the counts RowScore keeps.
constexpr size_t kHistogramCounts = 4 * 256;

// -1 for a row of at most 8 different byte values; otherwise higher for fewer values and more
// weight in the most frequent ones. `row` includes its filter byte; `wide`: 8 or more data bits
// a pixel.
int64_t RowScore(std::span<const uint8_t> row, bool wide, uint32_t* histogram);

// Buffers of length + 1 bytes for the candidate and best filtered rows; ChooseFilter swaps them.
struct FilterBuffers {
  uint8_t* candidate = nullptr;
  uint8_t* best = nullptr;
  uint32_t* histogram = nullptr;  // kHistogramCounts
};

// The row to deflate, filter byte first: `none` is the filter byte 0 followed by the row.
// Mode 0 chooses by RowScore, 1 (and above 5) is None, 2..5 use Sub, Up, Average or Paeth.
// `writeBits`: bits a pixel of the source as written (1, 4, 8 or 24/32); `dataBits`: of a PNG
// pixel.
std::span<const uint8_t> ChooseFilter(int32_t mode, int32_t writeBits, int32_t dataBits,
                                      const uint8_t* none, const uint8_t* prev, size_t length,
                                      FilterBuffers& buffers);

}  // namespace tessel
