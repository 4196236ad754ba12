/*
 * Keeps the bitmap being saved, so the subclass's WriteImage can read it and progress reaches that
 * bitmap's listener.
 */
#include "png/KAUGraphicWriteStream.h"

#include "png/BitmapProgress.h"

namespace tessel {

void TKAUCustomGraphicWriteStream::SaveImage(TBitmap& bitmap, TStream& destination) {
  Open(destination);
  bitmap_ = &bitmap;
  WriteImage();
  Flush();
}

bool TKAUCustomGraphicWriteStream::DoProgress(int32_t percent) {
  ReportBitmapProgress(bitmap_, percent);
  return false;
}

}  // namespace tessel
