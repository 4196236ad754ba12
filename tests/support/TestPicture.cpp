/*
 * Builds reproducible test pictures: full-colour ones whose channels come from one Mersenne
 * Twister draw per pixel, and indexed ones whose colour table and indices are drawn from a single
 * generator seeded once. The same width, height, table size and seed always give the same picture,
 * because every draw happens in a fixed order: the table first, then the indices row by row.
 * Colors() turns an indexed picture into a colour one so it can be compared with decoded output.
 */
#include "support/TestPicture.h"

#include <random>

namespace tessel::test {

Picture IndexedPicture::Colors() const {
  Picture picture{width, height, {}};
  picture.pixels.reserve(indices.size());
  for (uint8_t index : indices) {
    // An index at or past the table size gives opaque black, so a table shorter than 256 entries
    // still yields a colour for every index.
    picture.pixels.push_back(index < palette.size() ? palette[index] : Rgba{0, 0, 0, 255});
  }
  return picture;
}

Picture RandomPicture(int32_t width, int32_t height, uint32_t seed, bool withAlpha) {
  std::mt19937 random(seed);
  Picture picture{width, height, {}};
  picture.pixels.resize(static_cast<size_t>(width) * height);
  for (Rgba& pixel : picture.pixels) {
    uint32_t value = random();
    // One 32-bit draw per pixel: its low byte is red, the next byte green, then blue, and the top
    // byte is alpha only when withAlpha is set; otherwise alpha is 255.
    pixel = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
             static_cast<uint8_t>(value >> 16),
             withAlpha ? static_cast<uint8_t>(value >> 24) : uint8_t{255}};
  }
  return picture;
}

namespace {

std::vector<Rgba> DistinctTable(uint32_t tableSize, std::mt19937& random) {
  std::vector<Rgba> table;
  for (uint32_t i = 0; i < tableSize; ++i) {
    // The low byte keeps entries distinct; the rest varies every channel.
    uint32_t value = random();
    table.push_back({static_cast<uint8_t>(i), static_cast<uint8_t>(value),
                     static_cast<uint8_t>(value >> 8), 255});
  }
  return table;
}

}  // namespace

IndexedPicture RandomIndexed(int32_t width, int32_t height, uint32_t tableSize, uint32_t seed) {
  std::mt19937 random(seed);
  IndexedPicture picture{width, height, {}, DistinctTable(tableSize, random)};
  picture.indices.resize(static_cast<size_t>(width) * height);
  // Indices are drawn after the table, so for a given seed and tableSize the table is the same as
  // BandedIndexed's.
  for (uint8_t& index : picture.indices) index = static_cast<uint8_t>(random() % tableSize);
  return picture;
}

IndexedPicture BandedIndexed(int32_t width, int32_t height, uint32_t tableSize, uint32_t seed) {
  std::mt19937 random(seed);
  IndexedPicture picture{width, height, {}, DistinctTable(tableSize, random)};
  picture.indices.resize(static_cast<size_t>(width) * height);
  for (int32_t y = 0; y < height; ++y) {
    // Each row starts on a fresh band index. About one pixel in eight switches the band, and about
    // one in five takes a single random index without changing the band, which leaves long runs
    // broken by isolated noise.
    uint8_t band = static_cast<uint8_t>(random() % tableSize);
    for (int32_t x = 0; x < width; ++x) {
      if (random() % 8 == 0) band = static_cast<uint8_t>(random() % tableSize);
      picture.At(x, y) = random() % 5 == 0 ? static_cast<uint8_t>(random() % tableSize) : band;
    }
  }
  return picture;
}

}  // namespace tessel::test
