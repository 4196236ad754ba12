// TransparentBlt: a stretched copy that skips source pixels of one colour.

#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "platform/BlitGeometry.h"
#include "platform/CoveredStretch.h"
#include "platform/RowFormats.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "platform/Unaligned.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

namespace {

using detail::AxisMap;
using detail::Bgra;
using detail::LoadUnaligned;
using detail::StoreUnaligned;

constexpr uint64_t kLowBytes = 0x0101010101010101ull;
constexpr uint64_t kHighBits = 0x8080808080808080ull;
// The usual word-wide zero-byte test: the result is non-zero exactly when some byte of v is 0. A
// byte above a real zero may also be flagged through the borrow, so callers use it only as a
// yes-or-no test.
constexpr uint64_t HasZeroByte(uint64_t v) {
  return (v - kLowBytes) & ~v & kHighBits;
}
// Takes one pixel already XORed with the key and masked to 24 bits. That is 0 only when the pixel
// equals the key, and the returned 3-byte mask then marks the bytes to keep from the destination.
constexpr uint64_t KeyFlag(uint64_t pixel) {
  return pixel == 0 ? 0xFFFFFFull : 0;
}

// Copies the pixels of a 24-bit row that differ from the key. Sixteen pixels travel as three
// 16-byte vectors compared with the key repeated; a pixel is the key when its three byte
// comparisons all hold, and a group without any such pixel is stored whole.
void CopyUnlessKey24(uint8_t* dst, const uint8_t* src, size_t count, uint32_t key) {
  // i is shared by all three loops: the vector loop stops at a multiple of 16, the word loop at a
  // multiple of 8, and the byte loop finishes the rest, so a count of 21 runs as 16 + 0 + 5
  // pixels.
  size_t i = 0;
#if defined(__SSE2__)
  alignas(16) uint8_t pattern[48];
  // Byte b of the 48 gets key byte b % 3, the byte a pixel holds at that position, because 48
  // bytes are exactly 16 whole pixels. The key's low byte is a pixel's first byte, as the tail
  // loop's comparison shows.
  for (size_t b = 0; b < 48; ++b) pattern[b] = static_cast<uint8_t>(key >> (8 * (b % 3)));
  const __m128i p0 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern));
  const __m128i p1 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 16));
  const __m128i p2 = _mm_load_si128(reinterpret_cast<const __m128i*>(pattern + 32));
  constexpr uint64_t kPixelStarts = 0x249249249249ull;  // bits 0, 3, ..., 45
  for (; i + 16 <= count; i += 16) {
    const uint8_t* s = src + 3 * i;
    uint8_t* d = dst + 3 * i;
    // 768 bytes is sixteen 48-byte groups ahead of the current one.
    __builtin_prefetch(s + 768);
    __builtin_prefetch(d + 768, 1);
    const __m128i v0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s));
    const __m128i v1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 16));
    const __m128i v2 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + 32));
    // Bit n of equal is set when byte n of the 48 matches the pattern; the three 16-bit masks land
    // at bits 0, 16 and 32.
    const uint64_t equal = static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v0, p0))) |
                           static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v1, p1))) << 16 |
                           static_cast<uint64_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(v2, p2))) << 32;
    // Bit 3j survives only when bits 3j, 3j+1 and 3j+2 are all set, that is when all three bytes
    // of pixel j match; pixel 2 matching sets bits 6 to 8 and leaves bit 6. Bits that join bytes
    // of neighbouring pixels land off the pixel starts and are cleared.
    const uint64_t keyed = equal & (equal >> 1) & (equal >> 2) & kPixelStarts;
    if (keyed == 0) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d), v0);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 16), v1);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 32), v2);
      continue;
    }
    // A mixed group copies each non-key pixel on its own, and key pixels leave the destination
    // bytes as they were.
    for (size_t j = 0; j < 16; ++j)
      if (((keyed >> (3 * j)) & 1) == 0) std::memcpy(d + 3 * j, s + 3 * j, 3);
  }
