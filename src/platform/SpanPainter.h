#pragma once
// Writes spans of a brush (or pen colour) into a DC's bitmap, through the DC's clip region and a
// binary raster operation. Works per span: a solid copy is a fill of the row's bytes; anything else
// reads the row's values once, combines them and writes them back.

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "platform/RowFormats.h"
#include "platform/Scan.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// A brush's colours in device pixels, repeated from the brush origin.
struct FillPattern {
  int32_t width = 1;
  int32_t height = 1;
  std::vector<Bgra> colors = {kBlack};  // width * height, row by row
  std::vector<uint8_t> opaque;          // empty: every cell draws; else 0 leaves the destination
  POINT origin{};
  bool none = false;  // a null brush or pen: draws nothing
};

FillPattern SolidFill(Bgra color);
// The brush as the DC draws it: palette indices resolved, hatches over the background colour in
// OPAQUE mode (or leaving it in TRANSPARENT mode), monochrome patterns in text and background
// colours, anchored at the DC's brush origin.
FillPattern BrushFill(const DC& dc, const Brush& brush);

// The DC's clip region cut to the bitmap (the whole bitmap when there is none), in bands.
std::vector<RECT> EffectiveClip(const DC& dc, const Bitmap& target);
// The bounding box of clip rectangles (empty for none).
ScanBox BoundsOf(std::span<const RECT> rects);

// out[i] = rop2(pen[i], dst[i]) restricted to `valueMask`.
void ApplyRop2(int rop2, const uint32_t* pen, const uint32_t* dst, uint32_t* out, int32_t count,
               uint32_t valueMask);

class SpanPainter {
 public:
  SpanPainter(Bitmap& target, const FillPattern& fill, int rop2, std::vector<RECT> clip);

  const ScanBox& Box() const { return box_; }
  void Paint(const SpanList& spans);
  void Paint(int32_t y, int32_t x0, int32_t x1);

 private:
  void PaintInside(int32_t y, int32_t x0, int32_t x1);

  Bitmap& target_;
  int rop2_;
  std::vector<RECT> clip_;
  ScanBox box_;
  bool simpleClip_ = false;
  RowWriter writer_;
  RowReader reader_;
  int32_t patternWidth_ = 1;
  int32_t patternHeight_ = 1;
  POINT origin_{};
  std::vector<uint32_t> patternValues_;
  std::vector<uint8_t> opaque_;
  bool none_ = false;
  bool solid_ = false;
  // Solid copies to whole-byte formats write rows from a block of the pixel repeated; 192 bytes
  // hold whole pixels of 1, 2, 3 and 4 bytes.
  static constexpr size_t kBlockBytes = 192;
  bool blockFill_ = false;
  size_t pixelBytes_ = 0;
  std::array<uint8_t, kBlockBytes> block_{};
  uint32_t valueMask_ = kRgbBits;
  std::vector<uint32_t> pen_, dst_, out_;
};

}  // namespace tessel::platform::detail
