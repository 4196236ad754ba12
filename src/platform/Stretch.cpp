/*
 * Builds, for a stretched transfer, each destination row's source samples. The constructor lists
 * the source columns to sample, one per destination pixel or up to kMaxBoxSamples per box when a
 * filter combines pixels, and PlanReads groups them into few reader calls. Row() then reads one
 * source row (nearest) or several sampled rows folded by Combine, applies any Cover to the raw
 * samples, and reuses its buffer while consecutive destination rows map to the same source rows.
 */
#include "platform/Stretch.h"

#include <algorithm>
#include <cstdlib>

#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

namespace {

// One reader call covers at most this many source pixels, and a gap of more than kMaxGap
// pixels between consecutive samples starts a new call, so no read outgrows the samples it serves.
constexpr int32_t kMaxRead = 4096;
constexpr int32_t kMaxGap = 8;

// Offset of sample k of a box of `span` pixels: every pixel when few enough, otherwise the centres
// of kMaxBoxSamples equal parts.
int32_t SampleOffset(int32_t k, int32_t span) {
  // For example a span of 40 gives (2k + 1) * 40 / 32: offset 1 for k = 0 and 38 for k = 15.
  if (span <= kMaxBoxSamples) return k;
  return static_cast<int32_t>((2 * int64_t{k} + 1) * span / (2 * kMaxBoxSamples));
}

}  // namespace

Sampling SamplingForMode(int stretchMode) {
  switch (stretchMode) {
    case HALFTONE:
      return Sampling::kAverage;
    case BLACKONWHITE:
      return Sampling::kAnd;
    case WHITEONBLACK:
      return Sampling::kOr;
    default:
      return Sampling::kNearest;
  }
}

SourceSampler::SourceSampler(const Bitmap& source, const RowReader& reader, const AxisMap& xs,
                             const AxisMap& ys, Sampling sampling, bool values, const Cover* cover)
    : source_(source),
      reader_(reader),
      ys_(ys),
      sampling_(sampling),
      combines_(sampling != Sampling::kNearest && (xs.combines || ys.combines)),
      values_(values && !xs.combines && !ys.combines && cover == nullptr),
      cover_(cover),
      row_(static_cast<size_t>(xs.count)) {
  // Without combining, each destination pixel has exactly one sample, its first source column, so
  // columns_ and row_ line up one to one.
  if (!combines_) {
    columns_ = xs.first;
  } else {
    boxes_.reserve(static_cast<size_t>(xs.count) + 1);
    for (size_t j = 0; j < static_cast<size_t>(xs.count); ++j) {
      // Pixel j's samples are columns_[boxes_[j]] up to columns_[boxes_[j + 1]]; the entry pushed
      // after the loop closes the last box.
      boxes_.push_back(columns_.size());
      const int32_t taken = std::min(xs.span[j], kMaxBoxSamples);
      for (int32_t k = 0; k < taken; ++k) {
        columns_.push_back(xs.first[j] + SampleOffset(k, xs.span[j]));
      }
    }
    boxes_.push_back(columns_.size());
    samples_.resize(columns_.size());
    if (sampling_ == Sampling::kAverage) sums_.resize(static_cast<size_t>(xs.count) * 4);
  }
  PlanReads();
}

void SourceSampler::PlanReads() {
  int32_t widest = 0;
  for (size_t begin = 0; begin < columns_.size();) {
    int32_t lo = columns_[begin];
    int32_t hi = lo;
    bool direct = true;
    size_t end = begin + 1;
    for (; end < columns_.size(); ++end) {
      const int32_t column = columns_[end];
      const int32_t previous = columns_[end - 1];
      // A read ends at a jump of more than kMaxGap columns in either direction, or when the column
      // would stretch it to kMaxRead pixels: columns 10, 12, 14 make one gathered read of 5
      // pixels, columns 10 and 20 two direct reads.
      if (std::abs(column - previous) > kMaxGap ||
          std::max(hi, column) - std::min(lo, column) >= kMaxRead) {
        break;
      }
      direct = direct && column == previous + 1;
      lo = std::min(lo, column);
      hi = std::max(hi, column);
    }
    reads_.push_back({lo, hi - lo + 1, begin, end - begin, direct});
    // Only gathered reads pass through window_, so it is sized to the widest of them.
    if (!direct) widest = std::max(widest, hi - lo + 1);
    begin = end;
  }
  window_.resize(static_cast<size_t>(widest));
}

