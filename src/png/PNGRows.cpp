#include "png/PNGRows.h"

#include <cstdlib>
#include <cstring>
#include <span>

#include "tessel/graphics/PackedPixels.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tessel {

namespace {

// Filters. Bytes left of the row's first pixel count as zero.

void UnfilterNone(uint8_t*, const uint8_t*, size_t) {}

template <size_t Bpp>
void UnfilterSub(uint8_t* row, const uint8_t*, size_t length) {
  for (size_t i = Bpp; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + row[i - Bpp]);
}

// One-byte pixels form a single chain from left to right: the left byte stays in a register
// instead of coming back through the store just made.
template <>
void UnfilterSub<1>(uint8_t* row, const uint8_t*, size_t length) {
  uint8_t a = 0;
  for (size_t i = 0; i < length; ++i) row[i] = a = static_cast<uint8_t>(row[i] + a);
}

void UnfilterUp(uint8_t* row, const uint8_t* prev, size_t length) {
  size_t i = 0;
#if defined(__SSE2__)
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(prev + i));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(row + i), _mm_add_epi8(x, b));
  }
#endif
  for (; i < length; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
}

template <size_t Bpp>
void UnfilterAverage(uint8_t* row, const uint8_t* prev, size_t length) {
  const size_t first = length < Bpp ? length : Bpp;
  for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + (prev[i] >> 1));
  for (size_t i = Bpp; i < length; ++i)
    row[i] = static_cast<uint8_t>(row[i] + ((row[i - Bpp] + prev[i]) >> 1));
}

template <>
void UnfilterAverage<1>(uint8_t* row, const uint8_t* prev, size_t length) {
  unsigned a = 0;
  for (size_t i = 0; i < length; ++i) {
    a = (row[i] + ((a + prev[i]) >> 1)) & 0xFF;
    row[i] = static_cast<uint8_t>(a);
  }
}

// Each Average row of one-byte pixels is one long chain of dependent steps. Two such rows are
// run side by side, the second a byte behind the first (whose result it needs from above), so
// that the processor works on both chains at once.
void UnfilterAveragePair(uint8_t* first, uint8_t* second, const uint8_t* prev, size_t length) {
  if (length == 0) return;
  unsigned a = (first[0] + (prev[0] >> 1)) & 0xFF;
  first[0] = static_cast<uint8_t>(a);
  unsigned b = 0;
  for (size_t i = 1; i < length; ++i) {
    a = (first[i] + ((a + prev[i]) >> 1)) & 0xFF;
    first[i] = static_cast<uint8_t>(a);
    b = (second[i - 1] + ((b + first[i - 1]) >> 1)) & 0xFF;
    second[i - 1] = static_cast<uint8_t>(b);
  }
  b = (second[length - 1] + ((b + first[length - 1]) >> 1)) & 0xFF;
  second[length - 1] = static_cast<uint8_t>(b);
}

// The predictor nearest to left + up - upper left; ties prefer left, then up. Written so that
// the choice compiles to conditional moves: photo data would make branches guess wrong.
inline int Paeth(int a, int b, int c) {
  int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  if (pb < pa) {
    pa = pb;
    a = b;
  }
  return pc < pa ? c : a;
}

template <size_t Bpp>
void UnfilterPaeth(uint8_t* row, const uint8_t* prev, size_t length) {
  // With no left neighbour the predictor is always the byte above.
  const size_t first = length < Bpp ? length : Bpp;
  for (size_t i = 0; i < first; ++i) row[i] = static_cast<uint8_t>(row[i] + prev[i]);
  for (size_t i = Bpp; i < length; ++i)
    row[i] = static_cast<uint8_t>(row[i] + Paeth(row[i - Bpp], prev[i], prev[i - Bpp]));
}

template <>
void UnfilterPaeth<1>(uint8_t* row, const uint8_t* prev, size_t length) {
  int a = 0;
  int c = 0;
  for (size_t i = 0; i < length; ++i) {
    const int b = prev[i];
    a = (row[i] + Paeth(a, b, c)) & 0xFF;
    row[i] = static_cast<uint8_t>(a);
    c = b;
  }
}

#if defined(__SSE2__)
// Three- and four-byte pixels: one pixel a step in a vector register, the whole pixel at once.

