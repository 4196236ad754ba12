/*
 * Each phase starts where the previous one's span ended and takes its share of the points still
 * left out of 99; Step maps progress inside the phase onto that span and answers only when the
 * total rises. ProgressEnd reports the final 100.
 */
#include "png/KAUProgress.h"

namespace tessel {

void TKAUProgress::Begin() {
  phaseBase_ = 0;
  reported_ = 0;
  phaseSpan_ = 0;
  remaining_ = 99;
}

void TKAUProgress::Phase(int32_t kind, int64_t total, int64_t start, int32_t share) {
  phaseBase_ += phaseSpan_;
  reported_ = phaseBase_;
  remaining_ -= phaseSpan_;
  phaseTotal_ = total > 0 ? total : 1;
  phaseStart_ = start;
  phaseKind_ = kind;
  // Example: right after Begin, remaining_ is 99, so share 50 gives 50 * 99 / 100 = 49 points. The
  // next phase then starts at 49 with 50 points left.
  phaseSpan_ = share >= 1 && share <= 99 ? share * remaining_ / 100 : remaining_;
}

std::optional<int32_t> TKAUProgress::Step(int64_t value, int64_t position) {
  int64_t step;
  if (phaseKind_ == 0) {
    step = phaseSpan_ * (position - phaseStart_) / phaseTotal_;
  } else {
    step = value < phaseTotal_ ? phaseSpan_ * value / phaseTotal_ : phaseSpan_;
  }
  if (phaseBase_ + step <= reported_) return std::nullopt;
  reported_ = phaseBase_ + step;
  return static_cast<int32_t>(reported_);
}

}  // namespace tessel
