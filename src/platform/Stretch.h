#pragma once
// Sampling of source rows for stretched transfers: nearest pixel, or a box filter that averages
// (HALFTONE), ANDs (BLACKONWHITE) or ORs (WHITEONBLACK) the source pixels under each destination
// pixel while shrinking.

#include <cstdint>
#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"

namespace tessel::platform::detail {

enum class Sampling { kNearest, kAverage, kAnd, kOr };

// The sampling a destination DC's stretch mode asks for.
Sampling SamplingForMode(int stretchMode);

class SourceSampler {
 public:
  // `values`: hand out pixel values instead of colours (indices of an indexed source); honoured
  // only when no destination pixel combines several source pixels.
  SourceSampler(const Bitmap& source, const RowReader& reader, const AxisMap& xs, const AxisMap& ys,
                Sampling sampling, bool values);

  // The sampled row for destination row i of `ys`: xs.count entries. Valid until the next call.
  const uint32_t* Row(int32_t i);
  // Whether the last Row() call produced a different row than the call before it.
  bool fresh() const { return fresh_; }

 private:
  void ReadLine(int32_t y);
  void Nearest(int32_t y);
  void Combine(int32_t y, int32_t rows);

  const Bitmap& source_;
  const RowReader& reader_;
  const AxisMap& xs_;
  const AxisMap& ys_;
  Sampling sampling_;
  bool values_;
  int32_t lineBegin_;
  std::vector<uint32_t> line_;  // source pixels [lineBegin_, lineBegin_ + size) of one row
  std::vector<uint32_t> row_;
  std::vector<uint64_t> sums_;  // four channels per destination pixel while averaging
  int32_t cachedFirst_ = -1;
  int32_t cachedSpan_ = 0;
  bool fresh_ = false;
};

}  // namespace tessel::platform::detail
