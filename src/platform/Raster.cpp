/*
 * Bit-block transfers, pattern fills and single-pixel access on the bitmap behind a DC. Each
 * public call builds a Transfer. MappedRun passes it straight to Run when neither DC maps or
 * clips. Otherwise it maps both rectangles to device pixels and attaches the clip rectangles, or
 * sends turning and shearing mappings to AffineTransfer. Run checks its inputs, snapshots a bitmap
 * that is both source and target, clips the axes, and calls RunRows once per clip rectangle.
 * RunRows copies bytes directly where it can, and otherwise combines source, pattern and
 * destination row by row through the raster operation.
 */
#include "tessel/platform/Raster.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/Draw.h"
#include "platform/Mapping.h"
#include "platform/RegionOps.h"
#include "platform/Rop.h"
#include "platform/RowFormats.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

using detail::AxisMap;
using detail::Bgra;

// One transfer: a destination rectangle, a source rectangle, an optional 1-bit mask with its
// origin, and the operation codes for set and clear mask bits.
struct Transfer {
  HDC dst = nullptr;
  int32_t x = 0, y = 0, width = 0, height = 0;
  HDC src = nullptr;
  int32_t sx = 0, sy = 0, sourceWidth = 0, sourceHeight = 0;
  detail::Sampling sampling = detail::Sampling::kNearest;
  const Bitmap* mask = nullptr;
  int32_t mx = 0, my = 0;
  // Operation code used everywhere when there is no mask, and where the mask bit is 1.
  uint8_t fore = 0;
  uint8_t back = 0;                             // used where the mask bit is 0
  std::optional<COLORREF> fill = std::nullopt;  // replaces the brush colour as the pattern
  std::span<const RECT> clip = {};  // device rectangles to stay inside (empty: the whole bitmap)
};

// Same-format copies without scaling move whole bytes; indexed formats below 8 bits qualify when
// every edge of the span falls on a byte boundary.
bool CopyRowsVerbatim(Bitmap& target, const Bitmap& source, const AxisMap& xs, const AxisMap& ys) {
  const size_t bpp = target.bitsPerPixel;
  const size_t dstBit = static_cast<size_t>(xs.dst) * bpp;
  const size_t srcBit = static_cast<size_t>(xs.first[0]) * bpp;
  const size_t bits = static_cast<size_t>(xs.count) * bpp;
  // For example, at 4 bits per pixel a span starting at x = 3 begins at bit 12, in the middle of a
  // byte, so this returns false and the general path runs.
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
    // A source row repeated by a vertical stretch copies the target row just written instead of
    // gathering it again.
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
      // Any other byte width is gathered as 4-byte pixels.
      default:
        GatherRow<4>(out, in, xs.first);
        break;
    }
  }
  return true;
}

// The rows of a transfer whose axes are already clipped.
bool RunRows(const Transfer& t, Bitmap* target, const Bitmap* source, const AxisMap& xs,
             const AxisMap& ys) {
  // The back operation counts too, since it may read the source where the mask bit is 0.
  const bool usesSource =
      detail::RopUsesSource(t.fore) || (t.mask && detail::RopUsesSource(t.back));
  const bool plainCopy = t.mask == nullptr && t.fore == detail::RopCode(SRCCOPY);
  // The shortcuts apply only to SRCCOPY without a mask between bitmaps of one format. They move
  // raw bytes with no colour conversion.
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
    // Indexed pixels pass through as indices when no averaging mixes them and both bitmaps share
    // the format.
    const bool raw = !xs.combines && !ys.combines && detail::IsIndexed(*source) &&
                     detail::SameFormat(*source, *target);
    sourceReader.emplace(detail::SourceReader(*source, *target, t.dst));
    sampler.emplace(*source, *sourceReader, xs, ys, t.sampling, raw);
    converter.emplace(*source, t.src, *target, writer, raw);
  }
  // `fill` overrides the brush colour. One pattern value serves every pixel of the row.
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

  // These are null when the operation does not read that operand, in which case its buffer was
  // never sized.
  const uint32_t* s = usesSource ? sourceValues.data() : nullptr;
  const uint32_t* d = usesDestination ? targetValues.data() : nullptr;
  for (int32_t i = 0; i < ys.count; ++i) {
    uint8_t* row = target->Row(ys.dst + i);
    if (usesSource) {
      const uint32_t* sampled = sampler->Row(i);
      // Conversion runs only when the sampler produced a new row. Otherwise sourceValues still
      // holds the previous row's converted values.
      if (sampler->fresh()) converter->Convert(sampled, xs.count, sourceValues.data());
    }
    if (usesDestination) targetReader.Values(row, xs.dst, xs.count, targetValues.data());
    detail::ApplyRop3(t.fore, s, pattern, d, result.data(), xs.count);
    if (t.mask != nullptr) {
      detail::ApplyRop3(t.back, s, pattern, d, backResult.data(), xs.count);
      // Mask coordinates follow the source: the mask origin plus the span's clipped offset.
      maskReader->Values(t.mask->Row(t.my + ys.offset + i), t.mx + xs.offset, xs.count,
                         maskBits.data());
      for (size_t j = 0; j < n; ++j) {
        // Where the mask bit is 0, the back operation's result replaces the fore result.
        if (maskBits[j] == 0) result[j] = backResult[j];
      }
    }
    writer.Values(row, xs.dst, xs.count, result.data());
  }
  return true;
}

