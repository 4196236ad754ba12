/*
 * Holds a GIF picture as a header and an owned frame list and derives file-wide values from them.
 * Version, pixel bits and resolution bits are the largest values over the header and all frames.
 * The screen flags are built from those and from the global table. Item warnings reach
 * WarningHandler when one is set and are dropped otherwise.
 */
#include "tessel/gif/GIFPicture.h"

#include <algorithm>

#include "gif/GIFException.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"

namespace tessel {

namespace {

std::unique_ptr<TGraphic> CreateGIFPicture() {
  return std::make_unique<TGIFPicture>();
}

}  // namespace

bool RenderWhileLoading = false;

const TGraphicClass& TGIFPicture::StaticClass() {
  static const TGraphicClass gifClass{"TGIFPicture", &TGraphic::StaticClass(), &CreateGIFPicture};
  return gifClass;
}

TGIFPicture::TGIFPicture()
    : frameList_(std::make_unique<TGIFFrameList>(this)),
      fileHeader_(std::make_unique<TGIFHeader>(this)) {}

TGIFPicture::~TGIFPicture() {
  Clear();
}

void TGIFPicture::Warning(TPersistent* sender, int32_t severity, const std::string& message) {
  if (WarningHandler) WarningHandler(sender, severity, message);
}

void TGIFPicture::Clear() {
  StopPainters();
  DropSnapshot();
  frameList_->Clear();
  fileHeader_->GlobalColors().ClearColors();
  fileHeader_->ScreenDescriptor.ScreenWidth = 0;
  fileHeader_->ScreenDescriptor.ScreenHeight = 0;
  // Recomputed after the frames and global colours are gone, so the global-table bit is off; the
  // background index and aspect code are kept.
  fileHeader_->ScreenDescriptor.ScreenFlags = ComputeScreenFlags();
  ChangePalette(nullptr);
}

uint8_t TGIFPicture::ComputeScreenFlags() const {
  const TGIFGlobalColorMap& globals = fileHeader_->GlobalColors();
  int32_t flags = 0;
  if (globals.EntryCount() > 0) {
    flags = 0x80;
    if (globals.IsSorted()) flags |= 0x08;
  }
  // Resolution goes to bits 4-6 and pixel bits minus one to bits 0-2: resolution 3 with 8 pixel
  // bits gives 0x37, or 0xB7 with a global table.
  flags |= (ResolutionBits() * 16) & 0x70;
  flags |= (PixelBits() - 1) & 7;
  return static_cast<uint8_t>(flags);
}

bool TGIFPicture::IsEmpty() {
  return frameList_->Count() == 0;
}

int32_t TGIFPicture::HeightOf() {
  return fileHeader_->ScreenDescriptor.ScreenHeight;
}

int32_t TGIFPicture::WidthOf() {
  return fileHeader_->ScreenDescriptor.ScreenWidth;
}

platform::COLORREF TGIFPicture::BackgroundRGB() {
  return fileHeader_->BackgroundRGB();
}

TGIFVersion TGIFPicture::ImageVersion() const {
  TGIFVersion version = VersionUnknown;
  // Stops as soon as 89a is reached; with no frames the result stays VersionUnknown.
  for (int32_t i = 0; i < frameList_->Count() && version < Version89a; ++i)
    version = std::max(version, frameList_->FrameAt(i).NeededVersion());
  return version;
}

int32_t TGIFPicture::PixelBits() const {
  // The header's value is the floor, and frames can only raise it.
  int32_t bits = fileHeader_->PixelBits();
  for (int32_t i = 0; i < frameList_->Count(); ++i)
    bits = std::max(bits, frameList_->FrameAt(i).PixelBits());
  return bits;
}

int32_t TGIFPicture::ResolutionBits() const {
  int32_t bits = fileHeader_->ResolutionBits();
  for (int32_t i = 0; i < frameList_->Count(); ++i)
    bits = std::max(bits, frameList_->FrameAt(i).ResolutionBits());
  return bits;
}

}  // namespace tessel
