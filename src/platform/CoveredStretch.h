#pragma once
// The stretch of keyed and masked transfers: the source is drawn over the destination where it is
// opaque and the destination stays where it is transparent, in the destination's own format.

#include "platform/BlitGeometry.h"
#include "platform/Stretch.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// With kAverage, a destination pixel whose box is partly transparent shows the average of the
// picture drawn over the destination pixel; every other sampling takes the nearest pixel.
void StretchCovered(HDC dst, Bitmap& target, HDC src, const Bitmap& source, const AxisMap& xs,
                    const AxisMap& ys, Sampling sampling, const Cover& cover);

}  // namespace tessel::platform::detail
