/*
 * Holds the colour table that NearestColorCache searches, and performs the full search on a cache
 * miss. The entry with the smallest squared RGB distance wins. On a tie, the earlier entry wins.
 */
#include "platform/NearestColor.h"

#include <algorithm>
#include <climits>

namespace tessel::platform::detail {

NearestColorCache::NearestColorCache(std::span<const uint32_t> table)
    : table_(table.begin(),
             table.begin() + static_cast<ptrdiff_t>(std::min<size_t>(table.size(), 256))) {
  // An empty table gets one black entry, so Search always has index 0 to return.
  if (table_.empty()) table_.push_back(0);
}

uint8_t NearestColorCache::Search(uint32_t color) const {
  int b = static_cast<int>(color & 0xFF), g = static_cast<int>((color >> 8) & 0xFF),
      r = static_cast<int>((color >> 16) & 0xFF);
  size_t best = 0;
  int bestDistance = INT_MAX;
  for (size_t i = 0; i < table_.size(); ++i) {
    uint32_t entry = table_[i];
    int db = static_cast<int>(entry & 0xFF) - b;
    int dg = static_cast<int>((entry >> 8) & 0xFF) - g;
    int dr = static_cast<int>((entry >> 16) & 0xFF) - r;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = i;
      // An exact match cannot be beaten, so the scan stops there.
      if (distance == 0) break;
    }
  }
  return static_cast<uint8_t>(best);
}

}  // namespace tessel::platform::detail
