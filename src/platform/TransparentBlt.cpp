// TransparentBlt: a stretched copy that skips source pixels of one colour.

#include <cstring>
#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/RowFormats.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

namespace {

using detail::AxisMap;
using detail::Bgra;

// Copies the runs of pixels that differ from the key; `kBytes` is 3 or 4, and only the colour
// bytes take part in the comparison.
template <size_t kBytes>
void CopyUnlessKey(uint8_t* dst, const uint8_t* src, size_t count, uint32_t key) {
  auto pixel = [src](size_t i) -> uint32_t {
    const uint8_t* p = src + i * kBytes;
    return p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  };
  size_t i = 0;
  while (i < count) {
    while (i < count && pixel(i) == key) ++i;
    const size_t start = i;
    while (i < count && pixel(i) != key) ++i;
    std::memcpy(dst + start * kBytes, src + start * kBytes, (i - start) * kBytes);
  }
}

template <size_t kBytes>
void TransparentRows(Bitmap& target, const Bitmap& source, const AxisMap& xs, const AxisMap& ys,
                     uint32_t key) {
  const size_t count = static_cast<size_t>(xs.count);
  const size_t dstOffset = static_cast<size_t>(xs.dst) * kBytes;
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
  std::vector<uint8_t> stretched(count * kBytes);
  int32_t stretchedRow = -1;
  for (int32_t i = 0; i < ys.count; ++i) {
    const int32_t sy = ys.first[static_cast<size_t>(i)];
    if (sy != stretchedRow) {
      const uint8_t* in = source.Row(sy);
      for (size_t j = 0; j < count; ++j) {
        std::memcpy(&stretched[j * kBytes], in + static_cast<size_t>(xs.first[j]) * kBytes, kBytes);
      }
      stretchedRow = sy;
    }
    CopyUnlessKey<kBytes>(target.Row(ys.dst + i) + dstOffset, stretched.data(), count, key);
  }
}

void TransparentAnyFormat(HDC dst, Bitmap& target, HDC src, const Bitmap& source, const AxisMap& xs,
                          const AxisMap& ys, uint32_t key) {
  detail::RowWriter writer(target);
  const detail::RowReader targetReader(target);
  const detail::RowReader sourceReader = detail::SourceReader(source, target, dst);
  detail::SourceSampler sampler(source, sourceReader, xs, ys, detail::Sampling::kNearest, false);
  detail::SourceConverter converter(source, src, target, writer, false);
  const auto n = static_cast<size_t>(xs.count);
  std::vector<uint32_t> values(n), targetValues(n);
  std::vector<uint8_t> opaque(n);
  for (int32_t i = 0; i < ys.count; ++i) {
    const uint32_t* sampled = sampler.Row(i);
    if (sampler.fresh()) {
      for (size_t j = 0; j < n; ++j) opaque[j] = (sampled[j] & detail::kRgbBits) != key;
      converter.Convert(sampled, xs.count, values.data());
    }
    uint8_t* row = target.Row(ys.dst + i);
    targetReader.Values(row, xs.dst, xs.count, targetValues.data());
    for (size_t j = 0; j < n; ++j) {
      if (opaque[j]) targetValues[j] = values[j];
    }
    writer.Values(row, xs.dst, xs.count, targetValues.data());
  }
}

}  // namespace

bool TransparentBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                    int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                    COLORREF transparent) {
  if (dst == nullptr || src == nullptr) return false;
  Bitmap* target = detail::DrawableBitmap(dst);
  const Bitmap* source = detail::DrawableBitmap(src);
  if (target == nullptr || source == nullptr) return true;
  std::unique_ptr<Bitmap> snapshot;
  if (source == target) {
    snapshot = CopyBitmap(*source);
    if (!snapshot) return false;
    source = snapshot.get();
  }
  const AxisMap xs =
      detail::MapAxis(x, width, target->width, sx, sourceWidth, source->width, false);
  const AxisMap ys =
      detail::MapAxis(y, height, target->height, sy, sourceHeight, source->height, false);
  if (xs.empty() || ys.empty()) return true;

  const uint32_t key = detail::ToBgra(ResolveColor(src, transparent)) & detail::kRgbBits;
  const detail::RowFormat format = detail::FormatOf(*target);
  if (format == detail::FormatOf(*source) && format == detail::RowFormat::kBgr24) {
    TransparentRows<3>(*target, *source, xs, ys, key);
  } else if (format == detail::FormatOf(*source) && format == detail::RowFormat::kBgra32) {
    TransparentRows<4>(*target, *source, xs, ys, key);
  } else {
    TransparentAnyFormat(dst, *target, src, *source, xs, ys, key);
  }
  return true;
}

}  // namespace tessel::platform
