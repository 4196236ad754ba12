#include "tessel/platform/Raster.h"

#include <cstring>
#include <optional>
#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/Rop.h"
#include "platform/RowFormats.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

using detail::AxisMap;
using detail::Bgra;

struct Transfer {
  HDC dst = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  HDC src = nullptr;
  int32_t sx = 0, sy = 0, sourceWidth = 0, sourceHeight = 0;
  detail::Sampling sampling = detail::Sampling::kNearest;
  const Bitmap* mask = nullptr;
  int32_t mx = 0, my = 0;
  uint8_t fore = 0;
  uint8_t back = 0;                             // used where the mask bit is 0
  std::optional<COLORREF> fill = std::nullopt;  // replaces the brush colour as the pattern
};

// Same-format copies without scaling move whole bytes; indexed formats below 8 bits qualify when
// every edge of the span falls on a byte boundary.
bool CopyRowsVerbatim(Bitmap& target, const Bitmap& source, const AxisMap& xs, const AxisMap& ys) {
  const size_t bpp = target.bitsPerPixel;
  const size_t dstBit = static_cast<size_t>(xs.dst) * bpp;
  const size_t srcBit = static_cast<size_t>(xs.first[0]) * bpp;
  const size_t bits = static_cast<size_t>(xs.count) * bpp;
  if (dstBit % 8 != 0 || srcBit % 8 != 0 || bits % 8 != 0) return false;
  for (int32_t i = 0; i < ys.count; ++i) {
    std::memcpy(target.Row(ys.dst + i) + dstBit / 8,
                source.Row(ys.first[static_cast<size_t>(i)]) + srcBit / 8, bits / 8);
  }
  return true;
}

template <size_t kBytes>
void GatherRow(uint8_t* dst, const uint8_t* src, const std::vector<int32_t>& columns) {
  for (size_t j = 0; j < columns.size(); ++j) {
    std::memcpy(dst + j * kBytes, src + static_cast<size_t>(columns[j]) * kBytes, kBytes);
  }
}

// Same-format nearest-pixel stretch of whole-byte pixels: gathers bytes through the column table
// and repeats finished rows for repeated source rows.
bool StretchRowsVerbatim(Bitmap& target, const Bitmap& source, const AxisMap& xs,
                         const AxisMap& ys) {
  const size_t bytes = target.bitsPerPixel / 8u;
  if (target.bitsPerPixel % 8 != 0) return false;
  const size_t rowBytes = static_cast<size_t>(xs.count) * bytes;
  for (int32_t i = 0; i < ys.count; ++i) {
    uint8_t* out = target.Row(ys.dst + i) + static_cast<size_t>(xs.dst) * bytes;
    const int32_t sy = ys.first[static_cast<size_t>(i)];
    if (i > 0 && sy == ys.first[static_cast<size_t>(i - 1)]) {
      std::memcpy(out, target.Row(ys.dst + i - 1) + static_cast<size_t>(xs.dst) * bytes, rowBytes);
      continue;
    }
    const uint8_t* in = source.Row(sy);
    switch (bytes) {
      case 1:
        GatherRow<1>(out, in, xs.first);
        break;
      case 2:
        GatherRow<2>(out, in, xs.first);
        break;
      case 3:
        GatherRow<3>(out, in, xs.first);
        break;
      default:
        GatherRow<4>(out, in, xs.first);
        break;
    }
  }
  return true;
}