#endif
  const uint64_t k = key;
  // Eight pixels are 24 bytes read as three words, so the repeated key is split the same way. k0
  // holds pixels 0 and 1 and two bytes of pixel 2; k1 holds that pixel's third byte, pixels 3 and
  // 4 and the first byte of pixel 5; k2 holds the rest. Bits shifted past 64 are dropped.
  const uint64_t k0 = k | k << 24 | k << 48;
  const uint64_t k1 = k >> 16 | k << 8 | k << 32 | k << 56;
  const uint64_t k2 = k >> 8 | k << 16 | k << 40;
  for (; i + 8 <= count; i += 8) {
    const uint8_t* s = src + 3 * i;
    uint8_t* d = dst + 3 * i;
    const uint64_t w0 = LoadUnaligned<uint64_t>(s), w1 = LoadUnaligned<uint64_t>(s + 8),
                   w2 = LoadUnaligned<uint64_t>(s + 16);
    // After the XOR a byte is 0 exactly where it equals the key byte at that position.
    const uint64_t x0 = w0 ^ k0, x1 = w1 ^ k1, x2 = w2 ^ k2;
    // With no zero byte at all no pixel can match, so the 24 bytes are stored unchanged. A zero
    // byte alone does not prove that a whole pixel matches; the per-pixel flags below settle that.
    if ((HasZeroByte(x0) | HasZeroByte(x1) | HasZeroByte(x2)) == 0) {
      StoreUnaligned<uint64_t>(d, w0);
      StoreUnaligned<uint64_t>(d + 8, w1);
      StoreUnaligned<uint64_t>(d + 16, w2);
      continue;
    }
    constexpr uint64_t p = 0xFFFFFF;
    // Pixels 2 and 5 straddle two words and are joined from both; for example, pixel 2 takes bits
    // 48 to 63 of x0 and bits 0 to 7 of x1.
    const uint64_t f0 = KeyFlag(x0 & p), f1 = KeyFlag((x0 >> 24) & p),
                   f2 = KeyFlag(((x0 >> 48) | (x1 << 16)) & p), f3 = KeyFlag((x1 >> 8) & p),
                   f4 = KeyFlag((x1 >> 32) & p), f5 = KeyFlag(((x1 >> 56) | (x2 << 8)) & p),
                   f6 = KeyFlag((x2 >> 16) & p), f7 = KeyFlag((x2 >> 40) & p);
    // The flags go back to the byte positions their pixels hold in w0, w1 and w2, and pixels 2 and
    // 5 are split as the key words were.
    const uint64_t m0 = f0 | f1 << 24 | f2 << 48;
    const uint64_t m1 = f2 >> 16 | f3 << 8 | f4 << 32 | f5 << 56;
    const uint64_t m2 = f5 >> 8 | f6 << 16 | f7 << 40;
    // Where the mask is set the destination's own bytes are written back, so key pixels keep what
    // the target held.
    StoreUnaligned<uint64_t>(d, (w0 & ~m0) | (LoadUnaligned<uint64_t>(d) & m0));
    StoreUnaligned<uint64_t>(d + 8, (w1 & ~m1) | (LoadUnaligned<uint64_t>(d + 8) & m1));
    StoreUnaligned<uint64_t>(d + 16, (w2 & ~m2) | (LoadUnaligned<uint64_t>(d + 16) & m2));
  }
  for (; i < count; ++i) {
    const uint8_t* s = src + 3 * i;
    // The tail pixels are compared as 24-bit values with the first byte lowest and copied only
    // when they differ.
    if ((s[0] | (uint32_t{s[1]} << 8) | (uint32_t{s[2]} << 16)) != key) {
      std::memcpy(dst + 3 * i, s, 3);
    }
  }
}

// The 32-bit form: groups of four pixels without the key are stored whole, others blend with
// per-pixel masks; only the colour bytes take part in the comparison.
void CopyUnlessKey32(uint8_t* dst, const uint8_t* src, size_t count, uint32_t key) {
  size_t i = 0;
  for (; i + 4 <= count; i += 4) {
    const uint8_t* s = src + 4 * i;
    uint8_t* d = dst + 4 * i;
    __builtin_prefetch(s + 1024);
    __builtin_prefetch(d + 1024, 1);
    uint32_t v[4], keep[4];
    std::memcpy(v, s, 16);
    uint32_t keyed = 0;
    for (int j = 0; j < 4; ++j) {
      // Only the low 24 bits are compared, so the fourth byte neither helps nor prevents a match;
      // the caller masks the key to match. keep[j] is all ones for a key pixel, meaning its
      // destination word stays.
      keep[j] = (v[j] & 0xFFFFFF) == key ? ~0u : 0u;
      keyed |= keep[j];
    }
    // The destination is read only for groups that hold a key pixel.
    if (keyed != 0) {
      uint32_t old[4];
      std::memcpy(old, d, 16);
      for (int j = 0; j < 4; ++j) v[j] = (v[j] & ~keep[j]) | (old[j] & keep[j]);
    }
    // Each group writes all 16 bytes, and key pixels carry back the destination words read above.
    std::memcpy(d, v, 16);
  }
  for (; i < count; ++i) {
    uint32_t v;
    std::memcpy(&v, src + 4 * i, 4);
    if ((v & 0xFFFFFF) != key) std::memcpy(dst + 4 * i, &v, 4);
  }
}

// Picks the row copier at compile time; any size other than 3 takes the 32-bit path.
template <size_t kBytes>
void CopyUnlessKey(uint8_t* dst, const uint8_t* src, size_t count, uint32_t key) {
  if constexpr (kBytes == 3) {
    CopyUnlessKey24(dst, src, count, key);
  } else {
    CopyUnlessKey32(dst, src, count, key);
  }
}

