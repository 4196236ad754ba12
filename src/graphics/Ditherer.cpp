/*
 * Builds each channel's pending-error row and ends a row: the last column's below share is stored,
 * the running terms are cleared, and the position moves to the border entry behind the new row's
 * first pixel.
 */
#include "graphics/Ditherer.h"

namespace tessel {

TFloydSteinbergDitherer::TFloydSteinbergDitherer(int32_t lineWidth) : TDitherEngine(lineWidth) {
  for (Channel& channel : channels_) {
    channel.errorRow.assign(static_cast<size_t>(lineWidth) + 2, 0);
  }
}

void TFloydSteinbergDitherer::AdvanceRow() {
  for (Channel& channel : channels_) {
    channel.errorRow[static_cast<size_t>(position_)] = channel.belowPrevError;
    channel.carryError = 0;
    channel.belowError = 0;
    channel.belowPrevError = 0;
  }
  TDitherEngine::AdvanceRow();
  position_ = StepDirection > 0 ? 0 : LineWidth + 1;
}

}  // namespace tessel