bool Run(const Transfer& t) {
  if (t.dst == nullptr) return false;
  const bool usesSource =
      detail::RopUsesSource(t.fore) || (t.mask && detail::RopUsesSource(t.back));
  // A source-using operation without a source DC fails with ERROR_INVALID_PARAMETER, as does a
  // mask that is not 1 bit deep.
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
  // A DC without a drawable bitmap, on either side that is needed, counts as success with nothing
  // drawn.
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
    // The span is also trimmed to where the mask has pixels.
    detail::TrimToWindow(xs, t.mx, t.mask->width);
    detail::TrimToWindow(ys, t.my, t.mask->height);
  }
  if (xs.empty() || ys.empty()) return true;
  if (t.clip.empty()) return RunRows(t, target, source, xs, ys);
  for (const RECT& r : t.clip) {
    AxisMap cx = xs, cy = ys;
    // The clip rectangle is treated like a mask window. Span position i lands on device x = xs.dst
    // - xs.offset + i, so the window origin is that start minus r.left. For example, xs.dst 10,
    // offset 0 and r.left 15 give origin -5, which drops the first five pixels.
    detail::TrimToWindow(cx, int64_t{xs.dst} - xs.offset - r.left, r.right - r.left);
    detail::TrimToWindow(cy, int64_t{ys.dst} - ys.offset - r.top, r.bottom - r.top);
    // Each clip rectangle trims its own copy of the axes and runs its own rows.
    if (!cx.empty() && !cy.empty()) RunRows(t, target, source, cx, cy);
  }
  return true;
}

