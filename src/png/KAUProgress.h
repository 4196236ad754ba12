#pragma once
// The phased progress counter of the buffered PNG streams: percentages from 0 to 100 that only
// rise, split into phases that each take a share of what is left. Every division truncates.

#include <cstdint>
#include <optional>

namespace tessel {

class TKAUProgress {
 public:
  // Starts over at 0 percent (which the caller reports).
  void Begin();
  // Kind 0 counts bytes from `start` up to `total`, kind 1 a value the caller passes to Step;
  // `share` 1..99 takes that percentage of what is left, anything else all of it.
  void Phase(int32_t kind, int64_t total, int64_t start, int32_t share);
  // The percentage to report when it has risen; `position` is the bytes consumed (kind 0).
  std::optional<int32_t> Step(int64_t value, int64_t position);

 private:
  int64_t phaseBase_ = 0;
  int64_t reported_ = 0;
  int64_t phaseSpan_ = 0;
  int64_t remaining_ = 0;
  int64_t phaseTotal_ = 1;
  int32_t phaseKind_ = 0;
  int64_t phaseStart_ = 0;
};

}  // namespace tessel
