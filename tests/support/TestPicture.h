#pragma once
// Source pictures the file builders encode: colours, or colour-table indices with their table.
// Both keep the top row first, whatever order a file stores its rows in.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace tessel::test {

struct Rgba {
  uint8_t r = 0;
  uint8_t g = 0;
  uint8_t b = 0;
  uint8_t a = 255;
  friend bool operator==(const Rgba&, const Rgba&) = default;
};

struct Picture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<Rgba> pixels;

  Rgba& At(int32_t x, int32_t y) { return pixels[static_cast<size_t>(y) * width + x]; }
  const Rgba& At(int32_t x, int32_t y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

struct IndexedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<Rgba> palette;

  uint8_t& At(int32_t x, int32_t y) { return indices[static_cast<size_t>(y) * width + x]; }
  uint8_t At(int32_t x, int32_t y) const { return indices[static_cast<size_t>(y) * width + x]; }
  // The colours the indices stand for; indices past the table are black.
  Picture Colors() const;
};

// Reproducible pictures: every colour channel (and alpha when `withAlpha`) varies.
Picture RandomPicture(int32_t width, int32_t height, uint32_t seed, bool withAlpha = false);
// Indices below `tableSize` with a table of `tableSize` distinct colours.
IndexedPicture RandomIndexed(int32_t width, int32_t height, uint32_t tableSize, uint32_t seed);
// Mostly long horizontal runs with some noise, as run-length data meets in practice.
IndexedPicture BandedIndexed(int32_t width, int32_t height, uint32_t tableSize, uint32_t seed);

}  // namespace tessel::test
