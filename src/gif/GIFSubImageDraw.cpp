// The frame's rendering caches in their simplest form, so that the model builds and loads on its
// own; the rendering module replaces this file.

#include "gif/GIFSubImage.h"

namespace tessel {

TBitmap* TGIFSubImage::RenderFrame() {
  return FrameBitmap.get();
}

void TGIFSubImage::DropFrameBitmap() {
  FrameBitmap.reset();
}

void TGIFSubImage::DropFrameMask() {
  FrameMask.reset();
  MaskPending = true;
}

void TGIFSubImage::ChangePalette(platform::HPALETTE) {
  FramePalette.reset();
  DropFrameBitmap();
}

void TGIFSubImage::CopyTo(TPersistent* target) {
  TGIFItem::CopyTo(target);
}

}  // namespace tessel
