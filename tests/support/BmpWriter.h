#pragma once
// Builds bitmap files byte by byte. A BmpFile states every field as it is written, so tests can
// write files that are well formed in any layout as well as files that lie.

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/TestPicture.h"

namespace tessel::test {

constexpr std::array<uint32_t, 4> kMasks555 = {0x7C00, 0x03E0, 0x001F, 0};
constexpr std::array<uint32_t, 4> kMasks565 = {0xF800, 0x07E0, 0x001F, 0};
constexpr std::array<uint32_t, 4> kMasks888 = {0xFF0000, 0x00FF00, 0x0000FF, 0};
constexpr std::array<uint32_t, 4> kMasks8888 = {0xFF0000, 0x00FF00, 0x0000FF, 0xFF000000};

struct BmpFile {
  uint32_t headerSize = 40;  // 12 (core), 40, 52, 56, 108 or 124
  int32_t width = 0;
  int32_t height = 0;  // negative: rows top-down
  uint16_t planes = 1;
  uint16_t bitCount = 24;
  uint32_t compression = 0;
  std::optional<uint32_t> sizeImage;   // default: the size of `pixels`
  std::optional<uint32_t> colorsUsed;  // default: 0 for a full table, else its size
  // Red, green, blue, alpha: after a 40-byte header with bit fields, inside headers of 52+ bytes.
  std::array<uint32_t, 4> masks{};
  std::vector<Rgba> colorTable;         // 3 bytes an entry after a core header, else 4
  uint32_t gap = 0;                     // junk bytes between colour table and pixels
  std::optional<uint32_t> pixelOffset;  // default: where the pixels are written
  std::vector<uint8_t> pixels;
};

std::vector<uint8_t> Serialize(const BmpFile& file);

// Pixel rows in file order (bottom row first unless `topDown`), each padded to 4 bytes.
std::vector<uint8_t> PackIndices(const IndexedPicture& picture, uint16_t bitCount, bool topDown);
// 16 and 32 bits place each channel under its mask (alpha too when masks[3] is set); 24 bits are
// blue, green, red.
std::vector<uint8_t> PackColors(const Picture& picture, uint16_t bitCount,
                                const std::array<uint32_t, 4>& masks, bool topDown);

// Complete files for the common layouts.
BmpFile IndexedBmp(const IndexedPicture& picture, uint16_t bitCount, bool topDown = false);
BmpFile ColorBmp(const Picture& picture, uint16_t bitCount,
                 const std::array<uint32_t, 4>& masks = {}, bool topDown = false);

// Run-length data written op by op. It tracks the picture a decoder has to produce, rows counted
// from the bottom as the data counts them; pixels no op reaches stay at index 0.
class RleBuilder {
 public:
  RleBuilder(int32_t width, int32_t height, uint16_t bitCount);

  // RLE4 runs alternate the two indices of `value` (high nibble first).
  RleBuilder& Run(uint8_t count, uint8_t value);
  // Three or more literal indices.
  RleBuilder& Absolute(std::span<const uint8_t> indices);
  RleBuilder& Delta(uint8_t right, uint8_t up);
  RleBuilder& EndOfLine();
  RleBuilder& EndOfBitmap();

  const std::vector<uint8_t>& Bytes() const { return bytes_; }
  // The expected picture, top row first, with `palette` as its table.
  IndexedPicture Expected(std::vector<Rgba> palette) const;

 private:
  void Put(uint8_t index);

  int32_t width_;
  int32_t height_;
  uint16_t bitCount_;
  int32_t x_ = 0;
  int32_t y_ = 0;  // from the bottom
  std::vector<uint8_t> bytes_;
  std::vector<uint8_t> bottomUp_;
};

// Encoders using runs for repeats and absolute runs for the rest, one end-of-line per row.
std::vector<uint8_t> EncodeRle(const IndexedPicture& picture, uint16_t bitCount);
BmpFile RleBmp(const IndexedPicture& picture, uint16_t bitCount);
// The same with run-length data of the caller's own (its palette and size from `picture`).
BmpFile RleBmp(const IndexedPicture& picture, uint16_t bitCount, std::vector<uint8_t> data);

}  // namespace tessel::test
