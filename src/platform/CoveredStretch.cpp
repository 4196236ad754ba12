/*
 * Draws a stretched source over a destination whose sampled pixels carry a cover alpha in the top
 * byte: 255 replaces, 0 keeps the destination, and values in between blend. PlanStretch comes
 * first: it resolves both bitmaps, copies the source when it is the target bitmap, and builds the
 * axis maps. StretchCovered then walks the destination rows. It takes sampled rows from
 * SourceSampler and converts their colours to target values with SourceConverter only when the
 * sampler reports a fresh source row.
 */
#include "platform/CoveredStretch.h"

#include <cstdint>
#include <vector>

#include "platform/TransferColors.h"

namespace tessel::platform::detail {

namespace {

// A colour premultiplied by its cover `alpha` (0 to 255) laid over `under`.
Bgra Blend(uint32_t premultiplied, uint32_t alpha, Bgra under) {
  Bgra result = 0;
  // Per channel this computes over + below * (255 - alpha) / 255, rounded and capped at 255. For
  // example, over 100, below 200 and alpha 128 give 100 + 100 = 200. The alpha byte of the result
  // stays 0.
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t over = (premultiplied >> shift) & 0xFF;
    const uint32_t below = (under >> shift) & 0xFF;
    const uint32_t channel = over + (below * (255 - alpha) + 127) / 255;
    result |= (channel > 255 ? 255 : channel) << shift;
  }
  return result;
}

}  // namespace

bool PlanStretch(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src, int32_t sx,
                 int32_t sy, int32_t sourceWidth, int32_t sourceHeight, StretchPlan& plan) {
  plan.target = DrawableBitmap(dst);
  plan.source = DrawableBitmap(src);
  // A DC without a drawable bitmap leaves the target null, which Empty reports. That is no
  // failure, so the call still returns true.
  if (plan.target == nullptr || plan.source == nullptr) {
    plan.target = nullptr;
    return true;
  }
  // Reading from a copy keeps rows written earlier in the stretch from being sampled again.
  if (plan.source == plan.target) {
    plan.snapshot = CopyBitmap(*plan.source);
    if (!plan.snapshot) return false;
    plan.source = plan.snapshot.get();
  }
  plan.sampling = SamplingForMode(dst->stretchMode);
  const bool average = plan.sampling == Sampling::kAverage;
  plan.xs = MapAxis(x, width, plan.target->width, sx, sourceWidth, plan.source->width, average);
  plan.ys = MapAxis(y, height, plan.target->height, sy, sourceHeight, plan.source->height, average);
  return true;
}

void StretchCovered(HDC dst, Bitmap& target, HDC src, const Bitmap& source, const AxisMap& xs,
                    const AxisMap& ys, Sampling sampling, const Cover& cover) {
  RowWriter writer(target);
  const RowReader targetReader(target);
  const RowReader sourceReader = SourceReader(source, target, dst);
  // Any sampling other than kAverage falls back to the nearest pixel.
  const Sampling used = sampling == Sampling::kAverage ? Sampling::kAverage : Sampling::kNearest;
  SourceSampler sampler(source, sourceReader, xs, ys, used, false, &cover);
  SourceConverter converter(source, src, target, writer, false);
  const auto n = static_cast<size_t>(xs.count);
  std::vector<uint32_t> sampled(n), colors(n), values(n), targetValues(n), under(n);
  bool partial = false;
  for (int32_t i = 0; i < ys.count; ++i) {
    const uint32_t* row = sampler.Row(i);
    // Consecutive destination rows can map to one source row. The conversion and the partial flag
    // are redone only when the sampler gives a new row.
    if (sampler.fresh()) {
      partial = false;
      for (size_t j = 0; j < n; ++j) {
        sampled[j] = row[j];
        colors[j] = row[j] & kRgbBits;
        // A row is partial when any pixel's cover lies strictly between 0 and 255. Only then are
        // the destination colours read into `under` for blending.
        partial = partial || (row[j] >> 24 != 0 && row[j] >> 24 != 0xFF);
      }
      converter.Convert(colors.data(), xs.count, values.data());
    }
    uint8_t* pixels = target.Row(ys.dst + i);
    targetReader.Values(pixels, xs.dst, xs.count, targetValues.data());
    if (partial) targetReader.Colors(pixels, xs.dst, xs.count, under.data());
    for (size_t j = 0; j < n; ++j) {
      const uint32_t alpha = sampled[j] >> 24;
      // Cover 255 takes the converted source value. Cover 0 keeps the destination value read
      // above. Anything in between is blended with the destination colour and converted back with
      // the writer.
      if (alpha == 0xFF) {
        targetValues[j] = values[j];
      } else if (alpha != 0) {
        targetValues[j] = writer.ToValue(Blend(sampled[j] & kRgbBits, alpha, under[j]));
      }
    }
    writer.Values(pixels, xs.dst, xs.count, targetValues.data());
  }
}

}  // namespace tessel::platform::detail
