#pragma once
// Pixels of 1, 2 or 4 bits packed into bytes, the leftmost pixel in the highest bits, as bitmaps,
// masks and PNG rows hold them. Everything is inline and the row functions work a byte at a time:
// the value and sink callables are inlined, never called through a pointer.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::packed {

template <int Bits>
concept PackedDepth = Bits == 1 || Bits == 2 || Bits == 4;

template <int Bits>
requires PackedDepth<Bits>
inline constexpr int kPerByte = 8 / Bits;

template <int Bits>
requires PackedDepth<Bits>
inline constexpr unsigned kValueMask = (1u << Bits) - 1;

// Bytes that hold `count` pixels.
template <int Bits>
requires PackedDepth<Bits>
constexpr size_t RowBytes(size_t count) {
  return (count * Bits + 7) / 8;
}

template <int Bits>
requires PackedDepth<Bits>
constexpr unsigned ShiftOf(size_t x) {
  return 8 - Bits * (static_cast<unsigned>(x % kPerByte<Bits>) + 1);
}

template <int Bits>
requires PackedDepth<Bits>
constexpr uint8_t Get(const uint8_t* row, size_t x) {
  return static_cast<uint8_t>(row[x / kPerByte<Bits>] >> ShiftOf<Bits>(x) & kValueMask<Bits>);
}

// Only the low `Bits` bits of the value count.
template <int Bits>
requires PackedDepth<Bits>
constexpr void Set(uint8_t* row, size_t x, unsigned value) {
  const unsigned shift = ShiftOf<Bits>(x);
  uint8_t& byte = row[x / kPerByte<Bits>];
  byte = static_cast<uint8_t>((byte & ~(kValueMask<Bits> << shift)) |
                              (value & kValueMask<Bits>) << shift);
}

// Writes `count` pixels, pixel x taking valueOf(x) (its low `Bits` bits), as whole bytes: the
// bits past the last pixel in its byte become 0. Writes no further than the row reaches.
template <int Bits, typename ValueOf>
requires PackedDepth<Bits>
constexpr void PackRowWith(std::span<uint8_t> row, size_t count, ValueOf&& valueOf) {
  constexpr int perByte = kPerByte<Bits>;
  count = std::min(count, row.size() * perByte);
  const size_t whole = count / perByte;
  size_t x = 0;
  for (size_t i = 0; i < whole; ++i) {
    unsigned byte = 0;
    for (int k = 0; k < perByte; ++k, ++x)
      byte = byte << Bits | (static_cast<unsigned>(valueOf(x)) & kValueMask<Bits>);
    row[i] = static_cast<uint8_t>(byte);
  }
  if (x == count) return;
  unsigned byte = 0;
  int k = 0;
  for (; x < count; ++x, ++k)
    byte = byte << Bits | (static_cast<unsigned>(valueOf(x)) & kValueMask<Bits>);
  row[whole] = static_cast<uint8_t>(byte << Bits * (perByte - k));
}

// Packs one value a byte (its low `Bits` bits) into the row.
template <int Bits>
requires PackedDepth<Bits>
constexpr void PackRow(std::span<const uint8_t> values, std::span<uint8_t> row) {
  PackRowWith<Bits>(row, values.size(), [values](size_t x) { return values[x]; });
}

// Calls sink(x, value) for pixels 0 to count - 1, left to right; reads no further than the row.
template <int Bits, typename Sink>
requires PackedDepth<Bits>
constexpr void UnpackRowWith(std::span<const uint8_t> row, size_t count, Sink&& sink) {
  constexpr int perByte = kPerByte<Bits>;
  count = std::min(count, row.size() * perByte);
  const size_t whole = count / perByte;
  size_t x = 0;
  for (size_t i = 0; i < whole; ++i) {
    const unsigned byte = row[i];
    for (int k = perByte - 1; k >= 0; --k, ++x)
      sink(x, static_cast<uint8_t>(byte >> Bits * k & kValueMask<Bits>));
  }
  for (; x < count; ++x) sink(x, Get<Bits>(row.data(), x));
}

// One value a byte from the row, as many as `values` holds.
template <int Bits>
requires PackedDepth<Bits>
constexpr void UnpackRow(std::span<const uint8_t> row, std::span<uint8_t> values) {
  UnpackRowWith<Bits>(row, values.size(), [values](size_t x, uint8_t v) { values[x] = v; });
}

// The same for a depth known only at run time (1, 2, 4, or 8 for a plain copy), chosen once per
// row.
inline void PackRow(int bits, std::span<const uint8_t> values, std::span<uint8_t> row) {
  switch (bits) {
    case 1:
      return PackRow<1>(values, row);
    case 2:
      return PackRow<2>(values, row);
    case 4:
      return PackRow<4>(values, row);
    default:
      std::copy_n(values.begin(), std::min(values.size(), row.size()), row.begin());
  }
}

inline void UnpackRow(int bits, std::span<const uint8_t> row, std::span<uint8_t> values) {
  switch (bits) {
    case 1:
      return UnpackRow<1>(row, values);
    case 2:
      return UnpackRow<2>(row, values);
    case 4:
      return UnpackRow<4>(row, values);
    default:
      std::copy_n(row.begin(), std::min(values.size(), row.size()), values.begin());
  }
}

}  // namespace tessel::packed