// A transfer whose destination is turned or sheared by the mapping: each destination pixel inside
// the mapped rectangle takes the nearest source pixel (no mask, no averaging).
bool AffineTransfer(const Transfer& t, const detail::Affine& dstMap, const detail::Affine& srcMap,
                    const std::vector<RECT>& clip) {
  Bitmap* target = detail::DrawableBitmap(t.dst);
  const bool usesSource = detail::RopUsesSource(t.fore);
  if (usesSource && t.src == nullptr) return false;
  const Bitmap* source = usesSource ? detail::DrawableBitmap(t.src) : nullptr;
  if (target == nullptr || (usesSource && source == nullptr)) return true;
  // A singular mapping has no inverse to sample through, and an empty rectangle covers nothing.
  // Both return success.
  if (!dstMap.Invertible() || t.width == 0 || t.height == 0) return true;
  const double x = t.x, y = t.y, w = t.width, h = t.height;
  // Bitmap pixels are areas: destination pixel (i, j) stands for the point (i + 0.5, j + 0.5),
  // so the scanned outline moves by half a pixel.
  auto corner = [&dstMap](double cx, double cy) {
    const detail::PointD p = dstMap.Apply(cx, cy);
    return detail::PointD{p.x - 0.5, p.y - 0.5};
  };
  const detail::Ring corners[] = {
      {corner(x, y), corner(x + w, y), corner(x + w, y + h), corner(x, y + h)}};
  // The mapped outline is scanned into device rectangles, then intersected with the clip.
  const std::vector<RECT> rects = detail::CombineRects(
      detail::RectsFromSpans(detail::ScanPolygons(corners, ALTERNATE, detail::BoundsOf(clip))),
      clip, RGN_AND);
  if (rects.empty()) return true;

  // The source's colours, read once (the bitmap itself may be the target).
  std::vector<detail::Bgra> colors;
  // Reading the whole source first also means a same-bitmap transfer reads every pixel before any
  // is overwritten.
  if (usesSource) {
    colors.resize(static_cast<size_t>(source->width) * static_cast<size_t>(source->height));
    const detail::RowReader reader = detail::SourceReader(*source, *target, t.dst);
    for (int32_t row = 0; row < source->height; ++row) {
      reader.Colors(source->Row(row), 0, source->width,
                    colors.data() + static_cast<size_t>(row) * static_cast<size_t>(source->width));
    }
  }
  const detail::Affine back = dstMap.Inverse();
  detail::RowWriter writer(*target);
  const detail::RowReader targetReader(*target);
  const uint32_t pattern =
      writer.ToValue(detail::ToBgra(ResolveColor(t.dst, t.fill.value_or(t.dst->brush.color))));
  std::vector<uint32_t> sourceColors, sourceValues, targetValues, result;
  std::vector<uint8_t> sampled;
  for (const RECT& r : rects) {
    const auto n = static_cast<size_t>(r.right - r.left);
    sourceColors.assign(n, 0);
    sourceValues.assign(n, 0);
    targetValues.resize(n);
    result.resize(n);
    // Without a source, every pixel counts as sampled.
    sampled.assign(n, usesSource ? 0 : 1);
    for (int32_t row = r.top; row < r.bottom; ++row) {
      if (usesSource) {
        for (size_t i = 0; i < n; ++i) {
          const detail::PointD logical =
              back.Apply(r.left + static_cast<double>(i) + 0.5, row + 0.5);
          // Each device pixel centre maps back to a logical point, and then to its fraction u, v
          // across the destination rectangle. The same fraction of the source rectangle gives the
          // sampled point. For example, u = 0.5 over a 100-wide source at sx 0 samples x = 50.
          const double u = (logical.x - x) / w, v = (logical.y - y) / h;
          const detail::PointD at =
              srcMap.Apply(t.sx + u * t.sourceWidth, t.sy + v * t.sourceHeight);
          const double px = std::floor(at.x), py = std::floor(at.y);
          // Pixels that map outside the source keep their destination value below.
          sampled[i] = px >= 0 && py >= 0 && px < source->width && py < source->height;
          if (sampled[i]) {
            sourceColors[i] = colors[static_cast<size_t>(py) * static_cast<size_t>(source->width) +
                                     static_cast<size_t>(px)];
          }
        }
        writer.ToValues(sourceColors.data(), static_cast<int32_t>(n), sourceValues.data());
      }
      uint8_t* line = target->Row(row);
      targetReader.Values(line, r.left, static_cast<int32_t>(n), targetValues.data());
      detail::ApplyRop3(t.fore, sourceValues.data(), pattern, targetValues.data(), result.data(),
                        static_cast<int32_t>(n));
      for (size_t i = 0; i < n; ++i) {
        if (!sampled[i]) result[i] = targetValues[i];
      }
      writer.Values(line, r.left, static_cast<int32_t>(n), result.data());
    }
  }
  return true;
}

bool IsIdentity(const detail::Affine& m) {
  return m.m11 == 1 && m.m22 == 1 && m.m12 == 0 && m.m21 == 0 && m.dx == 0 && m.dy == 0;
}

// Fills the logical rectangle (right and bottom edges left out) through mapping and clip.
bool FillMapped(HDC dc, int64_t left, int64_t top, int64_t right, int64_t bottom,
                const detail::FillPattern& fill, int rop2) {
  detail::Drawing d(dc);
  if (!d.Visible()) return true;
  const double l = static_cast<double>(left), t = static_cast<double>(top);
  const double r = static_cast<double>(right), b = static_cast<double>(bottom);
  // Axis-aligned mappings fill one device rectangle from the rounded corners, ordered so a flipped
  // axis still gives left below right. Other mappings scan the four mapped corners as a polygon.
  if (d.Map().AxisAligned()) {
    const detail::PointD p = d.ToDevice(detail::PointD{l, t});
    const detail::PointD q = d.ToDevice(detail::PointD{r, b});
    const int64_t x0 = detail::RoundToCoordinate(p.x), x1 = detail::RoundToCoordinate(q.x);
    const int64_t y0 = detail::RoundToCoordinate(p.y), y1 = detail::RoundToCoordinate(q.y);
    d.Fill(detail::ScanRect(std::min(x0, x1), std::min(y0, y1), std::max(x0, x1), std::max(y0, y1),
                            d.Box()),
           fill, rop2);
    return true;
  }
  const detail::Ring corners[] = {
      {d.ToDevice(detail::PointD{l, t}), d.ToDevice(detail::PointD{r, t}),
       d.ToDevice(detail::PointD{r, b}), d.ToDevice(detail::PointD{l, b})}};
  d.Fill(detail::ScanPolygons(corners, ALTERNATE, d.Box()), fill, rop2);
  return true;
}

