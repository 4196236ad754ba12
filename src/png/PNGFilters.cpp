/*
 * Filters one row into a buffer with its filter byte first, and for adaptive mode tries each
 * filter in turn. RowScore builds a byte histogram and scores the row, higher for fewer distinct
 * values and heavier top counts. ChooseFilter keeps the best row so far in buffers.best by
 * swapping pointers, so no row is copied. A row with at most eight distinct values ends the search
 * at once.
 */
#include "png/PNGFilters.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace tessel {

namespace {

void FilterSub(const uint8_t* row, const uint8_t*, size_t length, size_t bpp, uint8_t* out) {
  const size_t head = std::min(bpp, length);
  std::memcpy(out, row, head);
  // Bytes before the first pixel count as 0, so the first bpp bytes pass unchanged. Differences
  // wrap modulo 256.
  for (size_t i = head; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - row[i - bpp]);
}

void FilterUp(const uint8_t* row, const uint8_t* prev, size_t length, size_t, uint8_t* out) {
  for (size_t i = 0; i < length; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
}

void FilterAverage(const uint8_t* row, const uint8_t* prev, size_t length, size_t bpp,
                   uint8_t* out) {
  const size_t head = std::min(bpp, length);
  // With no left neighbour, the predictor is half the byte above.
  for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - (prev[i] >> 1));
  for (size_t i = head; i < length; ++i)
    out[i] = static_cast<uint8_t>(row[i] - ((row[i - bpp] + prev[i]) >> 1));
}

// Left, then up, then upper left wins a tie.
inline uint8_t Paeth(int a, int b, int c) {
  // These are the distances from a + b - c to a, b and c. Example: a = 10, b = 20, c = 15 gives 5,
  // 5 and 0, so c is chosen.
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int bc = pb <= pc ? b : c;
  return static_cast<uint8_t>(pa <= pb && pa <= pc ? a : bc);
}

void FilterPaeth(const uint8_t* row, const uint8_t* prev, size_t length, size_t bpp, uint8_t* out) {
  const size_t head = std::min(bpp, length);
  // With nothing to the left the predictor is the byte above.
  for (size_t i = 0; i < head; ++i) out[i] = static_cast<uint8_t>(row[i] - prev[i]);
  for (size_t i = head; i < length; ++i)
    out[i] = static_cast<uint8_t>(row[i] - Paeth(row[i - bpp], prev[i], prev[i - bpp]));
}

}  // namespace

void ApplyFilter(PngFilter filter, const uint8_t* row, const uint8_t* prev, size_t length,
                 size_t bpp, uint8_t* out) {
  // The enum values 0..4 are the PNG filter type bytes.
  out[0] = static_cast<uint8_t>(filter);
  switch (filter) {
    case PngFilter::kNone:
      std::memcpy(out + 1, row, length);
      return;
    case PngFilter::kSub:
      FilterSub(row, prev, length, bpp, out + 1);
      return;
    case PngFilter::kUp:
      FilterUp(row, prev, length, bpp, out + 1);
      return;
    case PngFilter::kAverage:
      FilterAverage(row, prev, length, bpp, out + 1);
      return;
    case PngFilter::kPaeth:
      FilterPaeth(row, prev, length, bpp, out + 1);
      return;
  }
}

int64_t RowScore(std::span<const uint8_t> row, bool wide, uint32_t* histogram) {
  // Four interleaved tables keep consecutive equal bytes from waiting on one counter.
  std::memset(histogram, 0, kHistogramCounts * sizeof(uint32_t));
  const uint8_t* p = row.data();
  const size_t length = row.size();
  size_t i = 0;
  for (; i + 4 <= length; i += 4) {
    ++histogram[p[i]];
    ++histogram[256 + p[i + 1]];
    ++histogram[512 + p[i + 2]];
    ++histogram[768 + p[i + 3]];
  }
  // The last one to three bytes go into the first table, and the tables are summed below.
  for (; i < length; ++i) ++histogram[p[i]];
  uint32_t values = 0;
  uint32_t top[3] = {0, 0, 0};
  for (size_t v = 0; v < 256; ++v) {
    const uint32_t count =
        histogram[v] + histogram[256 + v] + histogram[512 + v] + histogram[768 + v];
    if (count == 0) continue;
    ++values;
    if (count > top[0]) {
      top[2] = top[1];
      top[1] = top[0];
      top[0] = count;
    } else if (count > top[1]) {
      top[2] = top[1];
      top[1] = count;
    } else if (count > top[2]) {
      top[2] = count;
    }
  }
  // A row this uniform is treated as already good enough; callers stop scoring on -1.
  if (values <= 8) return -1;
  const double l = static_cast<double>(length);
  const double d = values;
  // Example (wide): length 101, 20 values, top counts 30, 20, 10 give 3366 + 594 = 3960. Narrow
  // rows weight the value count by 1500 and add only the top two counts.
  if (wide) return static_cast<int64_t>(l / 1.5 / d * 1000 + (top[0] + top[1] + top[2]) / l * 1000);
  return static_cast<int64_t>(l / 1.5 / d * 1500 + (top[0] + top[1]) / l * 1000);
}

std::span<const uint8_t> ChooseFilter(int32_t mode, int32_t writeBits, int32_t dataBits,
                                      const uint8_t* none, const uint8_t* prev, size_t length,
                                      FilterBuffers& buffers) {
  const std::span<const uint8_t> noneRow(none, length + 1);
  // Rounds up, so 24 bits gives 3 bytes and depths under 8 give 1.
  const size_t bpp = static_cast<size_t>((dataBits + 7) / 8);
  const uint8_t* row = none + 1;
  // A fixed filter is written into buffers.best without scoring.
  if (mode >= 2 && mode <= 5) {
    ApplyFilter(static_cast<PngFilter>(mode - 1), row, prev, length, bpp, buffers.best);
    return {buffers.best, length + 1};
  }
  if (mode != 0) return noneRow;
  const bool wide = dataBits >= 8;
  int64_t best = RowScore(noneRow, wide, buffers.histogram);
  // Rows from a 4-bit source are always left unfiltered.
  if (best == -1 || writeBits == 4) return noneRow;
  // Doubling makes None harder to beat for 1- and 8-bit sources: a filter must score more than
  // twice as high.
  if (writeBits == 1 || writeBits == 8) best *= 2;
  const uint8_t* chosen = none;
  for (PngFilter filter :
       {PngFilter::kSub, PngFilter::kUp, PngFilter::kAverage, PngFilter::kPaeth}) {
    ApplyFilter(filter, row, prev, length, bpp, buffers.candidate);
    const int64_t score = RowScore({buffers.candidate, length + 1}, wide, buffers.histogram);
    // The candidate is returned from its own buffer, which the next call overwrites.
    if (score == -1) return {buffers.candidate, length + 1};
    if (score > best) {
      best = score;
      // The winner moves into best and its old buffer becomes the candidate to overwrite, so
      // `chosen` stays valid.
      std::swap(buffers.candidate, buffers.best);
      chosen = buffers.best;
    }
  }
  return {chosen, length + 1};
}

}  // namespace tessel
