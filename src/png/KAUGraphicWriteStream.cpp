#include "png/KAUGraphicWriteStream.h"

namespace tessel {

void TKAUCustomGraphicWriteStream::SaveImage(TBitmap& bitmap, TStream& destination) {
  Open(destination);
  bitmap_ = &bitmap;
  WriteImage();
  Flush();
}

bool TKAUCustomGraphicWriteStream::DoProgress(int32_t percent) {
  if (!bitmap_->OnProgress) return false;
  TProgressStage stage = TProgressStage::psRunning;
  if (percent == 0) {
    stage = TProgressStage::psStarting;
  } else if (percent < 1 || percent > 99) {
    stage = TProgressStage::psEnding;
    percent = 100;
  }
  bitmap_->OnProgress(bitmap_, stage, static_cast<uint8_t>(percent), false, platform::RECT{}, {});
  return false;
}

}  // namespace tessel
