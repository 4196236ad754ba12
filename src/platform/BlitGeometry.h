#pragma once
// Which source pixels each destination pixel of a transfer reads, along one axis, after clipping
// to both bitmaps.

#include <cstdint>
#include <vector>

namespace tessel::platform::detail {

struct AxisMap {
  int32_t dst = 0;     // first destination pixel drawn
  int32_t offset = 0;  // its distance from the start of the destination extent
  int32_t count = 0;   // destination pixels drawn
  // Per destination pixel: the first source pixel and how many follow it (1 unless a box filter
  // averages or combines several).
  std::vector<int32_t> first;
  std::vector<int32_t> span;
  bool identity = false;  // source pixel = first[0] + i: no scaling, no mirroring
  bool combines = false;  // some destination pixel covers several source pixels

  bool empty() const { return count <= 0; }
  int32_t SourceMin() const;
  int32_t SourceEnd() const;  // one past the last source pixel read
};

// An extent (origin, length) covers [origin, origin + length), or [origin + length, origin) for a
// negative length; the transfer mirrors when the destination's and source's signs differ.
// Destination pixel k of the extent reads the source pixel under its centre, or with `boxes` while
// shrinking, every source pixel that the destination pixel covers.
AxisMap MapAxis(int32_t dst, int32_t dstExtent, int32_t dstLimit, int32_t src, int32_t srcExtent,
                int32_t srcLimit, bool boxes);

// The destination-only form, for fills.
AxisMap ClipAxis(int32_t dst, int32_t dstExtent, int32_t dstLimit);

// Keeps only the pixels whose position origin + offset + i lies in [0, limit) (a mask bitmap).
void TrimToWindow(AxisMap& map, int64_t origin, int32_t limit);

}  // namespace tessel::platform::detail
