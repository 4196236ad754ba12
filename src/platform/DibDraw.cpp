// Device-independent bitmaps drawn into DCs, and alpha blending.

#include <algorithm>
#include <cmath>

#include "platform/Draw.h"
#include "platform/PackedDib.h"
#include "platform/RegionOps.h"
#include "platform/RowFormats.h"
#include "platform/TransferColors.h"
#include "platform/Unaligned.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

namespace {

// A DC holding a bitmap for the length of one call.
struct SourceDc {
  // The bitmap is declared before the DC, so the DC is destroyed first while its selected bitmap
  // still exists.
  std::unique_ptr<Bitmap> bitmap;
  std::unique_ptr<DC> dc;
};

// Builds a temporary DC that owns `bitmap` and selects it. When `like` is given, the DC takes on
// like's palette and its text and background colours.
SourceDc Select(std::unique_ptr<Bitmap> bitmap, HDC like) {
  SourceDc s{std::move(bitmap), CreateCompatibleDC(like)};
  SelectObject(s.dc.get(), s.bitmap.get());
  if (like != nullptr) {
    SelectPalette(s.dc.get(), like->palette, false);
    SetTextColor(s.dc.get(), like->textColor);
    SetBkColor(s.dc.get(), like->bkColor);
  }
  return s;
}

}  // namespace

std::unique_ptr<Bitmap> CreateDIBitmap(HDC dc, std::span<const uint8_t> info,
                                       std::span<const uint8_t> bits, uint32_t usage) {
  // Any usage other than DIB_RGB_COLORS or DIB_PAL_COLORS is rejected.
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return nullptr;
  return detail::BitmapFromDib(info, bits, usage, dc);
}

int32_t StretchDIBits(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height, int32_t sx,
                      int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                      std::span<const uint8_t> bits, std::span<const uint8_t> info, uint32_t usage,
                      uint32_t rop) {
  if (dc == nullptr) return 0;
  std::unique_ptr<Bitmap> bitmap = CreateDIBitmap(dc, info, bits, usage);
  if (!bitmap) return 0;
  int32_t rows = 0;
  bool topDown = false;
  if (!detail::DibHeight(info, rows, topDown)) return 0;
  // The source rectangle of a bottom-up DIB is counted from its bottom row.
  const int64_t top = topDown ? int64_t{sy} : int64_t{rows} - sy - sourceHeight;
  // For example, a bottom-up DIB of 100 rows with sy 10 and sourceHeight 20 starts at row 100 - 10
  // - 20 = 70. The clamp keeps extreme values within int32.
  const int32_t sourceTop = static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX));
  SourceDc source = Select(std::move(bitmap), dc);
  if (!StretchBlt(dc, x, y, width, height, source.dc.get(), sx, sourceTop, sourceWidth,
                  sourceHeight, rop)) {
    return 0;
  }
  // On success the call returns the DIB's row count.
  return rows;
}

