#pragma once
// Sampling of source rows for stretched transfers: nearest pixel, or a box filter that averages
// (HALFTONE), ANDs (BLACKONWHITE) or ORs (WHITEONBLACK) the source pixels under each destination
// pixel while shrinking.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"

namespace tessel::platform::detail {

enum class Sampling { kNearest, kAverage, kAnd, kOr };

// The sampling a destination DC's stretch mode asks for.
Sampling SamplingForMode(int stretchMode);

// A box filter combines at most this many source pixels per destination pixel along each axis;
// wider boxes take that many evenly spaced ones, so the work follows the destination's size.
constexpr int32_t kMaxBoxSamples = 16;

// Which source pixels a keyed or masked transfer draws. Transparent ones are sampled as 0 and
// opaque ones get alpha 0xFF, so that averaging gives a colour premultiplied by the share of the
// box that is opaque, and that share in the alpha byte.
struct Cover {
  const Bitmap* mask = nullptr;  // monochrome, bit 1: transparent
  int32_t dx = 0;                // the mask pixel of source pixel (x, y) is (x + dx, y + dy)
  int32_t dy = 0;
  bool keyed = false;  // without a mask: pixels of colour `key` are transparent
  Bgra key = 0;
};

class SourceSampler {
 public:
  // `values`: hand out pixel values instead of colours (indices of an indexed source); honoured
  // only when no destination pixel combines several source pixels and there is no cover.
  SourceSampler(const Bitmap& source, const RowReader& reader, const AxisMap& xs, const AxisMap& ys,
                Sampling sampling, bool values, const Cover* cover = nullptr);

  // The sampled row for destination row i of `ys`: xs.count entries. Valid until the next call.
  const uint32_t* Row(int32_t i);
  // Whether the last Row() call produced a different row than the call before it.
  bool fresh() const { return fresh_; }

 private:
  // One call of the reader: `length` source pixels from `column`, holding the samples
  // [sample, sample + samples). A direct read holds exactly those samples in order and lands in
  // place; any other is gathered from `window_`.
  struct Read {
    int32_t column;
    int32_t length;
    size_t sample;
    size_t samples;
    bool direct;
  };

  void PlanReads();
  void ReadSamples(int32_t y, uint32_t* out);
  void ApplyCover(int32_t y, uint32_t* out) const;
  void Combine(int32_t y, int32_t rows);

  const Bitmap& source_;
  const RowReader& reader_;
  const AxisMap& ys_;
  Sampling sampling_;
  bool combines_;
  bool values_;
  const Cover* cover_;
  std::vector<int32_t> columns_;  // source column of each sample, destination pixel by pixel
  std::vector<size_t> boxes_;     // while combining: where each destination pixel's samples begin
  std::vector<Read> reads_;
  std::vector<uint32_t> window_;
  std::vector<uint32_t> samples_;  // while combining: one source row's samples
  std::vector<uint32_t> row_;
  std::vector<uint64_t> sums_;  // four channels per destination pixel while averaging
  int32_t cachedFirst_ = -1;
  int32_t cachedSpan_ = 0;
  bool fresh_ = false;
};

}  // namespace tessel::platform::detail
