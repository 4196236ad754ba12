// MaskedStretchBlt: a stretched copy through a monochrome mask.

#include <memory>

#include "platform/BlitGeometry.h"
#include "platform/CoveredStretch.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

bool MaskedStretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                      int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                      HBITMAP mask, int32_t mx, int32_t my) {
  if (dst == nullptr || src == nullptr || mask == nullptr || mask->bitsPerPixel != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // At the same size the masked transfer keeps every pixel value, indices included.
  if (width == sourceWidth && height == sourceHeight) {
    return MaskBlt(dst, x, y, width, height, src, sx, sy, mask, mx, my, MAKEROP4(DSTCOPY, SRCCOPY));
  }
  Bitmap* target = detail::DrawableBitmap(dst);
  const Bitmap* source = detail::DrawableBitmap(src);
  if (target == nullptr || source == nullptr || !mask->bits) return true;
  std::unique_ptr<Bitmap> snapshot;
  if (source == target) {
    snapshot = CopyBitmap(*source);
    if (!snapshot) return false;
    source = snapshot.get();
  }
  const detail::Sampling sampling = detail::SamplingForMode(dst->stretchMode);
  const bool average = sampling == detail::Sampling::kAverage;
  const detail::AxisMap xs =
      detail::MapAxis(x, width, target->width, sx, sourceWidth, source->width, average);
  const detail::AxisMap ys =
      detail::MapAxis(y, height, target->height, sy, sourceHeight, source->height, average);
  if (xs.empty() || ys.empty()) return true;
  const detail::Cover cover{.mask = mask, .dx = mx - sx, .dy = my - sy};
  detail::StretchCovered(dst, *target, src, *source, xs, ys, sampling, cover);
  return true;
}

}  // namespace tessel::platform