// Three-byte pixels are put together in registers: bytes copied through memory into a wider
// load would stall on store forwarding.
template <size_t Bpp>
__m128i LoadPixel(const uint8_t* p) {
  uint32_t v;
  if constexpr (Bpp == 4) {
    std::memcpy(&v, p, 4);
  } else {
    uint16_t low;
    std::memcpy(&low, p, 2);
    v = low | static_cast<uint32_t>(p[2]) << 16;
  }
  return _mm_cvtsi32_si128(static_cast<int>(v));
}

template <size_t Bpp>
void StorePixel(uint8_t* p, __m128i v) {
  const auto x = static_cast<uint32_t>(_mm_cvtsi128_si32(v));
  if constexpr (Bpp == 4) {
    std::memcpy(p, &x, 4);
  } else {
    const auto low = static_cast<uint16_t>(x);
    std::memcpy(p, &low, 2);
    p[2] = static_cast<uint8_t>(x >> 16);
  }
}

template <size_t Bpp>
void UnfilterSubPixels(uint8_t* row, const uint8_t*, size_t length) {
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= length; i += Bpp) {
    a = _mm_add_epi8(LoadPixel<Bpp>(row + i), a);
    StorePixel<Bpp>(row + i, a);
  }
}

template <size_t Bpp>
void UnfilterAveragePixels(uint8_t* row, const uint8_t* prev, size_t length) {
  const __m128i one = _mm_set1_epi8(1);
  __m128i a = _mm_setzero_si128();
  for (size_t i = 0; i + Bpp <= length; i += Bpp) {
    const __m128i b = LoadPixel<Bpp>(prev + i);
    // The rounding-up average less the rounded-up half bit is the truncating one.
    const __m128i average =
        _mm_sub_epi8(_mm_avg_epu8(a, b), _mm_and_si128(_mm_xor_si128(a, b), one));
    a = _mm_add_epi8(LoadPixel<Bpp>(row + i), average);
    StorePixel<Bpp>(row + i, a);
  }
}

inline __m128i Select(__m128i condition, __m128i yes, __m128i no) {
  return _mm_or_si128(_mm_and_si128(condition, yes), _mm_andnot_si128(condition, no));
}

inline __m128i Abs16(__m128i x) {
  return _mm_max_epi16(x, _mm_sub_epi16(_mm_setzero_si128(), x));
}

// Bytes from `at` on that are zero, up to `length`.
inline size_t ZeroRun(const uint8_t* row, size_t at, size_t length) {
  size_t i = at;
  for (; i + 16 <= length; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + i));
    const auto nonzero =
        static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_setzero_si128())) & 0xFFFF);
    if (nonzero) return i + static_cast<size_t>(__builtin_ctz(nonzero)) - at;
  }
  while (i < length && row[i] == 0) ++i;
  return i - at;
}

template <size_t Bpp>
void UnfilterPaethPixels(uint8_t* row, const uint8_t* prev, size_t length) {
  const __m128i zero = _mm_setzero_si128();
  __m128i a = zero;  // left, upper left: 16-bit lanes
  __m128i c = zero;
  for (size_t i = 0; i + Bpp <= length; i += Bpp) {
    // Where the left pixel equals the upper left one the predictor is the pixel above, and a
    // pixel filtered to zero then repeats it, which keeps left and upper left equal: a run of
    // zeros copies the row above. Flat drawings are mostly such runs.
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(a, c)) == 0xFFFF) {
      const size_t run = ZeroRun(row, i, length) / Bpp * Bpp;
      if (run > 0) {
        std::memcpy(row + i, prev + i, run);
        i += run;
        if (i + Bpp > length) break;
        a = c = _mm_unpacklo_epi8(LoadPixel<Bpp>(prev + i - Bpp), zero);
      }
    }
    const __m128i b = _mm_unpacklo_epi8(LoadPixel<Bpp>(prev + i), zero);
    const __m128i towardUp = _mm_sub_epi16(b, c);
    const __m128i towardLeft = _mm_sub_epi16(a, c);
    const __m128i pa = Abs16(towardUp);
    const __m128i pb = Abs16(towardLeft);
    const __m128i pc = Abs16(_mm_add_epi16(towardUp, towardLeft));
    const __m128i smallest = _mm_min_epi16(pc, _mm_min_epi16(pa, pb));
    const __m128i predictor =
        Select(_mm_cmpeq_epi16(smallest, pa), a, Select(_mm_cmpeq_epi16(smallest, pb), b, c));
    const __m128i x = _mm_add_epi8(LoadPixel<Bpp>(row + i), _mm_packus_epi16(predictor, zero));
    StorePixel<Bpp>(row + i, x);
    a = _mm_unpacklo_epi8(x, zero);
    c = b;
  }
}

