/*
 * Builds BMP files in memory for tests. Pictures are packed into pixel rows: indices at 1, 4 or 8
 * bits, colours at 24 bits or through channel masks, or RLE codes. These go into a BmpFile
 * description, and Serialize writes the file header, info header, optional masks, colour table, a
 * gap and the pixels. RleBuilder emits RLE bytes and also records the indices those codes should
 * decode to, so Expected gives the picture a decoder ought to produce. Unset optional fields such
 * as the pixel offset, image size and colours used are derived from the layout; setting them
 * overrides those values.
 */
#include "support/BmpWriter.h"

#include "tessel/runtime/LittleEndian.h"

#include <algorithm>
#include <bit>

namespace tessel::test {

namespace {

size_t Stride(int32_t width, uint16_t bitCount) {
  // Rows are padded to whole 4-byte words: width 3 at 24 bits is 72 bits, (72 + 31) / 32 * 4 = 12
  // bytes.
  return (static_cast<size_t>(width) * bitCount + 31) / 32 * 4;
}

// The picture row stored as the file's row `fileRow`.
int32_t PictureRow(int32_t fileRow, int32_t height, bool topDown) {
  // A bottom-up file stores the last picture row first: with height 4, file row 0 holds picture
  // row 3.
  return topDown ? fileRow : height - 1 - fileRow;
}

uint32_t Channel(uint8_t value, uint32_t mask) {
  if (mask == 0) return 0;
  int bits = std::popcount(mask);
  // The 8-bit value is scaled to the mask's width and then shifted to its lowest set bit; a mask
  // of five bits at bit 10 turns 255 into 31 << 10. A zero mask gives 0.
  uint32_t scaled = bits >= 8 ? static_cast<uint32_t>(value) << (bits - 8) : value >> (8 - bits);
  return (scaled << std::countr_zero(mask)) & mask;
}

constexpr uint32_t kSrgbSpace = 0x73524742;  // 'sRGB'
constexpr uint8_t kGapByte = 0xA5;

}  // namespace

std::vector<uint8_t> Serialize(const BmpFile& file) {
  // A 12-byte header is the core form, with 16-bit width and height and 3-byte table entries.
  const bool core = file.headerSize == 12;
  const size_t tableBytes = file.colorTable.size() * (core ? 3 : 4);
  // Three masks follow the header only for a 40-byte header with compression 3; larger headers
  // hold them inside.
  const size_t maskBytes = file.headerSize == 40 && file.compression == 3 ? 12 : 0;
  // A 40-byte header with 256 table entries and no gap puts the pixels at 14 + 40 + 1024 = 1078.
  const size_t pixelStart = 14 + file.headerSize + maskBytes + tableBytes + file.gap;

  std::vector<uint8_t> out;
  out.reserve(pixelStart + file.pixels.size());
  out.push_back('B');
  out.push_back('M');
  PutLE32(out, static_cast<uint32_t>(pixelStart + file.pixels.size()));
  PutLE32(out, 0);
  PutLE32(out, file.pixelOffset.value_or(static_cast<uint32_t>(pixelStart)));
  PutLE32(out, file.headerSize);
  if (core) {
    PutLE16(out, static_cast<uint16_t>(file.width));
    PutLE16(out, static_cast<uint16_t>(file.height));
    PutLE16(out, file.planes);
    PutLE16(out, file.bitCount);
  } else {
    const size_t headerStart = out.size() - 4;
    // The colours-used count is written as 0 for an empty table or one with all 2^bitCount
    // entries; an 8-bit file with 16 entries gets 16.
    bool fullTable = file.bitCount <= 8 && file.colorTable.size() == (size_t{1} << file.bitCount);
    uint32_t colorsUsed =
        file.colorTable.empty() || fullTable ? 0 : static_cast<uint32_t>(file.colorTable.size());
    PutLE32(out, static_cast<uint32_t>(file.width));
    PutLE32(out, static_cast<uint32_t>(file.height));
    PutLE16(out, file.planes);
    PutLE16(out, file.bitCount);
    PutLE32(out, file.compression);
    PutLE32(out, file.sizeImage.value_or(static_cast<uint32_t>(file.pixels.size())));
    PutLE32(out, 2835);  // 72 dots per inch
    PutLE32(out, 2835);
    PutLE32(out, file.colorsUsed.value_or(colorsUsed));
    PutLE32(out, 0);
    for (uint32_t mask : file.masks) {
      // Masks are written only while they fit: 40 bytes are in place here, so a 40-byte header
      // takes none, 52 takes three and 56 or more takes all four.
      if (out.size() - headerStart + 4 > file.headerSize) break;
      PutLE32(out, mask);
    }
    if (file.headerSize >= 108) PutLE32(out, kSrgbSpace);
    // Pads the rest of the header with zeros up to headerSize, or cuts the fixed fields short when
    // headerSize is below 40.
    out.resize(headerStart + file.headerSize, 0);
  }
  if (maskBytes != 0) {
    for (size_t i = 0; i < 3; ++i) PutLE32(out, file.masks[i]);
  }
  // Table entries go blue, green, red, with a fourth zero byte except in the core form.
  for (const Rgba& entry : file.colorTable) {
    out.push_back(entry.b);
    out.push_back(entry.g);
    out.push_back(entry.r);
    if (!core) out.push_back(0);
  }
  out.resize(out.size() + file.gap, kGapByte);
  out.insert(out.end(), file.pixels.begin(), file.pixels.end());
  return out;
}

std::vector<uint8_t> PackIndices(const IndexedPicture& picture, uint16_t bitCount, bool topDown) {
  const size_t stride = Stride(picture.width, bitCount);
  // Rows start zeroed so the 1- and 4-bit cases can OR their bits in; any other bit count writes
  // one byte per pixel.
  std::vector<uint8_t> out(stride * static_cast<size_t>(picture.height), 0);
  for (int32_t row = 0; row < picture.height; ++row) {
    uint8_t* line = out.data() + stride * static_cast<size_t>(row);
    int32_t y = PictureRow(row, picture.height, topDown);
    for (int32_t x = 0; x < picture.width; ++x) {
      uint8_t index = picture.At(x, y);
      switch (bitCount) {
        case 1:
          // The first pixel takes the top bit: pixel 9 at 1 bit lands in byte 1 at bit 6.
          line[x / 8] |= static_cast<uint8_t>((index & 1) << (7 - x % 8));
          break;
        case 4:
          line[x / 2] |= static_cast<uint8_t>((index & 15) << (x % 2 == 0 ? 4 : 0));
          break;
        default:
          line[x] = index;
          break;
      }
    }
  }
  return out;
}

std::vector<uint8_t> PackColors(const Picture& picture, uint16_t bitCount,
                                const std::array<uint32_t, 4>& masks, bool topDown) {
  const size_t stride = Stride(picture.width, bitCount);
  std::vector<uint8_t> out(stride * static_cast<size_t>(picture.height), 0);
  for (int32_t row = 0; row < picture.height; ++row) {
    uint8_t* p = out.data() + stride * static_cast<size_t>(row);
    int32_t y = PictureRow(row, picture.height, topDown);
    for (int32_t x = 0; x < picture.width; ++x) {
      const Rgba& c = picture.At(x, y);
      // 24-bit pixels are written blue, green, red and ignore the masks.
      if (bitCount == 24) {
        *p++ = c.b;
        *p++ = c.g;
        *p++ = c.r;
        continue;
      }
      uint32_t value = Channel(c.r, masks[0]) | Channel(c.g, masks[1]) | Channel(c.b, masks[2]) |
                       Channel(c.a, masks[3]);
      // The masked value goes out little-endian over bitCount / 8 bytes: two for 16 bits, four for
      // 32.
      for (int byte = 0; byte < bitCount / 8; ++byte)
        *p++ = static_cast<uint8_t>(value >> (8 * byte));
    }
  }
  return out;
}

BmpFile IndexedBmp(const IndexedPicture& picture, uint16_t bitCount, bool topDown) {
  BmpFile file;
  file.width = picture.width;
  // A negative height marks a top-down file, matching the row order PackColors is given.
  file.height = topDown ? -picture.height : picture.height;
  file.bitCount = bitCount;
  file.colorTable = picture.palette;
  file.pixels = PackIndices(picture, bitCount, topDown);
  return file;
}

BmpFile ColorBmp(const Picture& picture, uint16_t bitCount, const std::array<uint32_t, 4>& masks,
                 bool topDown) {
  BmpFile file;
  file.width = picture.width;
  file.height = topDown ? -picture.height : picture.height;
  file.bitCount = bitCount;
  // All-zero masks mean no bit fields: compression 0, with pixels packed by kMasks555 at 16 bits
  // and kMasks8888 otherwise.
  bool bitFields = masks != std::array<uint32_t, 4>{};
  file.compression = bitFields ? 3 : 0;
  file.masks = masks;
  std::array<uint32_t, 4> packing = masks;
  if (!bitFields) packing = bitCount == 16 ? kMasks555 : kMasks8888;
  file.pixels = PackColors(picture, bitCount, packing, topDown);
  return file;
}

RleBuilder::RleBuilder(int32_t width, int32_t height, uint16_t bitCount)
    : width_(width),
      height_(height),
      bitCount_(bitCount),
      bottomUp_(static_cast<size_t>(width) * height, 0) {}

void RleBuilder::Put(uint8_t index) {
  // Positions outside the picture are dropped but x still advances, so an over-long run writes
  // nothing out of range.
  if (x_ < width_ && y_ < height_) bottomUp_[static_cast<size_t>(y_) * width_ + x_] = index;
  ++x_;
}

RleBuilder& RleBuilder::Run(uint8_t count, uint8_t value) {
  bytes_.push_back(count);
  bytes_.push_back(value);
  for (int i = 0; i < count; ++i) {
    if (bitCount_ == 8) {
      Put(value);
    } else {
      // In 4-bit mode a run alternates the byte's high and low nibbles: Run(5, 0x12) puts 1, 2, 1,
      // 2, 1.
      Put(i % 2 == 0 ? value >> 4 : value & 15);
    }
  }
  return *this;
}

RleBuilder& RleBuilder::Absolute(std::span<const uint8_t> indices) {
  bytes_.push_back(0);
  bytes_.push_back(static_cast<uint8_t>(indices.size()));
  const size_t start = bytes_.size();
  for (size_t i = 0; i < indices.size(); ++i) {
    if (bitCount_ == 8) {
      bytes_.push_back(indices[i]);
    } else if (i % 2 == 0) {
      bytes_.push_back(static_cast<uint8_t>(indices[i] << 4));
    } else {
      bytes_.back() |= indices[i] & 15;
    }
    Put(indices[i]);
  }
  // Absolute data is padded to an even length: three indices at 8 bits take three bytes plus a
  // zero, at 4 bits two bytes.
  if ((bytes_.size() - start) % 2 != 0) bytes_.push_back(0);
  return *this;
}

RleBuilder& RleBuilder::Delta(uint8_t right, uint8_t up) {
  bytes_.insert(bytes_.end(), {0, 2, right, up});
  // The jump is in bottom-up coordinates, so `up` moves toward the top of the picture.
  x_ += right;
  y_ += up;
  return *this;
}

RleBuilder& RleBuilder::EndOfLine() {
  bytes_.insert(bytes_.end(), {0, 0});
  x_ = 0;
  ++y_;
  return *this;
}

RleBuilder& RleBuilder::EndOfBitmap() {
  bytes_.insert(bytes_.end(), {0, 1});
  return *this;
}

IndexedPicture RleBuilder::Expected(std::vector<Rgba> palette) const {
  IndexedPicture picture{width_, height_, {}, std::move(palette)};
  picture.indices.resize(bottomUp_.size());
  for (int32_t y = 0; y < height_; ++y) {
    // Bottom-up row y goes to picture row height - 1 - y, turning the record top row first.
    std::copy_n(bottomUp_.begin() + static_cast<ptrdiff_t>(y) * width_, width_,
                picture.indices.begin() + static_cast<ptrdiff_t>(height_ - 1 - y) * width_);
  }
  return picture;
}

std::vector<uint8_t> EncodeRle(const IndexedPicture& picture, uint16_t bitCount) {
  RleBuilder builder(picture.width, picture.height, bitCount);
  const int32_t width = picture.width;
  auto runLength = [&](int32_t y, int32_t x) {
    int32_t end = x;
    while (end < width && end - x < 255 && picture.At(end, y) == picture.At(x, y)) ++end;
    return end - x;
  };
  for (int32_t row = 0; row < picture.height; ++row) {
    // RLE rows start at the picture's bottom row.
    const int32_t y = picture.height - 1 - row;
    int32_t x = 0;
    while (x < width) {
      int32_t run = runLength(y, x);
      if (run >= 3) {
        uint8_t index = picture.At(x, y);
        builder.Run(static_cast<uint8_t>(run),
                    bitCount == 8 ? index : static_cast<uint8_t>(index << 4 | index));
        x += run;
        continue;
      }
      int32_t end = x;
      while (end < width && end - x < 255 && runLength(y, end) < 3) ++end;
      if (end - x >= 3) {
        std::vector<uint8_t> literal;
        for (int32_t i = x; i < end; ++i) literal.push_back(picture.At(i, y));
        builder.Absolute(literal);
      } else {
        // Stretches shorter than three go out as single-pixel runs, since an absolute count of 0,
        // 1 or 2 would read as an end-of-line, end-of-bitmap or delta escape.
        for (int32_t i = x; i < end; ++i) {
          uint8_t index = picture.At(i, y);
          builder.Run(1, bitCount == 8 ? index : static_cast<uint8_t>(index << 4));
        }
      }
      x = end;
    }
    // No end-of-line after the last row; the end-of-bitmap code closes the data instead.
    if (row + 1 < picture.height) builder.EndOfLine();
  }
  builder.EndOfBitmap();
  return builder.Bytes();
}

// Takes the RLE codes as given, so a test can pass hand-made ones; the height stays positive
// because RLE data is bottom-up.
BmpFile RleBmp(const IndexedPicture& picture, uint16_t bitCount, std::vector<uint8_t> data) {
  BmpFile file;
  file.width = picture.width;
  file.height = picture.height;
  file.bitCount = bitCount;
  // Compression 1 is 8-bit RLE and 2 is 4-bit RLE.
  file.compression = bitCount == 8 ? 1 : 2;
  file.colorTable = picture.palette;
  file.pixels = std::move(data);
  return file;
}

BmpFile RleBmp(const IndexedPicture& picture, uint16_t bitCount) {
  return RleBmp(picture, bitCount, EncodeRle(picture, bitCount));
}

}  // namespace tessel::test
