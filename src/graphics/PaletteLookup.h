#pragma once
// The nearest entry of a colour table of up to 256 colours, by squared distance in red, green and
// blue. Answers are cached per cell of 6 bits a channel, so that a picture of millions of pixels
// asks the table only for the cells it uses.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "tessel/platform/Types.h"

namespace tessel {

class TPaletteLookup {
 public:
  // `colors` holds 1 to 256 entries.
  explicit TPaletteLookup(std::span<const platform::RGBQUAD> colors);

  // The entry nearest to the colour itself (no cache). A `hint` entry believed near makes the
  // search shorter.
  uint8_t Search(int red, int green, int blue, int hint = -1) const;

  // The entry nearest to the centre of the colour's cell; `chosen` receives the entry's colour.
  uint8_t NearestEntry(int red, int green, int blue, std::array<int, 3>& chosen) {
    const uint8_t index = NearestEntry(red, green, blue);
    const platform::RGBQUAD& c = colors_[index];
    chosen = {c.rgbRed, c.rgbGreen, c.rgbBlue};
    return index;
  }
  uint8_t NearestEntry(int red, int green, int blue) {
    const size_t cell = static_cast<size_t>((red >> 2) << 12 | (green >> 2) << 6 | (blue >> 2));
    int16_t& cached = cache_[cell];
    // Neighbouring pixels are mostly alike: the last answer is a good first guess.
    if (cached < 0) cached = Search((red & ~3) + 2, (green & ~3) + 2, (blue & ~3) + 2, last_);
    last_ = cached;
    return static_cast<uint8_t>(cached);
  }

 private:
  struct Entry {
    int red;
    int green;
    int blue;
    uint8_t index;
  };

  std::vector<platform::RGBQUAD> colors_;
  std::vector<Entry> byGreen_;  // the entries in order of green, for a search that stops early
  std::vector<int16_t> cache_;  // per cell: the entry, or -1 while not yet asked
  int last_ = -1;               // the entry answered last
};

}  // namespace tessel
