/*
 * Turns a brush or a colour into a FillPattern and paints it onto a bitmap row by row, span by
 * span. BrushFill and SolidFill build the pattern in colours. SpanPainter converts it once to the
 * target's pixel values and settles the raster operation. For each span it then clips against the
 * clip rectangles, tiles the pattern from the brush origin, combines the result with the
 * destination through ApplyRop2, and writes it back. EffectiveClip builds a clip list from the
 * bitmap's bounds intersected with the DC's meta and clip regions.
 */
#include "platform/SpanPainter.h"

#include <algorithm>
#include <cstring>

#include "platform/RegionOps.h"
#include "tessel/platform/GdiObjects.h"

namespace tessel::platform::detail {

namespace {

// 8x8 hatch cells: bit x of row y set where the hatch line runs.
constexpr uint8_t HatchBits(int32_t hatch, int32_t x, int32_t y) {
  switch (hatch) {
    case HS_HORIZONTAL:
      return y == 0;
    case HS_VERTICAL:
      return x == 0;
    case HS_FDIAGONAL:
      // x == y and x + y == 7 are the cell's two diagonals, and each continues into the next 8x8
      // cell when tiled; an unknown style sets no bits, so only the background shows.
      return x == y;
    case HS_BDIAGONAL:
      return x + y == 7;
    case HS_CROSS:
      return x == 0 || y == 0;
    case HS_DIAGCROSS:
      return x == y || x + y == 7;
    default:
      return 0;
  }
}

// The remainder lies in [0, m) for positive m, even when a is negative: Mod(-3, 8) is 5, where %
// gives -3.
int64_t Mod(int64_t a, int64_t m) {
  const int64_t r = a % m;
  return r < 0 ? r + m : r;
}

}  // namespace

// A one-colour pattern with no opacity mask, masked with kRgbBits like every pattern colour here.
FillPattern SolidFill(Bgra color) {
  FillPattern fill;
  fill.colors = {color & kRgbBits};
  return fill;
}

// Patterns are anchored at the DC's brush origin. Unsupported styles, and pattern brushes without
// a usable bitmap, give a pattern marked none, with which SpanPainter paints nothing.
FillPattern BrushFill(const DC& dc, const Brush& brush) {
  FillPattern fill;
  fill.origin = dc.brushOrg;
  switch (brush.style) {
    case BS_SOLID:
      fill.colors = {ToBgra(ResolveColor(const_cast<HDC>(&dc), brush.color)) & kRgbBits};
      return fill;
    case BS_HATCHED: {
      const Bgra fore = ToBgra(ResolveColor(const_cast<HDC>(&dc), brush.color)) & kRgbBits;
      const Bgra back = ToBgra(ResolveColor(const_cast<HDC>(&dc), dc.bkColor)) & kRgbBits;
      fill.width = fill.height = 8;
      fill.colors.assign(64, back);
      // In transparent background mode an opacity mask is kept: gap cells stay 0 and only hatch
      // cells become 1, so the painter leaves the destination under the gaps.
      if (dc.bkMode == TRANSPARENT) fill.opaque.assign(64, 0);
      for (int32_t y = 0; y < 8; ++y) {
        for (int32_t x = 0; x < 8; ++x) {
          if (!HatchBits(brush.hatch, x, y)) continue;
          fill.colors[static_cast<size_t>(y * 8 + x)] = fore;
          if (!fill.opaque.empty()) fill.opaque[static_cast<size_t>(y * 8 + x)] = 1;
        }
      }
      return fill;
    }
    case BS_PATTERN:
    case BS_DIBPATTERN:
    case BS_DIBPATTERNPT: {
      const Bitmap* pattern = brush.pattern.get();
      if (pattern == nullptr || pattern->width <= 0 || pattern->height <= 0) break;
      fill.width = pattern->width;
      fill.height = pattern->height;
      fill.colors.resize(static_cast<size_t>(fill.width) * static_cast<size_t>(fill.height));
      const RowReader reader(*pattern);
      // A monochrome pattern takes its colours from the DC: pixel value 0 becomes the text colour
      // and 1 the background colour.
      const bool mono = IsMonochromeDdb(*pattern);
      const Bgra zero = ToBgra(ResolveColor(const_cast<HDC>(&dc), dc.textColor)) & kRgbBits;
      const Bgra one = ToBgra(ResolveColor(const_cast<HDC>(&dc), dc.bkColor)) & kRgbBits;
      for (int32_t y = 0; y < fill.height; ++y) {
        Bgra* row = fill.colors.data() + static_cast<size_t>(y) * static_cast<size_t>(fill.width);
        if (mono) {
          reader.Values(pattern->Row(y), 0, fill.width, row);
          for (int32_t x = 0; x < fill.width; ++x) row[x] = row[x] ? one : zero;
        } else {
          reader.Colors(pattern->Row(y), 0, fill.width, row);
          for (int32_t x = 0; x < fill.width; ++x) row[x] &= kRgbBits;
        }
      }
      return fill;
    }
    default:
      break;
  }
  fill.none = true;
  return fill;
}

// A bitmap with no width or height gives no rectangles, so nothing is painted.
std::vector<RECT> EffectiveClip(const DC& dc, const Bitmap& target) {
  std::vector<RECT> rects = {RECT{0, 0, target.width, target.height}};
  if (target.width <= 0 || target.height <= 0) return {};
  if (dc.meta) rects = CombineRects(rects, dc.meta->rects, RGN_AND);
  if (dc.clip) rects = CombineRects(rects, dc.clip->rects, RGN_AND);
  return rects;
}

// Top comes from the first rectangle and bottom from the last, so the rectangles must be sorted by
// top with the last reaching lowest; left and right are scanned across all of them. An empty list
// gives a default ScanBox.
ScanBox BoundsOf(std::span<const RECT> rects) {
  if (rects.empty()) return {};
  ScanBox box{INT32_MAX, rects.front().top, INT32_MIN, rects.back().bottom};
  for (const RECT& r : rects) {
    box.left = std::min(box.left, r.left);
    box.right = std::max(box.right, r.right);
  }
  return box;
}

// The table is the ROP2 code minus one, in four bits: R2_COPYPEN (13) gives 12 = 0b1100, set only
// where P = 1, so the result is the pen. Each table bit is widened to a full mask and the four
// minterms are ORed bit by bit; copy, XOR and NOT take direct paths.
void ApplyRop2(int rop2, const uint32_t* pen, const uint32_t* dst, uint32_t* out, int32_t count,
               uint32_t valueMask) {
  // Bit (P << 1 | D) of the table is the result for those inputs.
  const uint32_t table = static_cast<uint32_t>(rop2 - 1) & 0xF;
  switch (rop2) {
    case R2_COPYPEN:
      std::memcpy(out, pen, static_cast<size_t>(count) * sizeof(uint32_t));
      return;
    case R2_XORPEN:
      for (int32_t i = 0; i < count; ++i) out[i] = (pen[i] ^ dst[i]) & valueMask;
      return;
    case R2_NOT:
      for (int32_t i = 0; i < count; ++i) out[i] = ~dst[i] & valueMask;
      return;
    default:
      break;
  }
  const uint32_t b0 = (table & 1) ? ~0u : 0u;  // P=0 D=0
  const uint32_t b1 = (table & 2) ? ~0u : 0u;  // P=0 D=1
  const uint32_t b2 = (table & 4) ? ~0u : 0u;  // P=1 D=0
  const uint32_t b3 = (table & 8) ? ~0u : 0u;  // P=1 D=1
  for (int32_t i = 0; i < count; ++i) {
    const uint32_t p = pen[i];
    const uint32_t d = dst[i];
    out[i] = ((~p & ~d & b0) | (~p & d & b1) | (p & ~d & b2) | (p & d & b3)) & valueMask;
  }
}

SpanPainter::SpanPainter(Bitmap& target, const FillPattern& fill, int rop2, std::vector<RECT> clip)
    : target_(target),
      rop2_(rop2 >= R2_BLACK && rop2 <= R2_WHITE ? rop2 : R2_COPYPEN),
      clip_(std::move(clip)),
      box_(BoundsOf(clip_)),
      writer_(target),
      reader_(target) {
  // With a single clip rectangle, Paint clips against the bounds box alone.
  simpleClip_ = clip_.size() == 1;
  none_ = fill.none || rop2_ == R2_NOP;
  // A solid fill has width and height 0; the max makes it a 1x1 tile, so the modulo in PaintInside
  // always has a positive divisor.
  patternWidth_ = std::max(1, fill.width);
  patternHeight_ = std::max(1, fill.height);
  origin_ = fill.origin;
  patternValues_.resize(fill.colors.size());
  writer_.ToValues(fill.colors.data(), static_cast<int32_t>(fill.colors.size()),
                   patternValues_.data());
  opaque_ = fill.opaque;
  solid_ = fill.colors.size() == 1 && opaque_.empty();
  // Indexed targets keep only the low bitsPerPixel bits of each result: 4 bpp gives the mask 0xF.
  valueMask_ = IsIndexed(target) ? (1u << target.bitsPerPixel) - 1 : kRgbBits;
  // Whole bytes per pixel, which is 0 below 8 bpp; block filling is only used when bitsPerPixel is
  // a multiple of 8.
  pixelBytes_ = target.bitsPerPixel / 8u;
  if (rop2_ == R2_BLACK || rop2_ == R2_WHITE || rop2_ == R2_NOT) {
    // The pen's colour does not count; R2_BLACK and R2_WHITE write true black and white.
    if (rop2_ != R2_NOT) {
      // The tile becomes all black or all white and the mode a plain copy, so these modes take the
      // same path as a solid brush.
      const uint32_t value = writer_.ToValue(rop2_ == R2_BLACK ? kBlack : kWhite);
      patternValues_.assign(patternValues_.size(), value);
      rop2_ = R2_COPYPEN;
    }
  }
  // A tile whose cells all convert to one pixel value also counts as solid, for example a hatch
  // whose fore and back colours are the same.
  solid_ = solid_ || std::all_of(patternValues_.begin(), patternValues_.end(),
                                 [this](uint32_t v) { return v == patternValues_.front(); });
  // Block filling needs one value, no opacity mask, a plain copy and whole-byte pixels.
  blockFill_ = solid_ && opaque_.empty() && rop2_ == R2_COPYPEN && target.bitsPerPixel % 8 == 0;
  if (blockFill_) {
    // block_ holds the pixel repeated; it is written once here and copied into rows by
    // PaintInside.
    const std::vector<uint32_t> values(kBlockBytes / pixelBytes_, patternValues_.front());
    writer_.Values(block_.data(), 0, static_cast<int32_t>(values.size()), values.data());
  }
}

void SpanPainter::Paint(const SpanList& spans) {
  for (const Span& s : spans) Paint(s.y, s.x0, s.x1);
}

// Spans are half-open [x0, x1) on row y; rows outside the clip bounds, and fills that draw
// nothing, return at once.
void SpanPainter::Paint(int32_t y, int32_t x0, int32_t x1) {
  if (none_ || y < box_.top || y >= box_.bottom) return;
  if (simpleClip_) {
    x0 = std::max(x0, box_.left);
    x1 = std::min(x1, box_.right);
    if (x0 < x1) PaintInside(y, x0, x1);
    return;
  }
  // The band holding row y: rectangles are sorted by top, and a band's rectangles share it.
  auto it = std::upper_bound(clip_.begin(), clip_.end(), y,
                             [](int32_t row, const RECT& r) { return row < r.top; });
  // `it` is the first rectangle starting below row y; if there is none before it, y lies above
  // every rectangle.
  if (it == clip_.begin()) return;
  const int32_t bandTop = std::prev(it)->top;
  // Backs up to the first rectangle of the band holding y, then clips the span against each
  // rectangle of that band.
  auto band = std::lower_bound(clip_.begin(), it, bandTop,
                               [](const RECT& r, int32_t top) { return r.top < top; });
  for (; band != it; ++band) {
    // Row y is at or below the band's bottom, so it falls in a gap between bands.
    if (y >= band->bottom) break;
    const int32_t a = std::max(x0, band->left);
    const int32_t b = std::min(x1, band->right);
    if (a < b) PaintInside(y, a, b);
  }
}

// Expects x0 < x1 lying within row y of the target; Paint passes only spans clipped to clip_.
void SpanPainter::PaintInside(int32_t y, int32_t x0, int32_t x1) {
  uint8_t* row = target_.Row(y);
  const int32_t count = x1 - x0;
  if (blockFill_) {
    // A solid copy: the row's bytes from a block of repeated pixels, as memset would.
    uint8_t* p = row + static_cast<size_t>(x0) * pixelBytes_;
    size_t bytes = static_cast<size_t>(count) * pixelBytes_;
    // Whole blocks are copied first, then the remaining bytes from the start of the block.
    for (; bytes >= kBlockBytes; bytes -= kBlockBytes, p += kBlockBytes) {
      std::memcpy(p, block_.data(), kBlockBytes);
    }
    std::memcpy(p, block_.data(), bytes);
    return;
  }
  const auto n = static_cast<size_t>(count);
  // The scratch buffers grow to the longest span seen and are reused, never shrunk.
  if (pen_.size() < n) {
    pen_.resize(n);
    dst_.resize(n);
    out_.resize(n);
  }
  // Tiles are anchored at the brush origin: with origin x = 3 and width 8, pattern column 0 falls
  // at x = 3, 11 and so on, and a span starting at x0 = 1 begins at column Mod(-2, 8) = 6.
  const auto py = static_cast<size_t>(Mod(int64_t{y} - origin_.y, patternHeight_));
  const uint32_t* patternRow = patternValues_.data() + py * static_cast<size_t>(patternWidth_);
  const uint8_t* opaqueRow =
      opaque_.empty() ? nullptr : opaque_.data() + py * static_cast<size_t>(patternWidth_);
  int64_t px = Mod(int64_t{x0} - origin_.x, patternWidth_);
  for (size_t i = 0; i < n; ++i) {
    pen_[i] = patternRow[px];
    if (++px == patternWidth_) px = 0;
  }
  // The destination is read only when the ROP uses it or when transparent cells must keep it.
  const bool needsDestination = rop2_ != R2_COPYPEN || opaqueRow != nullptr;
  if (needsDestination) reader_.Values(row, x0, count, dst_.data());
  ApplyRop2(rop2_, pen_.data(), dst_.data(), out_.data(), count, valueMask_);
  if (opaqueRow != nullptr) {
    px = Mod(int64_t{x0} - origin_.x, patternWidth_);
    for (size_t i = 0; i < n; ++i) {
      // Transparent cells take back the destination value, so the write leaves those pixels
      // unchanged.
      if (!opaqueRow[px]) out_[i] = dst_[i];
      if (++px == patternWidth_) px = 0;
    }
  }
  writer_.Values(row, x0, count, out_.data());
}

}  // namespace tessel::platform::detail
