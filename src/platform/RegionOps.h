#pragma once
// Operations on regions' rectangle lists (sorted y-bands of x-spans, see Region.h).

#include <span>
#include <vector>

#include "platform/Scan.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Region.h"

namespace tessel::platform::detail {

// Shaped regions (ellipses, polygons, paths) are scanned row by row, so their rows are kept to a
// range any surface can use; rectangles keep their full extent.
constexpr ScanBox kShapeBox{-(1 << 24), -(1 << 16), 1 << 24, 1 << 16};
// What "no clip region" stands for when a clip operation needs a region to combine with.
constexpr RECT kEverything{-(1 << 30), -(1 << 30), 1 << 30, 1 << 30};

// What a DC keeps of the regions it clips to and scans: its bitmap grown by the bitmap's size on
// every side (so that moving a clip region by up to that much keeps it whole), or the shape box
// without a bitmap. Clip regions never grow with the extents a file asks for.
ScanBox RegionBoxOf(const DC& dc);

// a op b for RGN_AND, RGN_OR, RGN_XOR, RGN_DIFF (RGN_COPY gives a).
std::vector<RECT> CombineRects(std::span<const RECT> a, std::span<const RECT> b, int mode);
// Rows of spans (sorted, as scans give them) as bands; equal neighbouring rows join.
std::vector<RECT> RectsFromSpans(const SpanList& spans);
// Any rectangles (overlapping, unsorted, reversed edges fixed) as one band list.
std::vector<RECT> NormalizeRects(std::span<const RECT> rects);
// Whether the rectangles already form a valid band list.
bool IsBandList(std::span<const RECT> rects);
int RegionKind(std::span<const RECT> rects);
RECT BoxOf(std::span<const RECT> rects);

}  // namespace tessel::platform::detail
