#pragma once
// The part of a picture writer that is not about the file format: the source bitmap and progress
// relayed to its listener.

#include "png/KAUWriteStream.h"
#include "tessel/graphics/Bitmap.h"

namespace tessel {

class TKAUCustomGraphicWriteStream : public TKAUCustomWriteStream {
 public:
  // Writes the bitmap (not owned) to the destination from its position, then flushes.
  void SaveImage(TBitmap& bitmap, TStream& destination);

 protected:
  bool DoProgress(int32_t percent) override;
  virtual void WriteImage() = 0;

  TBitmap& Bitmap() const { return *bitmap_; }

 private:
  TBitmap* bitmap_ = nullptr;
};

}  // namespace tessel
