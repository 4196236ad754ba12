// Drawing operations of the GIF picture in their simplest form, so that the model builds and
// loads on its own; the rendering module replaces this file.

#include "gif/GIFException.h"
#include "gif/GIFPicture.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {

void TGIFPicture::CopyTo(TPersistent* target) {
  TGraphic::CopyTo(target);
}

void TGIFPicture::CopyFrom(TPersistent* source) {
  TGraphic::CopyFrom(source);
}

void TGIFPicture::Render(TCanvas&, const platform::RECT&) {}

platform::HPALETTE TGIFPicture::PaletteOf() {
  return nullptr;
}

void TGIFPicture::ChangePalette(platform::HPALETTE) {}

void TGIFPicture::ResizeWidth(int32_t value) {
  for (int32_t i = 0; i < frameList_->Count(); ++i) {
    const auto& descriptor = frameList_->FrameAt(i).Descriptor;
    if (descriptor.ImageLeft + descriptor.ImageWidth > value) RaiseGIFError(gifmsg::kWidthTooSmall);
  }
  fileHeader_->ScreenDescriptor.ScreenWidth = static_cast<uint16_t>(value);
}

void TGIFPicture::ResizeHeight(int32_t value) {
  for (int32_t i = 0; i < frameList_->Count(); ++i) {
    const auto& descriptor = frameList_->FrameAt(i).Descriptor;
    if (descriptor.ImageTop + descriptor.ImageHeight > value)
      RaiseGIFError(gifmsg::kHeightTooSmall);
  }
  fileHeader_->ScreenDescriptor.ScreenHeight = static_cast<uint16_t>(value);
}

void TGIFPicture::LoadClipboard(uint32_t, const std::vector<uint8_t>* data, platform::HPALETTE) {
  if (!data) return;
  TMemoryStream stream(*data);
  LoadStream(stream);
}

void TGIFPicture::SaveClipboard(uint32_t&, std::vector<uint8_t>&, platform::HPALETTE&) {}

void TGIFPicture::StopPainters() {}

void TGIFPicture::DropSnapshot() {}

}  // namespace tessel