template <size_t Bpp>
constexpr std::array<UnfilterFunction, kFilterTypes> kUnfilterPixels = {
    &UnfilterNone, &UnfilterSubPixels<Bpp>, &UnfilterUp, &UnfilterAveragePixels<Bpp>,
    &UnfilterPaethPixels<Bpp>};
#endif

template <size_t Bpp>
constexpr std::array<UnfilterFunction, kFilterTypes> kUnfilter = {
    &UnfilterNone, &UnfilterSub<Bpp>, &UnfilterUp, &UnfilterAverage<Bpp>, &UnfilterPaeth<Bpp>};

std::array<UnfilterFunction, kFilterTypes> UnfilterFor(int32_t dataBits) {
  switch ((dataBits + 7) / 8) {
    case 1:
      return kUnfilter<1>;
    case 2:
      return kUnfilter<2>;
#if defined(__SSE2__)
    case 3:
      return kUnfilterPixels<3>;
    case 4:
      return kUnfilterPixels<4>;
#else
    case 3:
      return kUnfilter<3>;
    case 4:
      return kUnfilter<4>;
#endif
    case 6:
      return kUnfilter<6>;
    default:
      return kUnfilter<8>;
  }
}

// Conversions to bitmap rows.

// Two-bit samples become 4-bit pixels, which bitmaps have.
void Expand2To4(const uint8_t* src, uint8_t* out, uint8_t*, int32_t width) {
  const auto count = static_cast<size_t>(width);
  packed::PackRowWith<4>(std::span(out, packed::RowBytes<4>(count)), count,
                         [src](size_t x) { return packed::Get<2>(src, x); });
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

// Sixteen-bit samples: the high byte of each.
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

// Eight-bit samples a word at a time: a byte swap turns R G B (A) into (A) B G R. Each store
// writes a fourth byte that the next pixel's store overwrites, so the last pixel is done apart.
inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}

inline void Store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

template <>
void Rgb<1>(const uint8_t* src, uint8_t* out, uint8_t*, int32_t width) {
  int32_t i = 0;
  for (; i + 1 < width; ++i) Store32(out + 3 * i, __builtin_bswap32(Load32(src + 3 * i)) >> 8);
  out[3 * i] = src[3 * i + 2];
  out[3 * i + 1] = src[3 * i + 1];
  out[3 * i + 2] = src[3 * i];
}

template <>
void Rgba<1>(const uint8_t* src, uint8_t* out, uint8_t* mask, int32_t width) {
  int32_t i = 0;
  for (; i + 1 < width; ++i) {
    const uint32_t rgba = Load32(src + 4 * i);
    Store32(out + 3 * i, __builtin_bswap32(rgba) >> 8);
    mask[i] = static_cast<uint8_t>(~(rgba >> 24));
  }
  out[3 * i] = src[4 * i + 2];
  out[3 * i + 1] = src[4 * i + 1];
  out[3 * i + 2] = src[4 * i];
  mask[i] = static_cast<uint8_t>(255 - src[4 * i + 3]);
}

// Placement of pass rows.

template <int Bits>
void PlacePacked(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  for (int32_t k = 0, x = start; k < count; ++k, x += step)
    packed::Set<Bits>(line, static_cast<size_t>(x), packed::Get<Bits>(src, static_cast<size_t>(k)));
}

// The last pass fills every pixel of its rows: a plain copy.
void Place8(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  if (step == 1) {
    std::memcpy(line + start, src, static_cast<size_t>(count));
    return;
  }
  for (int32_t k = 0, x = start; k < count; ++k, x += step) line[x] = src[k];
}

void Place24(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  // Start and step count bytes: three per pixel.
  if (step == 3) {
    std::memcpy(line + start, src, 3 * static_cast<size_t>(count));
    return;
  }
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
    f.place = f.bitsPerPixel == 1   ? &PlacePacked<1>
              : f.bitsPerPixel == 4 ? &PlacePacked<4>
                                    : &Place8;
  }
  f.unfilter = UnfilterFor(f.dataBits);
  if (f.dataBits <= 8) f.averagePair = &UnfilterAveragePair;
  return f;
}

void PlaceMask(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count) {
  Place8(src, line, start, step, count);
}

}  // namespace tessel