int32_t SetDIBitsToDevice(HDC dc, int32_t x, int32_t y, uint32_t width, uint32_t height, int32_t sx,
                          int32_t sy, uint32_t startScan, uint32_t lines,
                          std::span<const uint8_t> bits, std::span<const uint8_t> info,
                          uint32_t usage) {
  // Sizes above INT32_MAX are refused because they are passed to BitBlt as int32.
  if (dc == nullptr || lines == 0 || width > INT32_MAX || height > INT32_MAX) return 0;
  int32_t rows = 0;
  bool topDown = false;
  if (!detail::DibHeight(info, rows, topDown)) return 0;
  // `lines` is capped at the DIB's own height.
  lines = std::min<uint32_t>(lines, static_cast<uint32_t>(rows));
  // The bits hold `lines` scan lines from `startScan`: a DIB of that many rows.
  std::vector<uint8_t> header(info.begin(), info.end());
  // The header is patched so the bitmap is built from only `lines` rows. A 12-byte core header
  // keeps a 16-bit height at offset 6. Larger headers keep a signed 32-bit height at offset 8,
  // which is negative for top-down DIBs.
  if (header.size() >= 40 && detail::LoadUnaligned<uint32_t>(info.data()) != 12) {
    const int32_t h = topDown ? -static_cast<int32_t>(lines) : static_cast<int32_t>(lines);
    std::copy_n(reinterpret_cast<const uint8_t*>(&h), 4, header.begin() + 8);
  } else if (header.size() >= 12) {
    const auto h = static_cast<uint16_t>(lines);
    std::copy_n(reinterpret_cast<const uint8_t*>(&h), 2, header.begin() + 6);
  }
  std::unique_ptr<Bitmap> bitmap = CreateDIBitmap(dc, header, bits, usage);
  if (!bitmap) return 0;
  // Source row r (counted from the bottom of a bottom-up DIB) is row r - startScan of the bits.
  const int64_t top = topDown ? int64_t{sy} - startScan
                              : int64_t{lines} - (int64_t{sy} - startScan) - int64_t{height};
  // Only the origin goes through the DC's mapping, and it is mapped before that mapping is reset
  // below.
  const detail::PointD origin = detail::LogicalToDevice(*dc).Apply(x, y);
  // The size is in device pixels: only the origin is mapped.
  DcState saved = *dc;
  // The DC is set to identity MM_TEXT mapping so BitBlt treats the width and height as device
  // pixels. The saved DcState part is restored after the blit, even when it fails.
  static_cast<DcState&>(*dc).mapMode = MM_TEXT;
  dc->windowOrg = {};
  dc->viewportOrg = {};
  dc->windowExt = dc->viewportExt = {1, 1};
  dc->graphicsMode = GM_COMPATIBLE;
  SourceDc source = Select(std::move(bitmap), dc);
  const bool done =
      BitBlt(dc, detail::RoundToInt32(origin.x), detail::RoundToInt32(origin.y),
             static_cast<int32_t>(width), static_cast<int32_t>(height), source.dc.get(), sx,
             static_cast<int32_t>(std::clamp<int64_t>(top, INT32_MIN, INT32_MAX)), SRCCOPY);
  static_cast<DcState&>(*dc) = std::move(saved);
  // On success the call returns the number of scan lines used.
  return done ? static_cast<int32_t>(lines) : 0;
}

