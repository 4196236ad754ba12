#pragma once
// Per-format row functions: every pixel format reads a span of a row into 32-bit colours and
// writes such a span back. A reader or writer picks its functions once, from the bitmap's format,
// so the per-pixel work never goes through an indirect call.

#include <array>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/NearestColor.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Types.h"

namespace tessel::platform::detail {

// A colour as 0xAARRGGBB, which is B, G, R, A in memory order.
using Bgra = uint32_t;
constexpr Bgra kRgbBits = 0x00FFFFFF;
constexpr Bgra kBlack = 0x00000000;
constexpr Bgra kWhite = 0x00FFFFFF;

// Widens a five- or six-bit channel of a 16-bit pixel to 8 bits by repeating its top bits below
// it, so that full intensity stays 255.
template <int kBits>
constexpr uint8_t WidenChannel(uint32_t channel) {
  return static_cast<uint8_t>(channel << (8 - kBits) | channel >> (2 * kBits - 8));
}

constexpr Bgra ToBgra(COLORREF c) {
  return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}
constexpr COLORREF ToColorRef(Bgra p) {
  return ((p >> 16) & 0xFF) | (p & 0xFF00) | ((p & 0xFF) << 16);
}
constexpr Bgra ToBgra(RGBQUAD q) {
  return q.rgbBlue | (static_cast<Bgra>(q.rgbGreen) << 8) | (static_cast<Bgra>(q.rgbRed) << 16);
}

enum class RowFormat : uint8_t {
  kIndex1,
  kIndex4,
  kIndex8,
  kRgb555,
  kRgb565,
  kMasks16,
  kBgr24,
  kBgra32,
  kMasks32,
};

RowFormat FormatOf(const Bitmap& bitmap);

// Monochrome device-dependent bitmaps follow their own colour conversion rules in transfers.
inline bool IsMonochromeDdb(const Bitmap& bitmap) {
  return bitmap.bitsPerPixel == 1 && !bitmap.isDIB;
}
inline bool IsIndexed(const Bitmap& bitmap) {
  return bitmap.bitsPerPixel <= 8;
}

// Pixel values of two bitmaps mean the same colours: same layout, masks and colour table.
bool SameFormat(const Bitmap& a, const Bitmap& b);

// The colour table of an indexed bitmap padded to 256 entries with black, so that any index an
// untrusted file holds is safe to look up.
std::array<Bgra, 256> PaddedTable(const Bitmap& bitmap);

// A channel of a masked format and its expansion to 8 bits.
struct Channel {
  uint32_t mask = 0;
  uint8_t shift = 0;
  uint8_t bits = 0;
  std::array<uint8_t, 256> expand{};  // used when bits <= 8
};

struct FormatTables {
  std::array<Bgra, 256> palette{};
  std::array<Channel, 3> channels{};  // red, green, blue
};

using RowFunction = void (*)(const FormatTables& tables, const uint8_t* row, int32_t x,
                             int32_t count, uint32_t* out);
using WriteFunction = void (*)(const FormatTables& tables, uint8_t* row, int32_t x, int32_t count,
                               const uint32_t* in);

class RowReader {
 public:
  explicit RowReader(const Bitmap& bitmap);
  // Reads an indexed bitmap through `table` (at most 256 colours) instead of its own.
  RowReader(const Bitmap& bitmap, std::span<const Bgra> table);

  // Colours of pixels [x, x + count) of a row.
  void Colors(const uint8_t* row, int32_t x, int32_t count, Bgra* out) const {
    colors_(tables_, row, x, count, out);
  }
  // Pixel values: table indices for indexed formats, colours otherwise.
  void Values(const uint8_t* row, int32_t x, int32_t count, uint32_t* out) const {
    values_(tables_, row, x, count, out);
  }

 private:
  FormatTables tables_;
  RowFunction colors_;
  RowFunction values_;
};

class RowWriter {
 public:
  explicit RowWriter(const Bitmap& bitmap);

  // Stores pixel values (indices for indexed formats, colours otherwise) at [x, x + count).
  void Values(uint8_t* row, int32_t x, int32_t count, const uint32_t* in) const {
    write_(tables_, row, x, count, in);
  }
  // Colours to pixel values: the nearest table entry for indexed formats, unchanged otherwise.
  void ToValues(const Bgra* in, int32_t count, uint32_t* out);
  uint32_t ToValue(Bgra color);
  // Colours straight into a row.
  void Colors(uint8_t* row, int32_t x, int32_t count, const Bgra* in, uint32_t* scratch) {
    ToValues(in, count, scratch);
    Values(row, x, count, scratch);
  }
  bool indexed() const { return nearest_.has_value(); }

 private:
  FormatTables tables_;
  WriteFunction write_;
  std::optional<NearestColorCache> nearest_;
};

}  // namespace tessel::platform::detail