// A logical extent on one axis as device pixels: the rounded ends, keeping the direction.
void MapExtent(double a, double b, int32_t& origin, int32_t& extent) {
  const int64_t p = detail::RoundToCoordinate(a);
  const int64_t q = detail::RoundToCoordinate(b);
  origin = static_cast<int32_t>(p);
  // The extent keeps its sign. For example, ends mapped to 7.6 and 2.4 give origin 8 and extent
  // -6.
  extent = static_cast<int32_t>(q - p);
}

// Runs a transfer given in logical coordinates of both DCs. The device-unit path is taken as it
// is when neither DC maps or clips; otherwise the rectangles are mapped and the transfer is kept
// inside the destination's clip region.
bool MappedRun(Transfer t) {
  if (t.dst == nullptr) return false;
  const detail::Affine dstMap = detail::LogicalToDevice(*t.dst);
  const bool usesSource =
      detail::RopUsesSource(t.fore) || (t.mask && detail::RopUsesSource(t.back));
  const detail::Affine srcMap =
      usesSource && t.src != nullptr ? detail::LogicalToDevice(*t.src) : detail::Affine{};
  // A DC with `meta` set also takes the clipped path.
  const bool clipped = t.dst->clip || t.dst->meta;
  // With no mapping and no clip, the coordinates are already device pixels.
  if (IsIdentity(dstMap) && IsIdentity(srcMap) && !clipped) return Run(t);
  Bitmap* target = detail::DrawableBitmap(t.dst);
  if (target == nullptr) return true;
  const std::vector<RECT> clip = detail::EffectiveClip(*t.dst, *target);
  if (clip.empty()) return true;
  // A turn or shear on either side cannot be expressed as two rectangles.
  if (!dstMap.AxisAligned() || !srcMap.AxisAligned())
    return AffineTransfer(t, dstMap, srcMap, clip);
  Transfer mapped = t;
  const detail::PointD d0 = dstMap.Apply(t.x, t.y);
  const detail::PointD d1 =
      dstMap.Apply(static_cast<double>(t.x) + t.width, static_cast<double>(t.y) + t.height);
  MapExtent(d0.x, d1.x, mapped.x, mapped.width);
  MapExtent(d0.y, d1.y, mapped.y, mapped.height);
  if (usesSource) {
    const detail::PointD s0 = srcMap.Apply(t.sx, t.sy);
    const detail::PointD s1 = srcMap.Apply(static_cast<double>(t.sx) + t.sourceWidth,
                                           static_cast<double>(t.sy) + t.sourceHeight);
    MapExtent(s0.x, s1.x, mapped.sx, mapped.sourceWidth);
    MapExtent(s0.y, s1.y, mapped.sy, mapped.sourceHeight);
    // Mapping alone can make a BitBlt scale. In that case the DC's stretch mode picks the
    // sampling, except with a mask, which keeps the caller's sampling.
    if ((mapped.width != mapped.sourceWidth || mapped.height != mapped.sourceHeight) &&
        mapped.mask == nullptr) {
      mapped.sampling = detail::SamplingForMode(t.dst->stretchMode);
    }
  }
  // Mask pixels follow the source pixels.
  if (mapped.mask != nullptr) {
    // The mask keeps its offset from the source origin, clamped to int32_t. For example, a source
    // moved from sx 10 to device x 25 moves mx by 15 as well.
    mapped.mx = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{t.mx} + mapped.sx - t.sx, INT32_MIN, INT32_MAX));
    mapped.my = static_cast<int32_t>(
        std::clamp<int64_t>(int64_t{t.my} + mapped.sy - t.sy, INT32_MIN, INT32_MAX));
  }
  // The span refers to `clip`, which lives until Run returns.
  mapped.clip = clip;
  return Run(mapped);
}

// A copy from `src`: the rectangles and raster operation every blit call passes alike.
Transfer FromSource(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                    int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                    uint8_t fore) {
  return {.dst = dst,
          .x = x,
          .y = y,
          .width = width,
          .height = height,
          .src = src,
          .sx = sx,
          .sy = sy,
          .sourceWidth = sourceWidth,
          .sourceHeight = sourceHeight,
          .fore = fore};
}

}  // namespace

bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
            int32_t sy, uint32_t rop) {
  // Equal source and destination sizes mean no scaling, unless a mapping introduces it.
  return MappedRun(
      FromSource(dst, x, y, width, height, src, sx, sy, width, height, detail::RopCode(rop)));
}

bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
                int32_t sy, int32_t sourceWidth, int32_t sourceHeight, uint32_t rop) {
  Transfer t = FromSource(dst, x, y, width, height, src, sx, sy, sourceWidth, sourceHeight,
                          detail::RopCode(rop));
  // A null destination takes mode 0, and MappedRun then returns false.
  t.sampling = detail::SamplingForMode(dst != nullptr ? dst->stretchMode : 0);
  return MappedRun(t);
}

bool MaskBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
             int32_t sy, HBITMAP mask, int32_t mx, int32_t my, uint32_t rop4) {
  Transfer t =
      FromSource(dst, x, y, width, height, src, sx, sy, width, height, detail::RopCode(rop4));
  t.mask = mask;
  t.mx = mx;
  t.my = my;
  // The high byte of rop4 is the back operation, used where the mask bit is 0.
  t.back = static_cast<uint8_t>(rop4 >> 24);
  return MappedRun(t);
}

bool PatBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop) {
  const uint8_t code = detail::RopCode(rop);
  // There is no source, so an operation that reads one fails with ERROR_INVALID_PARAMETER.
  if (detail::RopUsesSource(code)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  if (dst == nullptr) return false;
  // A solid brush with no clip, no `meta` and an identity mapping goes through Run with the brush
  // colour. Every other case goes through FillMapped with the brush's own fill.
  const bool plain = dst->brush.style == BS_SOLID && !dst->clip && !dst->meta &&
                     IsIdentity(detail::LogicalToDevice(*dst));
  if (plain)
    return Run({.dst = dst, .x = x, .y = y, .width = width, .height = height, .fore = code});
  // Without the source, the operation is one of the sixteen of pattern and destination: a ROP2.
  const int rop2 = 1 + ((code & 1) | (code & 2) | ((code >> 2) & 4) | ((code >> 2) & 8));
  return FillMapped(dst, x, y, static_cast<int64_t>(x) + width, static_cast<int64_t>(y) + height,
                    detail::BrushFill(*dst, dst->brush), rop2);
}

void FillRect(HDC dst, const RECT& rect, COLORREF color) {
  const int64_t width = int64_t{rect.right} - rect.left;
  const int64_t height = int64_t{rect.bottom} - rect.top;
  // Empty or inverted rectangles, and sizes beyond int32_t, draw nothing.
  if (dst == nullptr || width <= 0 || height <= 0 || width > INT32_MAX || height > INT32_MAX) {
    return;
  }
  // Clipped or mapped DCs fill through FillMapped with the resolved solid colour. Otherwise Run
  // paints PATCOPY, with `fill` standing in for the brush colour.
  if (dst->clip || dst->meta || !IsIdentity(detail::LogicalToDevice(*dst))) {
    FillMapped(dst, rect.left, rect.top, rect.right, rect.bottom,
               detail::SolidFill(detail::ToBgra(ResolveColor(dst, color))), R2_COPYPEN);
    return;
  }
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
  if (bitmap == nullptr) return CLR_INVALID;
  const detail::PointD p = detail::LogicalToDevice(*dc).Apply(x, y);
  // The logical point is mapped, then rounded to a device pixel, before reading.
  return PixelColor(*bitmap, detail::RoundToInt32(p.x), detail::RoundToInt32(p.y));
}

COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color) {
  Bitmap* bitmap = detail::DrawableBitmap(dc);
  if (bitmap == nullptr) return CLR_INVALID;
  const detail::PointD p = detail::LogicalToDevice(*dc).Apply(x, y);
  const int32_t px = detail::RoundToInt32(p.x), py = detail::RoundToInt32(p.y);
  // Pixels outside the bitmap or outside the clip return CLR_INVALID and nothing is written.
  if (px < 0 || py < 0 || px >= bitmap->width || py >= bitmap->height) return CLR_INVALID;
  if (dc->clip || dc->meta) {
    const std::vector<RECT> clip = detail::EffectiveClip(*dc, *bitmap);
    const bool inside = std::any_of(clip.begin(), clip.end(), [px, py](const RECT& r) {
      return px >= r.left && px < r.right && py >= r.top && py < r.bottom;
    });
    if (!inside) return CLR_INVALID;
  }
  detail::RowWriter writer(*bitmap);
  const uint32_t value = writer.ToValue(detail::ToBgra(ResolveColor(dc, color)));
  writer.Values(bitmap->Row(py), px, 1, &value);
  // Returns the colour actually stored, which in a reduced-colour format can differ from the one
  // asked for.
  return PixelColor(*bitmap, px, py);
}

}  // namespace tessel::platform
