/*
 * Turns bitmap rows into PNG rows. SelectWriteConvert picks a converter once per picture, by
 * source depth and requested output, and the caller then runs it per row, or per Adam7 pass row
 * with a start and step, passing the row's mask bytes and the WriteRowTables grey tables. Colour
 * sources go through a Source reader that yields red, green and blue per pixel, while 1-, 4- and
 * 8-bit sources are copied or mapped through the grey tables. Packed outputs get their padding
 * bits cleared.
 */
#include "png/PNGWriteRows.h"

#include <cstring>

#include "platform/RowFormats.h"

namespace tessel {

namespace {

struct Rgb {
  uint8_t r;
  uint8_t g;
  uint8_t b;
};

using platform::detail::WidenChannel;

// 16-bit pixels: five bits of blue at the bottom, then green of kGreenBits, then five of red.
template <int kGreenBits>
struct Source16 {
  static Rgb At(const uint8_t* row, int32_t x) {
    // Little-endian word, low byte first. For 5-6-5, v = 0xF800 gives red 31, green 0 and blue 0
    // before widening.
    const unsigned v = row[2 * x] | row[2 * x + 1] << 8;
    return {WidenChannel<5>(v >> (5 + kGreenBits) & 31),
            WidenChannel<kGreenBits>(v >> 5 & ((1u << kGreenBits) - 1)), WidenChannel<5>(v & 31)};
  }
};
using Source555 = Source16<5>;
using Source565 = Source16<6>;

template <int kBytes>
struct SourceBgr {
  static Rgb At(const uint8_t* row, int32_t x) {
    const uint8_t* p = row + static_cast<size_t>(x) * kBytes;
    // Stored as blue, green, red; the stride skips the fourth byte of a 32-bit pixel.
    return {p[2], p[1], p[0]};
  }
};

template <class Source, WriteOutput kOutput>
void ConvertColor(const WriteRowTables&, const uint8_t* src, const uint8_t* mask, uint8_t* out,
                  int32_t start, int32_t step, int32_t count) {
  // x walks the source and mask columns while out is written densely, so the pixels of a pass land
  // packed side by side.
  for (int32_t k = 0, x = start; k < count; ++k, x += step) {
    const Rgb c = Source::At(src, x);
    if constexpr (kOutput == WriteOutput::kRgb || kOutput == WriteOutput::kRgba) {
      out[0] = c.r;
      out[1] = c.g;
      out[2] = c.b;
      out += 3;
    } else {
      *out++ = Luminance(c.r, c.g, c.b);
    }
    // A mask byte of 0 becomes alpha 255, and a mask byte of 255 becomes alpha 0.
    if constexpr (kOutput == WriteOutput::kRgba || kOutput == WriteOutput::kGreyAlpha)
      *out++ = static_cast<uint8_t>(255 - mask[x]);
  }
}

template <class Source>
WriteConvertFunction ColorConvert(WriteOutput output) {
  switch (output) {
    case WriteOutput::kGrey:
      return ConvertColor<Source, WriteOutput::kGrey>;
    case WriteOutput::kGreyAlpha:
      return ConvertColor<Source, WriteOutput::kGreyAlpha>;
    case WriteOutput::kRgba:
      return ConvertColor<Source, WriteOutput::kRgba>;
    // kRgb, and any output that is neither grey nor RGBA, falls to plain RGB.
    default:
      return ConvertColor<Source, WriteOutput::kRgb>;
  }
}

// Clears the bits of the last byte that lie past the row's pixels.
void ClearTail(uint8_t* out, int32_t bits) {
  // For 10 bits, 10 % 8 = 2 and 0xFF00 >> 2 = 0x3FC0, whose low byte 0xC0 keeps the two used high
  // bits of byte 1.
  if (bits % 8 != 0) out[bits / 8] &= static_cast<uint8_t>(0xFF00 >> (bits % 8));
}

template <bool kInvert>
void Convert1(const WriteRowTables&, const uint8_t* src, const uint8_t*, uint8_t* out,
              int32_t start, int32_t step, int32_t count) {
  const size_t bytes = (static_cast<size_t>(count) + 7) / 8;
  // A whole row is already MSB-first 1-bit data and is copied as it is; otherwise bits are
  // gathered one by one into a zeroed buffer.
  if (step == 1 && start == 0) {
    std::memcpy(out, src, bytes);
  } else {
    std::memset(out, 0, bytes);
    for (int32_t k = 0, x = start; k < count; ++k, x += step) {
      const int bit = src[x >> 3] >> (7 - (x & 7)) & 1;
      out[k >> 3] |= static_cast<uint8_t>(bit << (7 - (k & 7)));
    }
  }
  // Inverting comes before ClearTail, so the padding bits that ~ sets end up zero.
  if constexpr (kInvert)
    for (size_t i = 0; i < bytes; ++i) out[i] = static_cast<uint8_t>(~out[i]);
  ClearTail(out, count);
}

template <bool kGrey>
void Convert4(const WriteRowTables& tables, const uint8_t* src, const uint8_t*, uint8_t* out,
              int32_t start, int32_t step, int32_t count) {
  const size_t bytes = (static_cast<size_t>(count) + 1) / 2;
  if (step == 1 && start == 0) {
    if constexpr (kGrey) {
      // greyPairs maps both nibbles of a byte in one lookup.
      for (size_t i = 0; i < bytes; ++i) out[i] = tables.greyPairs[src[i]];
    } else {
      std::memcpy(out, src, bytes);
    }
  } else {
    std::memset(out, 0, bytes);
    for (int32_t k = 0, x = start; k < count; ++k, x += step) {
      // The even pixel sits in the high nibble: x = 5 reads the low nibble of byte 2.
      unsigned v = (x & 1) ? src[x >> 1] & 15 : src[x >> 1] >> 4;
      if constexpr (kGrey) v = tables.grey[v];
      out[k >> 1] |= static_cast<uint8_t>((k & 1) ? v : v << 4);
    }
  }
  ClearTail(out, count * 4);
}

template <WriteOutput kOutput>
void Convert8(const WriteRowTables& tables, const uint8_t* src, const uint8_t* mask, uint8_t* out,
              int32_t start, int32_t step, int32_t count) {
  if constexpr (kOutput == WriteOutput::kIndex) {
    // Byte-sized pixels need no alignment, so a dense run is copied from start even when start is
    // not 0.
    if (step == 1) {
      std::memcpy(out, src + start, static_cast<size_t>(count));
      return;
    }
  }
  for (int32_t k = 0, x = start; k < count; ++k, x += step) {
    if constexpr (kOutput == WriteOutput::kIndex) {
      *out++ = src[x];
    } else {
      *out++ = tables.grey[src[x]];
    }
    if constexpr (kOutput == WriteOutput::kGreyAlpha) *out++ = static_cast<uint8_t>(255 - mask[x]);
  }
}

}  // namespace

WriteConvertFunction SelectWriteConvert(int32_t sourceBits, WriteOutput output) {
  switch (sourceBits) {
    case 1:
      // Any 1-bit output other than kInverted, kGrey included, copies the bits unchanged.
      return output == WriteOutput::kInverted ? Convert1<true> : Convert1<false>;
    case 4:
      return output == WriteOutput::kGrey ? Convert4<true> : Convert4<false>;
    case 8:
      if (output == WriteOutput::kGrey) return Convert8<WriteOutput::kGrey>;
      if (output == WriteOutput::kGreyAlpha) return Convert8<WriteOutput::kGreyAlpha>;
      return Convert8<WriteOutput::kIndex>;
    case 15:
      return ColorConvert<Source555>(output);
    case 16:
      return ColorConvert<Source565>(output);
    case 32:
      return ColorConvert<SourceBgr<4>>(output);
    // 24 bits, and any other depth, read three-byte pixels.
    default:
      return ColorConvert<SourceBgr<3>>(output);
  }
}

}  // namespace tessel