bool AlphaBlend(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
                int32_t sy, int32_t sourceWidth, int32_t sourceHeight, BLENDFUNCTION blend) {
  // Only AC_SRC_OVER is supported, and negative sizes (mirroring) are refused.
  if (dst == nullptr || src == nullptr || blend.BlendOp != AC_SRC_OVER || width < 0 || height < 0 ||
      sourceWidth < 0 || sourceHeight < 0) {
    return false;
  }
  Bitmap* target = detail::DrawableBitmap(dst);
  const Bitmap* source = detail::DrawableBitmap(src);
  // A side with no drawable bitmap leaves nothing to draw, and the call reports success.
  if (target == nullptr || source == nullptr) return true;
  // Per-pixel alpha applies only with AC_SRC_ALPHA and a 32-bit source; otherwise the constant
  // alpha alone is used.
  const bool perPixel = (blend.AlphaFormat & AC_SRC_ALPHA) != 0 && source->bitsPerPixel == 32;
  const uint32_t constant = blend.SourceConstantAlpha;
  // A constant alpha of 0 leaves the destination unchanged.
  if (constant == 0) return true;

  // Destination pixels map to source pixels by their centres, as a nearest-pixel stretch.
  detail::Drawing d(dst);
  // An invisible DC returns false. A visible DC whose map rotates or shears draws nothing but
  // returns true.
  if (!d.Visible() || !d.Map().AxisAligned()) return d.Visible();
  const detail::Affine srcMap = detail::LogicalToDevice(*src);
  const detail::PointD d0 = d.ToDevice(POINT{x, y});
  const detail::PointD d1 =
      d.ToDevice(detail::PointD{static_cast<double>(x) + width, static_cast<double>(y) + height});
  const detail::PointD s0 = srcMap.Apply(sx, sy);
  const detail::PointD s1 =
      srcMap.Apply(static_cast<double>(sx) + sourceWidth, static_cast<double>(sy) + sourceHeight);
  // Taking the minimum and maximum keeps the device rectangle ordered even when the map flips an
  // axis.
  const int64_t dx0 = detail::RoundToCoordinate(std::min(d0.x, d1.x));
  const int64_t dx1 = detail::RoundToCoordinate(std::max(d0.x, d1.x));
  const int64_t dy0 = detail::RoundToCoordinate(std::min(d0.y, d1.y));
  const int64_t dy1 = detail::RoundToCoordinate(std::max(d0.y, d1.y));
  if (dx0 >= dx1 || dy0 >= dy1) return true;
  // Each destination pixel samples the source at its centre. For example, 100 destination pixels
  // over 50 source pixels give a scale of 0.5. Pixel 0 then samples 0.25 and pixel 1 samples 0.75,
  // both column 0, and pixel 2 samples 1.25, column 1.
  const double scaleX = (s1.x - s0.x) / static_cast<double>(dx1 - dx0);
  const double scaleY = (s1.y - s0.y) / static_cast<double>(dy1 - dy0);
  const std::vector<RECT> dstRect = {RECT{static_cast<int32_t>(dx0), static_cast<int32_t>(dy0),
                                          static_cast<int32_t>(dx1), static_cast<int32_t>(dy1)}};
  // The destination rectangle is intersected with the clip, and each resulting rectangle is
  // painted on its own.
  const std::vector<RECT> rects =
      detail::CombineRects(dstRect, detail::EffectiveClip(*dst, *target), RGN_AND);

  // A monochrome source shows the destination's text and background colours.
  const detail::RowReader sourceReader = detail::SourceReader(*source, *target, dst);
  const detail::RowReader targetReader(*target);
  detail::RowWriter writer(*target);
  std::vector<detail::Bgra> sourceRow(static_cast<size_t>(source->width));
  std::vector<detail::Bgra> targetRow, blended;
  std::vector<uint32_t> scratch;
  // One converted source row is kept, so destination rows that map to the same source row convert
  // it only once.
  int32_t cachedRow = -1;
  for (const RECT& r : rects) {
    const auto n = static_cast<size_t>(r.right - r.left);
    targetRow.resize(n);
    blended.resize(n);
    scratch.resize(n);
    for (int32_t row = r.top; row < r.bottom; ++row) {
      const double syf = s0.y + (row - dy0 + 0.5) * scaleY;
      const int64_t srcRow = static_cast<int64_t>(std::floor(syf));
      // Destination rows that fall outside the source stay untouched.
      if (srcRow < 0 || srcRow >= source->height) continue;
      if (srcRow != cachedRow) {
        sourceReader.Colors(source->Row(static_cast<int32_t>(srcRow)), 0, source->width,
                            sourceRow.data());
        cachedRow = static_cast<int32_t>(srcRow);
      }
      uint8_t* line = target->Row(row);
      targetReader.Colors(line, r.left, static_cast<int32_t>(n), targetRow.data());
      for (size_t i = 0; i < n; ++i) {
        const double sxf = s0.x + (r.left + static_cast<double>(i) - dx0 + 0.5) * scaleX;
        const int64_t col = static_cast<int64_t>(std::floor(sxf));
        const detail::Bgra dpx = targetRow[i];
        if (col < 0 || col >= source->width) {
          blended[i] = dpx;
          continue;
        }
        const detail::Bgra spx = sourceRow[static_cast<size_t>(col)];
        // Premultiplied source over the destination: d = s * ca + d * (1 - sa * ca).
        const uint32_t sa = perPixel ? (spx >> 24) * constant / 255 : constant;
        detail::Bgra out = 0;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t sc = (spx >> shift) & 0xFF;
          const uint32_t dc = (dpx >> shift) & 0xFF;
          // Per-pixel mode treats the source as premultiplied: the channel scaled by the constant
          // plus the destination times (255 - sa). The other mode is a plain weighted mix. For
          // example, channel 200 over 0 at constant 128 gives 100 either way.
          const uint32_t scaled = (sc * constant + 127) / 255;
          const uint32_t value =
              perPixel ? std::min<uint32_t>(255, scaled + (dc * (255 - sa) + 127) / 255)
                       : (sc * sa + dc * (255 - sa) + 127) / 255;
          out |= value << shift;
        }
        const uint32_t da = dpx >> 24;
        // The result alpha is sa + da * (255 - sa) / 255. It is stored only in 32-bit targets;
        // other targets get a zero top byte.
        const uint32_t alpha = std::min<uint32_t>(255, sa + (da * (255 - sa) + 127) / 255);
        blended[i] = out | (target->bitsPerPixel == 32 ? alpha << 24 : 0);
      }
      // The writer converts the blended colours back to the target's format, using `scratch` as
      // room for the packed values.
      writer.Colors(line, r.left, static_cast<int32_t>(n), blended.data(), scratch.data());
    }
  }
  return true;
}

}  // namespace tessel::platform
