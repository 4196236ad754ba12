/*
 * Maps a reader's or writer's percentage onto the bitmap listener's progress stages, reporting
 * nothing without a bitmap or listener.
 */
#include "png/BitmapProgress.h"

namespace tessel {

void ReportBitmapProgress(TBitmap* bitmap, int32_t percent) {
  if (!bitmap || !bitmap->OnProgress) return;
  TProgressStage stage = TProgressStage::psRunning;
  if (percent == 0) {
    stage = TProgressStage::psStarting;
  } else if (percent < 1 || percent > 99) {
    stage = TProgressStage::psEnding;
    percent = 100;
  }
  bitmap->OnProgress(bitmap, stage, static_cast<uint8_t>(percent), false, platform::RECT{}, {});
}

}  // namespace tessel
