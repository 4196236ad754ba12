#include "png/PNGRows.h"

#include <cstdlib>
#include <cstring>

namespace tessel {

namespace {

// Filters. Bytes left of the row's first pixel count as zero.

void UnfilterNone(uint8_t*, const uint8_t*, size_t) {}

template <size_t Bpp>
void UnfilterSub(uint8_t* row, const uint8_t*, size_t length) {
  for (size_t i = Bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - Bpp]);
}

void UnfilterUp(uint8_t* row, const uint8_t* prev, size_t length) {
  for (size_t i = 0; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
}

template <size_t Bpp>
void UnfilterAverage(uint8_t* row, const uint8_t* prev, size_t length) {
  const size_t first = length < Bpp ? length : Bpp;
  for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
  for (size_t i = Bpp; i < length; ++i)
    row[i] = static_cast<uint8_t>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
}

inline uint8_t Paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pa <= pb && pa <= pc) return static_cast<uint8_t>(a);
  return static_cast<uint8_t>(pb <= pc ? b : c);
}

template <size_t Bpp>
void UnfilterPaeth(uint8_t* row, const uint8_t* prev, size_t length) {
  // With no left neighbour the predictor is always the byte above.
  const size_t first = length < Bpp ? length : Bpp;
  for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  for (size_t i = Bpp; i < length; ++i)
    row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - Bpp], prev[i], prev[i - Bpp]));
}

template <size_t Bpp>
constexpr std::array<UnfilterFunction, kFilterTypes> kUnfilter = {
    &UnfilterNone, &UnfilterSub<Bpp>, &UnfilterUp, &UnfilterAverage<Bpp>, &UnfilterPaeth<Bpp>};

std::array<UnfilterFunction, kFilterTypes> UnfilterFor(int32_t dataBits) {
  switch ((dataBits + 7) / 8) {
    case 1:
      return kUnfilter<1>;
    case 2:
      return kUnfilter<2>;
    case 3:
      return kUnfilter<3>;
    case 4:
      return kUnfilter<4>;
    case 6:
      return kUnfilter<6>;
    default:
      return kUnfilter<8>;
  }
}

// Conversions to bitmap rows.

// Four 2-bit samples a byte become two bytes of two 4-bit pixels, first sample high.
void Expand2To4(const uint8_t* src, uint8_t* out, uint8_t*, int32_t width) {
  const int32_t bytes = (width + 3) / 4;
  for (int32_t i = 0; i < bytes; ++i) {
    const uint8_t b = src[i];
    out[2 * i] = static_cast<uint8_t>((b >> 6 & 3) << 4 | (b >> 4 & 3));
    out[2 * i + 1] = static_cast<uint8_t>((b >> 2 & 3) << 4 | (b & 3));
  }
}

void Grey16(const uint8_t* src, uint8_t* out, uint8_t*, int32_t width) {
  for (int32_t i = 0; i < width; ++i) out[i] = src[2 * i];
}

template <int SampleBytes>
void GreyAlpha(const uint8_t* src, uint8_t* out, uint8_t* mask, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    out[i] = src[2 * SampleBytes * i];
    mask[i] = static_cast<uint8_t>(255 - src[2 * SampleBytes * i + SampleBytes]);
  }
}

template <int SampleBytes>
void Rgb(const uint8_t* src, uint8_t* out, uint8_t*, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    const uint8_t* p = src + 3 * SampleBytes * i;
    out[3 * i] = p[2 * SampleBytes];
    out[3 * i + 1] = p[SampleBytes];
    out[3 * i + 2] = p[0];
  }
}

template <int SampleBytes>
void Rgba(const uint8_t* src, uint8_t* out, uint8_t* mask, int32_t width) {
  for (int32_t i = 0; i < width; ++i) {
    const uint8_t* p = src + 4 * SampleBytes * i;
    out[3 * i] = p[2 * SampleBytes];
    out[3 * i + 1] = p[SampleBytes];
    out[3 * i + 2] = p[0];
    mask[i] = static_cast<uint8_t>(255 - p[3 * SampleBytes]);
  }
}

// Placement of pass rows.

void Place1(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  for (int32_t k = 0, x = start; k < count; ++k, x += step) {
    const int bit = src[k >> 3] >> (7 - (k & 7)) & 1;
    const auto m = static_cast<uint8_t>(0x80 >> (x & 7));
    line[x >> 3] = static_cast<uint8_t>(bit ? line[x >> 3] | m : line[x >> 3] & ~m);
  }
}

void Place4(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  for (int32_t k = 0, x = start; k < count; ++k, x += step) {
    const int nibble = src[k >> 1] >> ((k & 1) ? 0 : 4) & 0xF;
    uint8_t& b = line[x >> 1];
    b = static_cast<uint8_t>((x & 1) ? (b & 0xF0) | nibble : (b & 0x0F) | nibble << 4);
  }
}

void Place8(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  for (int32_t k = 0, x = start; k < count; ++k, x += step) line[x] = src[k];
}

void Place24(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  // Start and step count bytes: three per pixel.
  for (int32_t k = 0, x = start; k < count; ++k, x += step) std::memcpy(line + x, src + 3 * k, 3);
}

}  // namespace

RowFormat SelectRowFormat(int32_t colorType, bool hasAlpha, int32_t depth) {
  RowFormat f;
  if (colorType == 2) {
    const int32_t channels = hasAlpha ? 4 : 3;
    f.bitsPerPixel = 24;
    f.dataBits = channels * depth;
    f.place = &Place24;
    f.alpha = hasAlpha;
    if (depth == 16) {
      f.convert = hasAlpha ? &Rgba<2> : &Rgb<2>;
    } else {
      f.convert = hasAlpha ? &Rgba<1> : &Rgb<1>;
    }
  } else if (hasAlpha) {  // grey with alpha
    f.bitsPerPixel = 8;
    f.dataBits = 2 * depth;
    f.place = &Place8;
    f.alpha = true;
    f.convert = depth == 16 ? &GreyAlpha<2> : &GreyAlpha<1>;
  } else if (depth == 16) {  // grey only
    f.bitsPerPixel = 8;
    f.dataBits = 16;
    f.place = &Place8;
    f.convert = &Grey16;
  } else {  // grey or palette of 1, 2, 4 or 8 bits
    f.dataBits = depth;
    f.bitsPerPixel = depth == 2 ? 4 : depth;
    if (depth == 2) f.convert = &Expand2To4;
    f.place = f.bitsPerPixel == 1 ? &Place1 : f.bitsPerPixel == 4 ? &Place4 : &Place8;
  }
  f.unfilter = UnfilterFor(f.dataBits);
  return f;
}

void PlaceMask(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  Place8(src, line, start, step, count);
}

}  // namespace tessel
