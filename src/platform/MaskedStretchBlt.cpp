// MaskedStretchBlt: a stretched copy through a monochrome mask.

#include "platform/BlitGeometry.h"
#include "platform/CoveredStretch.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {

// Mask bits of 1 keep the destination and bits of 0 take the source.
bool MaskedStretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                      int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                      HBITMAP mask, int32_t mx, int32_t my) {
  if (dst == nullptr || src == nullptr || mask == nullptr || mask->bitsPerPixel != 1) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // At the same size the masked transfer keeps every pixel value, indices included.
  if (width == sourceWidth && height == sourceHeight) {
    // The ROP4 MAKEROP4(DSTCOPY, SRCCOPY) keeps the destination where the mask bit is 1 and copies
    // the source where it is 0.
    return MaskBlt(dst, x, y, width, height, src, sx, sy, mask, mx, my, MAKEROP4(DSTCOPY, SRCCOPY));
  }
  // A mask without pixel storage draws nothing and still succeeds.
  if (!mask->bits) return true;
  detail::StretchPlan plan;
  if (!detail::PlanStretch(dst, x, y, width, height, src, sx, sy, sourceWidth, sourceHeight, plan))
    return false;
  if (plan.Empty()) return true;
  // The offset maps source coordinates to mask coordinates: source pixel sx + i is covered by mask
  // pixel mx + i.
  const detail::Cover cover{.mask = mask, .dx = mx - sx, .dy = my - sy};
  detail::StretchCovered(dst, *plan.target, src, *plan.source, plan.xs, plan.ys, plan.sampling,
                         cover);
  return true;
}

}  // namespace tessel::platform
