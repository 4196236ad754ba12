#pragma once
// The stretch of keyed and masked transfers: the source is drawn over the destination where it is
// opaque and the destination stays where it is transparent, in the destination's own format.

#include <memory>

#include "platform/BlitGeometry.h"
#include "platform/Stretch.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// Where a stretched transfer from `src` to `dst` reads and writes: the bitmaps (the source copied
// first when both are one bitmap), the sampling the destination's stretch mode asks for and the
// axis maps. Nothing is drawn while `target` is null or either map is empty.
struct StretchPlan {
  Bitmap* target = nullptr;
  const Bitmap* source = nullptr;
  std::unique_ptr<Bitmap> snapshot;
  Sampling sampling = Sampling::kNearest;
  AxisMap xs;
  AxisMap ys;

  bool Empty() const { return target == nullptr || xs.empty() || ys.empty(); }
};

// False when memory for the copy of the source runs out.
bool PlanStretch(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
                 int32_t sy, int32_t sourceWidth, int32_t sourceHeight, StretchPlan& plan);

// With kAverage, a destination pixel whose box is partly transparent shows the average of the
// picture drawn over the destination pixel; every other sampling takes the nearest pixel.
void StretchCovered(HDC dst, Bitmap& target, HDC src, const Bitmap& source, const AxisMap& xs,
                    const AxisMap& ys, Sampling sampling, const Cover& cover);

}  // namespace tessel::platform::detail
