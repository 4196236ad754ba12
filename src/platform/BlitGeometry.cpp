/*
 * Builds AxisMap, the per-destination-pixel source ranges along one axis of a transfer. MapAxis
 * turns negative extents into start and length, clips the destination range to [0, dstLimit),
 * picks each pixel's source range by centre sampling or by box covering, clips that range to the
 * source, and keeps the unbroken run of pixels that remain valid. ClipAxis builds the same
 * structure for fills, with each pixel mapping to itself. TrimToWindow cuts an existing map down
 * further to another bitmap's bounds.
 */
#include "platform/BlitGeometry.h"

#include <algorithm>
#include <numeric>

namespace tessel::platform::detail {

int32_t AxisMap::SourceMin() const {
  // Because the mapping is monotonic, rising or (when mirrored) falling, the two ends of the map
  // bound every source pixel read.
  return count > 0 ? std::min(first.front(), first.back()) : 0;
}

int32_t AxisMap::SourceEnd() const {
  if (count <= 0) return 0;
  return std::max(first.front() + span.front(), first.back() + span.back());
}

AxisMap MapAxis(int32_t dst, int32_t dstExtent, int32_t dstLimit, int32_t src, int32_t srcExtent,
                int32_t srcLimit, bool boxes) {
  AxisMap map;
  // A zero extent or an empty bitmap on either side gives an empty map.
  if (dstExtent == 0 || srcExtent == 0 || dstLimit <= 0 || srcLimit <= 0) return map;
  const int64_t dLen = dstExtent < 0 ? -int64_t{dstExtent} : dstExtent;
  const int64_t sLen = srcExtent < 0 ? -int64_t{srcExtent} : srcExtent;
  // A negative extent starts at origin + extent. For example, dst 10 with extent -4 gives d0 = 6,
  // covering 6 through 9.
  const int64_t d0 = dstExtent < 0 ? int64_t{dst} + dstExtent : dst;
  const int64_t s0 = srcExtent < 0 ? int64_t{src} + srcExtent : src;
  const bool mirror = (dstExtent < 0) != (srcExtent < 0);
  const bool box = boxes && sLen > dLen;
  // The j range is the part of the extent inside the destination. For example, d0 = -3, dLen = 10
  // and dstLimit = 5 give j from 3 to 8, which is destination pixels 0 to 4.
  const int64_t jBegin = std::max<int64_t>(0, -d0);
  const int64_t jEnd = std::min<int64_t>(dLen, dstLimit - d0);
  if (jBegin >= jEnd) return map;

  int64_t firstValid = -1;
  map.first.reserve(static_cast<size_t>(jEnd - jBegin));
  map.span.reserve(static_cast<size_t>(jEnd - jBegin));
  for (int64_t j = jBegin; j < jEnd; ++j) {
    const int64_t k = mirror ? dLen - 1 - j : j;
    int64_t begin, end;
    if (box) {
      // Box ranges tile the source without gaps. For example, sLen 10 and dLen 4 give [0,2),
      // [2,5), [5,7) and [7,10).
      begin = s0 + k * sLen / dLen;
      end = s0 + (k + 1) * sLen / dLen;
    } else {
      // The centre of destination pixel k maps to source (k + 0.5) * sLen / dLen. For example,
      // sLen 3 and dLen 6 give k = 0 and 1 reading 0, k = 2 reading 1, and k = 5 reading 2.
      begin = s0 + (2 * k + 1) * sLen / (2 * dLen);
      end = begin + 1;
    }
    begin = std::max<int64_t>(begin, 0);
    end = std::min<int64_t>(end, srcLimit);
    if (begin >= end) {
      if (firstValid >= 0) break;  // the mapping is monotonic: nothing valid follows
      continue;
    }
    if (firstValid < 0) firstValid = j;
    map.first.push_back(static_cast<int32_t>(begin));
    map.span.push_back(static_cast<int32_t>(end - begin));
  }
  // No destination pixel reads inside the source, so the map is empty.
  if (firstValid < 0) return {};
  map.dst = static_cast<int32_t>(d0 + firstValid);
  map.offset = static_cast<int32_t>(firstValid);
  map.count = static_cast<int32_t>(map.first.size());
  // Equal lengths without a mirror mean first[i] = first[0] + i. In that case box is false, so
  // nothing combines.
  map.identity = !mirror && sLen == dLen;
  map.combines = box;
  return map;
}

AxisMap ClipAxis(int32_t dst, int32_t dstExtent, int32_t dstLimit) {
  AxisMap map;
  // Uses the same sign convention as MapAxis. Each kept pixel maps to its own position, via iota
  // from dst, with span 1.
  const int64_t start = dstExtent < 0 ? int64_t{dst} + dstExtent : dst;
  const int64_t begin = std::max<int64_t>(0, start);
  const int64_t end =
      std::min<int64_t>(dstLimit, start + (dstExtent < 0 ? -int64_t{dstExtent} : dstExtent));
  if (begin >= end) return map;
  map.dst = static_cast<int32_t>(begin);
  map.offset = static_cast<int32_t>(begin - start);
  map.count = static_cast<int32_t>(end - begin);
  map.first.resize(static_cast<size_t>(map.count));
  std::iota(map.first.begin(), map.first.end(), map.dst);
  map.span.assign(static_cast<size_t>(map.count), 1);
  map.identity = true;
  return map;
}

void TrimToWindow(AxisMap& map, int64_t origin, int32_t limit) {
  // Pixel i sits at origin + offset + i, and lo and hi bound the indices inside [0, limit). For
  // example, origin -2, offset 0, count 5 and limit 2 give lo 2 and hi 4, so pixels 2 and 3 are
  // kept.
  const int64_t lo = std::max<int64_t>(0, -(origin + map.offset));
  const int64_t hi = std::min<int64_t>(map.count, int64_t{limit} - (origin + map.offset));
  if (lo >= hi) {
    map = {};
    return;
  }
  // The tail is erased before the head so that hi is still a valid index into the vectors when it
  // is used.
  map.first.erase(map.first.begin() + hi, map.first.end());
  map.span.erase(map.span.begin() + hi, map.span.end());
  map.first.erase(map.first.begin(), map.first.begin() + lo);
  map.span.erase(map.span.begin(), map.span.begin() + lo);
  map.dst += static_cast<int32_t>(lo);
  map.offset += static_cast<int32_t>(lo);
  map.count = static_cast<int32_t>(hi - lo);
}

}  // namespace tessel::platform::detail