bool Run(const Transfer& t) {
  if (t.dst == nullptr) return false;
  const bool usesSource =
      detail::RopUsesSource(t.fore) || (t.mask && detail::RopUsesSource(t.back));
  if (usesSource && t.src == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (t.mask != nullptr && t.mask->bitsPerPixel != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Bitmap* target = detail::DrawableBitmap(t.dst);
  const Bitmap* source = usesSource ? detail::DrawableBitmap(t.src) : nullptr;
  if (target == nullptr || (usesSource && source == nullptr)) return true;

  // A transfer within one bitmap reads from a snapshot so that overlapping rows stay intact.
  std::unique_ptr<Bitmap> snapshot;
  if (source == target) {
    snapshot = CopyBitmap(*source);
    if (!snapshot) return false;
    source = snapshot.get();
  }

  AxisMap xs, ys;
  if (usesSource) {
    const bool boxes = t.sampling != detail::Sampling::kNearest;
    xs = detail::MapAxis(t.x, t.width, target->width, t.sx, t.sourceWidth, source->width, boxes);
    ys =
        detail::MapAxis(t.y, t.height, target->height, t.sy, t.sourceHeight, source->height, boxes);
  } else {
    xs = detail::ClipAxis(t.x, t.width, target->width);
    ys = detail::ClipAxis(t.y, t.height, target->height);
  }
  if (t.mask != nullptr) {
    detail::TrimToWindow(xs, t.mx, t.mask->width);
    detail::TrimToWindow(ys, t.my, t.mask->height);
  }
  if (xs.empty() || ys.empty()) return true;

  const bool plainCopy = t.mask == nullptr && t.fore == detail::RopCode(SRCCOPY);
  if (plainCopy && detail::SameFormat(*source, *target)) {
    if (xs.identity && CopyRowsVerbatim(*target, *source, xs, ys)) return true;
    if (!xs.combines && !ys.combines && StretchRowsVerbatim(*target, *source, xs, ys)) return true;
  }

  detail::RowWriter writer(*target);
  const detail::RowReader targetReader(*target);
  std::optional<detail::RowReader> sourceReader;
  std::optional<detail::SourceSampler> sampler;
  std::optional<detail::SourceConverter> converter;
  if (usesSource) {
    const bool raw = !xs.combines && !ys.combines && detail::IsIndexed(*source) &&
                     detail::SameFormat(*source, *target);
    sourceReader.emplace(detail::SourceReader(*source, *target, t.dst));
    sampler.emplace(*source, *sourceReader, xs, ys, t.sampling, raw);
    converter.emplace(*source, t.src, *target, writer, raw);
  }
  const COLORREF patternColor = ResolveColor(t.dst, t.fill.value_or(t.dst->brush.color));
  const uint32_t pattern = writer.ToValue(detail::ToBgra(patternColor));
  const bool usesDestination = detail::RopUsesDestination(t.fore) ||
                               (t.mask != nullptr && detail::RopUsesDestination(t.back));

  const auto n = static_cast<size_t>(xs.count);
  std::vector<uint32_t> sourceValues(usesSource ? n : 0);
  std::vector<uint32_t> targetValues(usesDestination ? n : 0);
  std::vector<uint32_t> result(n);
  std::vector<uint32_t> backResult(t.mask != nullptr ? n : 0);
  std::vector<uint32_t> maskBits(t.mask != nullptr ? n : 0);
  std::optional<detail::RowReader> maskReader;
  if (t.mask != nullptr) maskReader.emplace(*t.mask);

  const uint32_t* s = usesSource ? sourceValues.data() : nullptr;
  const uint32_t* d = usesDestination ? targetValues.data() : nullptr;
  for (int32_t i = 0; i < ys.count; ++i) {
    uint8_t* row = target->Row(ys.dst + i);
    if (usesSource) {
      const uint32_t* sampled = sampler->Row(i);
      if (sampler->fresh()) converter->Convert(sampled, xs.count, sourceValues.data());
    }
    if (usesDestination) targetReader.Values(row, xs.dst, xs.count, targetValues.data());
    detail::ApplyRop3(t.fore, s, pattern, d, result.data(), xs.count);
    if (t.mask != nullptr) {
      detail::ApplyRop3(t.back, s, pattern, d, backResult.data(), xs.count);
      maskReader->Values(t.mask->Row(t.my + ys.offset + i), t.mx + xs.offset, xs.count,
                         maskBits.data());
      for (size_t j = 0; j < n; ++j) {
        if (maskBits[j] == 0) result[j] = backResult[j];
      }
    }
    writer.Values(row, xs.dst, xs.count, result.data());
  }
  return true;
}

}  // namespace

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
            int32_t sy, uint32_t rop) {
  return Run({.dst = dst,
              .x = x,
              .y = y,
              .width = width,
              .height = height,
              .src = src,
              .sx = sx,
              .sy = sy,
              .sourceWidth = width,
              .sourceHeight = height,
              .fore = detail::RopCode(rop)});
}

bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
                int32_t sy, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop) {
  return Run({.dst = dst,
              .x = x,
              .y = y,
              .width = width,
              .height = height,
              .src = src,
              .sx = sx,
              .sy = sy,
              .sourceWidth = sourceWidth,
              .sourceHeight = sourceHeight,
              .sampling = detail::SamplingForMode(dst != nullptr ? dst->stretchMode : 0),
              .fore = detail::RopCode(rop)});
}

bool MaskBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
             int32_t sy, HBITMAP mask, int32_t mx, int32_t my, uint32_t rop4) {
  return Run({.dst = dst,
              .x = x,
              .y = y,
              .width = width,
              .height = height,
              .src = src,
              .sx = sx,
              .sy = sy,
              .sourceWidth = width,
              .sourceHeight = height,
              .mask = mask,
              .mx = mx,
              .my = my,
              .fore = detail::RopCode(rop4),
              .back = static_cast<uint8_t>(rop4 >> 24)});
}

bool PatBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  const uint8_t code = detail::RopCode(rop);
  if (detail::RopUsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  return Run({.dst = dst, .x = x, .y = y, .width = width, .height = height, .fore = code});
}

void FillRect(HDC dst, const RECT& rect, COLORREF color) {
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  if (width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) return;
  Run({.dst = dst,
       .x = rect.left,
       .y = rect.top,
       .width = static_cast<int32_t>(width),
       .height = static_cast<int32_t>(height),
       .fore = detail::RopCode(PATCOPY),
       .fill = color});
}

COLORREF GetPixel(HDC dc, int32_t x, int32_t y) {
  const Bitmap* bitmap = detail::DrawableBitmap(dc);
  return bitmap != nullptr ? PixelColor(*bitmap, x, y) : CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
  Bitmap* bitmap = detail::DrawableBitmap(dc);
  if (bitmap == nullptr || x < 0 || y < 0 || x >= bitmap->width || y >= bitmap->height) {
    return CLR_INVALID;
  }
  detail::RowWriter writer(*bitmap);
  const uint32_t value = writer.ToValue(detail::ToBgra(ResolveColor(dc, color)));
  writer.Values(bitmap->Row(y), x, 1, &value);
  return PixelColor(*bitmap, x, y);
}

}  // namespace tessel::platform
