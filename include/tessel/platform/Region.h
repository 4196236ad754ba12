#pragma once
// Regions: sets of pixels held as y-bands of x-spans, so that clipping and filling work span by
// span. Coordinates are whatever the caller uses (device pixels for clipping).

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

// Region kinds, and the error result of region calls.
constexpr int ERROR = 0;
constexpr int NULLREGION = 1;
constexpr int SIMPLEREGION = 2;
constexpr int COMPLEXREGION = 3;

constexpr int RGN_AND = 1;
constexpr int RGN_OR = 2;
constexpr int RGN_XOR = 3;
constexpr int RGN_DIFF = 4;
constexpr int RGN_COPY = 5;

// Polygon fill modes.
constexpr int ALTERNATE = 1;
constexpr int WINDING = 2;

struct TESSEL_API Region {
  // Non-empty rectangles sorted by top, then left. Rectangles of one band share top and bottom,
  // do not overlap or touch, and bands do not overlap; empty means no pixel.
  std::vector<RECT> rects;
};
using HRGN = Region*;

// Each rectangle covers [left, right) x [top, bottom); reversed edges are swapped.
TESSEL_API std::unique_ptr<Region> CreateRectRgn(int32_t left, int32_t top, int32_t right,
                                                 int32_t bottom);
TESSEL_API std::unique_ptr<Region> CreateRectRgnIndirect(const RECT& rect);
// The ellipse inscribed in the rectangle, as Ellipse fills it.
TESSEL_API std::unique_ptr<Region> CreateEllipticRgn(int32_t left, int32_t top, int32_t right,
                                                     int32_t bottom);
TESSEL_API std::unique_ptr<Region> CreateRoundRectRgn(int32_t left, int32_t top, int32_t right,
                                                      int32_t bottom, int32_t cornerWidth,
                                                      int32_t cornerHeight);
// Pixels whose centres lie inside the polygon under the fill mode.
TESSEL_API std::unique_ptr<Region> CreatePolygonRgn(std::span<const POINT> points, int fillMode);
// `counts` splits `points` into closed polygons; null when the counts need more points than given.
TESSEL_API std::unique_ptr<Region> CreatePolyPolygonRgn(std::span<const POINT> points,
                                                        std::span<const int32_t> counts,
                                                        int fillMode);
// The union of the rectangles, each mapped through `xform` when it is given (a transform that
// rotates or shears maps each rectangle to a polygon).
TESSEL_API std::unique_ptr<Region> ExtCreateRegion(const XFORM* xform, std::span<const RECT> rects);

// `dst` = a op b (b unused by RGN_COPY); dst may be a or b. Returns the kind of the result.
TESSEL_API int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode);
TESSEL_API int SetRectRgn(HRGN region, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Moves the region; coordinates saturate at the 32-bit limits.
TESSEL_API int OffsetRgn(HRGN region, int32_t dx, int32_t dy);
TESSEL_API int GetRgnBox(HRGN region, RECT* box);
TESSEL_API bool PtInRegion(HRGN region, int32_t x, int32_t y);
TESSEL_API bool RectInRegion(HRGN region, const RECT& rect);
TESSEL_API bool EqualRgn(HRGN a, HRGN b);

}  // namespace tessel::platform