void SourceSampler::ReadSamples(int32_t y, uint32_t* out) {
  const uint8_t* row = source_.Row(y);
  for (const Read& read : reads_) {
    uint32_t* target = read.direct ? out + read.sample : window_.data();
    if (values_) {
      reader_.Values(row, read.column, read.length, target);
    } else {
      reader_.Colors(row, read.column, read.length, target);
    }
    if (read.direct) continue;
    for (size_t k = read.sample; k < read.sample + read.samples; ++k) {
      out[k] = window_[static_cast<size_t>(columns_[k] - read.column)];
    }
  }
  if (cover_ != nullptr) ApplyCover(y, out);
}

void SourceSampler::ApplyCover(int32_t y, uint32_t* out) const {
  const size_t n = columns_.size();
  if (cover_->mask == nullptr) {
    for (size_t k = 0; k < n; ++k) {
      // The key is compared on colour bits only; every other pixel gets its alpha bits set so
      // averaging can weigh coverage.
      out[k] = (out[k] & kRgbBits) == cover_->key ? 0u : out[k] | ~kRgbBits;
    }
    return;
  }
  // Pixels the mask does not reach are transparent.
  const Bitmap& mask = *cover_->mask;
  const int64_t maskY = int64_t{y} + cover_->dy;
  if (maskY < 0 || maskY >= mask.height) {
    std::fill_n(out, n, 0u);
    return;
  }
  const uint8_t* bits = mask.Row(static_cast<int32_t>(maskY));
  for (size_t k = 0; k < n; ++k) {
    const int64_t x = int64_t{columns_[k]} + cover_->dx;
    // Mask rows hold one bit per pixel, most significant bit first.
    const bool transparent = x < 0 || x >= mask.width || ((bits[x >> 3] >> (7 - (x & 7))) & 1) != 0;
    out[k] = transparent ? 0u : out[k] | ~kRgbBits;
  }
}

const uint32_t* SourceSampler::Row(int32_t i) {
  const int32_t first = ys_.first[static_cast<size_t>(i)];
  const int32_t span = ys_.span[static_cast<size_t>(i)];
  // When enlarging, consecutive destination rows often share the same source rows; the buffer then
  // still holds their samples and fresh() reports false.
  fresh_ = first != cachedFirst_ || span != cachedSpan_;
  if (!fresh_) return row_.data();
  cachedFirst_ = first;
  cachedSpan_ = span;
  if (combines_) {
    Combine(first, span);
  } else {
    ReadSamples(first, row_.data());
  }
  return row_.data();
}

void SourceSampler::Combine(int32_t y, int32_t rows) {
  const size_t n = row_.size();
  if (sampling_ == Sampling::kAverage) {
    std::fill(sums_.begin(), sums_.end(), 0);
  } else {
    // AND starts from all bits set and OR from none, so every sample folds in the same way.
    std::fill(row_.begin(), row_.end(), sampling_ == Sampling::kAnd ? ~0u : 0u);
  }
  const int32_t taken = std::min(rows, kMaxBoxSamples);
  for (int32_t r = 0; r < taken; ++r) {
    ReadSamples(y + SampleOffset(r, rows), samples_.data());
    for (size_t j = 0; j < n; ++j) {
      const uint32_t* p = samples_.data() + boxes_[j];
      const size_t count = boxes_[j + 1] - boxes_[j];
      if (sampling_ == Sampling::kAverage) {
        uint64_t* sum = &sums_[4 * j];
        for (size_t k = 0; k < count; ++k) {
          sum[0] += p[k] & 0xFF;
          sum[1] += (p[k] >> 8) & 0xFF;
          sum[2] += (p[k] >> 16) & 0xFF;
          sum[3] += p[k] >> 24;
        }
      } else if (sampling_ == Sampling::kAnd) {
        for (size_t k = 0; k < count; ++k) row_[j] &= p[k];
      } else {
        for (size_t k = 0; k < count; ++k) row_[j] |= p[k];
      }
    }
  }
  if (sampling_ != Sampling::kAverage) return;
  for (size_t j = 0; j < n; ++j) {
    // A rounded mean over the box: 2 samples over 2 rows give area 4, and red sums 255 + 255 + 0 +
    // 0 = 510 give (510 + 2) / 4 = 128.
    const uint64_t area = (boxes_[j + 1] - boxes_[j]) * static_cast<uint64_t>(taken);
    uint32_t color = 0;
    for (int c = 0; c < 4; ++c) {
      color |= static_cast<uint32_t>((sums_[4 * j + c] + area / 2) / area) << (8 * c);
    }
    row_[j] = color;
  }
}

}  // namespace tessel::platform::detail
