// Packed 1, 2 and 4-bit pixels against a plain bit-by-bit reference, over odd widths.

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "tessel/graphics/PackedPixels.h"

namespace tessel::test {
namespace {

// Pixel x of a row, bit by bit: the leftmost pixel is in the highest bits of the first byte.
unsigned ReferenceGet(const std::vector<uint8_t>& row, int bits, size_t x) {
  unsigned value = 0;
  for (int b = 0; b < bits; ++b) {
    const size_t bit = x * bits + b;
    value = value << 1 | (row[bit / 8] >> (7 - bit % 8) & 1);
  }
  return value;
}

std::vector<uint8_t> ReferencePack(const std::vector<uint8_t>& values, int bits) {
  std::vector<uint8_t> row((values.size() * bits + 7) / 8, 0);
  for (size_t x = 0; x < values.size(); ++x) {
    for (int b = 0; b < bits; ++b) {
      const size_t bit = x * bits + b;
      if (values[x] >> (bits - 1 - b) & 1) row[bit / 8] |= static_cast<uint8_t>(0x80 >> bit % 8);
    }
  }
  return row;
}

constexpr uint8_t kGuard = 0xA5;

template <int Bits>
void CheckDepth() {
  std::mt19937 random(Bits);
  for (size_t width = 0; width <= 37; ++width) {
    std::vector<uint8_t> values(width);
    for (uint8_t& v : values) v = static_cast<uint8_t>(random() & ((1u << Bits) - 1));
    const std::vector<uint8_t> expected = ReferencePack(values, Bits);
    ASSERT_EQ(packed::RowBytes<Bits>(width), expected.size());

    // Packing writes whole bytes (a dirty row comes out clean) and nothing past them.
    std::vector<uint8_t> row(expected.size() + 2, 0xFF);
    row[expected.size()] = kGuard;
    row[expected.size() + 1] = kGuard;
    packed::PackRow<Bits>(values, row);
    EXPECT_EQ(std::vector<uint8_t>(row.begin(), row.begin() + expected.size()), expected)
        << Bits << " bits, width " << width;
    EXPECT_EQ(row[expected.size()], kGuard);
    EXPECT_EQ(row[expected.size() + 1], kGuard);

    // A row too short for the values is filled, not overrun.
    if (expected.size() > 1) {
      std::vector<uint8_t> shortRow(expected.size() - 1);
      packed::PackRow<Bits>(values, shortRow);
      EXPECT_EQ(shortRow, std::vector<uint8_t>(expected.begin(), expected.end() - 1));
    }

    std::vector<uint8_t> unpacked(width, 0xEE);
    packed::UnpackRow<Bits>(expected, unpacked);
    EXPECT_EQ(unpacked, values) << Bits << " bits, width " << width;

    for (size_t x = 0; x < width; ++x) {
      ASSERT_EQ(packed::Get<Bits>(expected.data(), x), ReferenceGet(expected, Bits, x));
    }

    // Setting pixels one at a time over noise changes only those pixels.
    std::vector<uint8_t> noisy(expected.size());
    for (uint8_t& byte : noisy) byte = static_cast<uint8_t>(random());
    const std::vector<uint8_t> before = noisy;
    for (size_t x = 0; x < width; x += 2) packed::Set<Bits>(noisy.data(), x, values[x] | 0xF0u);
    for (size_t x = 0; x < width; ++x) {
      const unsigned want = x % 2 == 0 ? values[x] : ReferenceGet(before, Bits, x);
      ASSERT_EQ(ReferenceGet(noisy, Bits, x), want) << Bits << " bits, x " << x;
    }
    // Bits past the last pixel are untouched by Set.
    if (width * Bits % 8 != 0) {
      const unsigned spare = 8 - width * Bits % 8;
      EXPECT_EQ(noisy.back() & ((1u << spare) - 1), before.back() & ((1u << spare) - 1));
    }

    // The run-time depth gives the same rows.
    std::vector<uint8_t> dispatched(expected.size());
    packed::PackRow(Bits, values, dispatched);
    EXPECT_EQ(dispatched, expected);
    std::vector<uint8_t> back(width);
    packed::UnpackRow(Bits, expected, back);
    EXPECT_EQ(back, values);
  }
}

TEST(PackedPixelsTest, OneBit) {
  CheckDepth<1>();
}
TEST(PackedPixelsTest, TwoBits) {
  CheckDepth<2>();
}
TEST(PackedPixelsTest, FourBits) {
  CheckDepth<4>();
}

TEST(PackedPixelsTest, EightBitsAtRunTimeAreACopy) {
  const std::vector<uint8_t> values{1, 200, 3, 255, 0};
  std::vector<uint8_t> row(5);
  packed::PackRow(8, values, row);
  EXPECT_EQ(row, values);
  std::vector<uint8_t> back(5);
  packed::UnpackRow(8, row, back);
  EXPECT_EQ(back, values);
}

// Values wider than the depth keep only their low bits.
TEST(PackedPixelsTest, PackingKeepsTheLowBitsOfEachValue) {
  std::vector<uint8_t> row(2);
  packed::PackRow<2>(std::vector<uint8_t>{0xFF, 0x04, 0x06, 0x01, 0x0E}, row);
  EXPECT_EQ(row, (std::vector<uint8_t>{0xC9, 0x80}));
  packed::PackRowWith<1>(row, 9, [](size_t x) { return x % 3 == 0; });
  EXPECT_EQ(row, (std::vector<uint8_t>{0x92, 0x00}));
}

}  // namespace
}  // namespace tessel::test
