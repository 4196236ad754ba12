#include "platform/Stretch.h"

#include <algorithm>

#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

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
                             const AxisMap& ys, Sampling sampling, bool values)
    : source_(source),
      reader_(reader),
      xs_(xs),
      ys_(ys),
      sampling_(sampling),
      values_(values && !xs.combines && !ys.combines),
      lineBegin_(xs.SourceMin()),
      line_(static_cast<size_t>(xs.SourceEnd() - xs.SourceMin())),
      row_(static_cast<size_t>(xs.count)) {
  if (sampling_ == Sampling::kAverage) sums_.resize(static_cast<size_t>(xs.count) * 4);
}

void SourceSampler::ReadLine(int32_t y) {
  const uint8_t* row = source_.Row(y);
  auto count = static_cast<int32_t>(line_.size());
  if (values_) {
    reader_.Values(row, lineBegin_, count, line_.data());
  } else {
    reader_.Colors(row, lineBegin_, count, line_.data());
  }
}

const uint32_t* SourceSampler::Row(int32_t i) {
  const int32_t first = ys_.first[static_cast<size_t>(i)];
  const int32_t span = ys_.span[static_cast<size_t>(i)];
  fresh_ = first != cachedFirst_ || span != cachedSpan_;
  if (!fresh_) return row_.data();
  cachedFirst_ = first;
  cachedSpan_ = span;
  if (sampling_ != Sampling::kNearest && (xs_.combines || ys_.combines)) {
    Combine(first, span);
  } else {
    Nearest(first);
  }
  return row_.data();
}

void SourceSampler::Nearest(int32_t y) {
  const uint8_t* row = source_.Row(y);
  if (xs_.identity) {
    if (values_) {
      reader_.Values(row, xs_.first[0], xs_.count, row_.data());
    } else {
      reader_.Colors(row, xs_.first[0], xs_.count, row_.data());
    }
    return;
  }
  ReadLine(y);
  for (int32_t j = 0; j < xs_.count; ++j) {
    row_[static_cast<size_t>(j)] =
        line_[static_cast<size_t>(xs_.first[static_cast<size_t>(j)] - lineBegin_)];
  }
}

void SourceSampler::Combine(int32_t y, int32_t rows) {
  const size_t n = static_cast<size_t>(xs_.count);
  if (sampling_ == Sampling::kAverage) {
    std::fill(sums_.begin(), sums_.end(), 0);
  } else {
    std::fill(row_.begin(), row_.end(), sampling_ == Sampling::kAnd ? ~0u : 0u);
  }
  for (int32_t r = 0; r < rows; ++r) {
    ReadLine(y + r);
    for (size_t j = 0; j < n; ++j) {
      const uint32_t* p = line_.data() + (xs_.first[j] - lineBegin_);
      const int32_t span = xs_.span[j];
      if (sampling_ == Sampling::kAverage) {
        uint64_t* sum = &sums_[4 * j];
        for (int32_t k = 0; k < span; ++k) {
          sum[0] += p[k] & 0xFF;
          sum[1] += (p[k] >> 8) & 0xFF;
          sum[2] += (p[k] >> 16) & 0xFF;
          sum[3] += p[k] >> 24;
        }
      } else if (sampling_ == Sampling::kAnd) {
        for (int32_t k = 0; k < span; ++k) row_[j] &= p[k];
      } else {
        for (int32_t k = 0; k < span; ++k) row_[j] |= p[k];
      }
    }
  }
  if (sampling_ != Sampling::kAverage) return;
  for (size_t j = 0; j < n; ++j) {
    const uint64_t area = static_cast<uint64_t>(xs_.span[j]) * static_cast<uint64_t>(rows);
    uint32_t color = 0;
    for (int c = 0; c < 4; ++c) {
      color |= static_cast<uint32_t>((sums_[4 * j + c] + area / 2) / area) << (8 * c);
    }
    row_[j] = color;
  }
}

}  // namespace tessel::platform::detail