// Copies the mapped rectangle row by row. For each destination column and row, xs and ys give the
// source column and row, starting at xs.dst and ys.dst.
template <size_t kBytes>
void TransparentRows(Bitmap& target, const Bitmap& source, const AxisMap& xs, const AxisMap& ys,
                     uint32_t key) {
  const size_t count = static_cast<size_t>(xs.count);
  const size_t dstOffset = static_cast<size_t>(xs.dst) * kBytes;
  // With an identity column map, count pixels are read contiguously from column xs.first[0] of
  // each mapped source row, with no staging buffer.
  if (xs.identity) {
    const size_t srcOffset = static_cast<size_t>(xs.first[0]) * kBytes;
    for (int32_t i = 0; i < ys.count; ++i) {
      CopyUnlessKey<kBytes>(target.Row(ys.dst + i) + dstOffset,
                            source.Row(ys.first[static_cast<size_t>(i)]) + srcOffset, count, key);
    }
    return;
  }
  // Stretch each source row once into a destination-wide row and reuse it for every destination
  // row it covers.
  // Pixels are moved as 4-byte words: one spare byte at the end of the row takes the overhang,
  // and only a row's last source pixel, which has no byte after it, moves as 3 bytes.
  std::vector<uint8_t> stretched(count * kBytes + 1);
  const int32_t lastPixel = source.width - 1;
  // -1 matches no source row, so the first destination row always fills the buffer. Later rows
  // rebuild it only when their source row differs from the previous one's, so only consecutive
  // repeats reuse it.
  int32_t stretchedRow = -1;
  for (int32_t i = 0; i < ys.count; ++i) {
    const int32_t sy = ys.first[static_cast<size_t>(i)];
    if (sy != stretchedRow) {
      const uint8_t* in = source.Row(sy);
      uint8_t* out = stretched.data();
      for (size_t j = 0; j < count; ++j, out += kBytes) {
        const int32_t x = xs.first[j];
        const uint8_t* pixel = in + static_cast<size_t>(x) * kBytes;
        // For 3-byte pixels the 4-byte read takes the next pixel's first byte, which exists only
        // before the last column. The write spills one byte into the next slot, which the next
        // pixel overwrites, or into the spare byte. A count of 2 gives a 7-byte buffer, and the
        // second pixel writes bytes 3 to 6.
        if (kBytes == 4 || x < lastPixel) {
          uint32_t word;
          std::memcpy(&word, pixel, 4);
          std::memcpy(out, &word, 4);
        } else {
          std::memcpy(out, pixel, kBytes);
        }
      }
      stretchedRow = sy;
    }
    // Repeated rows still go through the key test, so key pixels leave the target untouched.
    CopyUnlessKey<kBytes>(target.Row(ys.dst + i) + dstOffset, stretched.data(), count, key);
  }
}

}  // namespace

bool TransparentBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                    int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                    COLORREF transparent) {
  if (dst == nullptr || src == nullptr) return false;
  detail::StretchPlan plan;
  if (!detail::PlanStretch(dst, x, y, width, height, src, sx, sy, sourceWidth, sourceHeight, plan))
    return false;
  // An empty plan is success with nothing drawn; only a null context or a failed plan reports
  // false.
  if (plan.Empty()) return true;
  Bitmap& target = *plan.target;
  const Bitmap& source = *plan.source;
  const AxisMap& xs = plan.xs;
  const AxisMap& ys = plan.ys;

  // The colour is resolved against the source context, converted by ToBgra and masked with
  // kRgbBits, giving the value that both copiers compare with a pixel's low three bytes.
  const uint32_t key = detail::ToBgra(ResolveColor(src, transparent)) & detail::kRgbBits;
  const detail::RowFormat format = detail::FormatOf(target);
  // Each destination pixel takes exactly one source pixel when sampling is not averaging, or when
  // neither axis combines several source pixels. Only then can the row copiers test source pixels
  // against the key directly.
  const bool nearest =
      plan.sampling != detail::Sampling::kAverage || (!xs.combines && !ys.combines);
  // The row copiers need both bitmaps in the same 24-bit or 32-bit format. Any other pairing, and
  // any averaged stretch, goes to StretchCovered with the key passed as an option.
  if (nearest && format == detail::FormatOf(source) && format == detail::RowFormat::kBgr24) {
    TransparentRows<3>(target, source, xs, ys, key);
  } else if (nearest && format == detail::FormatOf(source) &&
             format == detail::RowFormat::kBgra32) {
    TransparentRows<4>(target, source, xs, ys, key);
  } else {
    detail::StretchCovered(dst, target, src, source, xs, ys, plan.sampling,
                           {.keyed = true, .key = key});
  }
  return true;
}

}  // namespace tessel::platform
