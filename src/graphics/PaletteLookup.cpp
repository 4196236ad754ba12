/*
 * Builds a green-sorted copy of the colour table so that Search can stop early. NearestEntry
 * caches Search's answers per cell.
 */
#include "graphics/PaletteLookup.h"

#include <algorithm>

namespace tessel {

TPaletteLookup::TPaletteLookup(std::span<const platform::RGBQUAD> colors)
    : colors_(colors.begin(), colors.end()), cache_(size_t{1} << 18, -1) {
  byGreen_.reserve(colors_.size());
  for (size_t i = 0; i < colors_.size(); ++i) {
    const platform::RGBQUAD& c = colors_[i];
    byGreen_.push_back({c.rgbRed, c.rgbGreen, c.rgbBlue, static_cast<uint8_t>(i)});
  }
  // A stable sort keeps entries of equal green in table order.
  std::ranges::stable_sort(byGreen_, {}, &Entry::green);
}

uint8_t TPaletteLookup::Search(int red, int green, int blue, int hint) const {
  // Walk outwards from the entries of the nearest green; a side ends once its green difference
  // alone is no nearer than the best entry so far.
  const auto start = std::ranges::lower_bound(byGreen_, green, {}, &Entry::green);
  int best = INT32_MAX;
  uint8_t index = 0;
  // A hint within the table sets the first best distance, so the walks below stop sooner. An
  // out-of-range hint is ignored.
  if (hint >= 0 && static_cast<size_t>(hint) < colors_.size()) {
    const platform::RGBQUAD& c = colors_[static_cast<size_t>(hint)];
    const int dr = c.rgbRed - red;
    const int dg = c.rgbGreen - green;
    const int db = c.rgbBlue - blue;
    best = dr * dr + dg * dg + db * db;
    index = static_cast<uint8_t>(hint);
  }
  const auto consider = [&](const Entry& e) {
    const int dr = e.red - red;
    const int dg = e.green - green;
    const int db = e.blue - blue;
    const int distance = dr * dr + dg * dg + db * db;
    if (distance < best) {
      best = distance;
      index = e.index;
    }
  };
  auto up = start;
  auto down = start;
  while (up != byGreen_.end() || down != byGreen_.begin()) {
    if (up != byGreen_.end()) {
      const int dg = up->green - green;
      // Once the squared green difference alone reaches best, no further entry on this side can be
      // nearer. For example, with best 50, dg 8 gives 64 and ends this side.
      if (dg * dg >= best) {
        up = byGreen_.end();
      } else {
        consider(*up++);
      }
    }
    if (down != byGreen_.begin()) {
      const int dg = green - std::prev(down)->green;
      if (dg * dg >= best) {
        down = byGreen_.begin();
      } else {
        consider(*--down);
      }
    }
  }
  return index;
}

}  // namespace tessel
