/*
 * Holds one GIF frame: its descriptor, local colour table, extensions and a buffer of one index
 * byte a pixel, and reads frames from a stream. TGIFFrameList::LoadFromStream peeks each block and
 * hands every extension or image block to a new frame, whose LoadFromStream reads extensions, then
 * descriptor, colours and pixels. The pixel buffer follows the descriptor's width and height.
 * SetFrameBounds also grows the owning picture's screen to hold the frame.
 */
#include "gif/GIFSubImage.h"

#include <array>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFStreamIO.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

// Largest pixel count AllocatePixels will take; a bigger frame fails with an out-of-memory error.
uint32_t MaxFramePixels = 0x7FFFFFFF;

namespace {

// Block markers from the GIF format: extension, image descriptor and end of file.
constexpr uint8_t kExtensionIntroducer = 0x21;
constexpr uint8_t kImageSeparator = 0x2C;
constexpr uint8_t kTrailer = 0x3B;

// Load progress as a rounded percentage of the stream; 64-bit, since streams may pass 2 GiB.
uint8_t PercentOf(int64_t position, int64_t size) {
  if (size <= 0) return 0;
  // Rounded to the nearest percent: position 2 of 3 bytes gives (200 + 1) / 3 = 67.
  const int64_t percent = (position * 100 + size / 2) / size;
  return static_cast<uint8_t>(percent < 0 ? 0 : percent > 100 ? 100 : percent);
}

}  // namespace

TGIFSubImage::TGIFSubImage(TGIFPicture* ownerImage)
    : TGIFItem(ownerImage), localColors_(this), frameExtensions_(ownerImage) {}

TGIFSubImage::~TGIFSubImage() {
  // Graphic control extensions reach back into this frame when they go, so they go first.
  frameExtensions_.Clear();
}

// 89a is needed when the local table is sorted or the frame has any extension; otherwise 87a.
TGIFVersion TGIFSubImage::NeededVersion() const {
  return localColors_.IsSorted() || frameExtensions_.Count() > 0 ? Version89a : Version87a;
}

void TGIFSubImage::Clear() {
  frameExtensions_.Clear();
  localColors_.ClearColors();
  ReleasePixels();
  Descriptor.ImageHeight = 0;
  Descriptor.ImageWidth = 0;
  hasTransparency_ = false;
  frameControl_ = nullptr;
  DropFrameBitmap();
  DropFrameMask();
}

// Falls back from the local table to the picture's global table; with neither, the empty local
// table is returned.
TGIFColorMap& TGIFSubImage::ActiveColors() {
  if (localColors_.EntryCount() > 0) return localColors_;
  if (ownerImage_ && ownerImage_->FileHeader().GlobalColors().EntryCount() > 0)
    return ownerImage_->FileHeader().GlobalColors();
  return localColors_;
}

bool TGIFSubImage::IsEmptyFrame() const {
  return !pixels_ || pixelCount_ == 0 || Descriptor.ImageHeight == 0 || Descriptor.ImageWidth == 0;
}

platform::RECT TGIFSubImage::FrameRect() const {
  return {Descriptor.ImageLeft, Descriptor.ImageTop, Descriptor.ImageLeft + Descriptor.ImageWidth,
          Descriptor.ImageTop + Descriptor.ImageHeight};
}

uint8_t TGIFSubImage::PixelAt(int32_t x, int32_t y) {
  if (x < 0 || x > Descriptor.ImageWidth - 1) RaiseGIFError(gifmsg::kInvalidPixelCoordinates);
  return RowAt(y)[x];
}

// Pixels are allocated on first use; rows are ImageWidth bytes, so with width 100 row 3 starts at
// byte 300.
uint8_t* TGIFSubImage::RowAt(int32_t y) {
  if (y < 0 || y > Descriptor.ImageHeight - 1) RaiseGIFError(gifmsg::kInvalidPixelCoordinates);
  EnsurePixels();
  return pixels_.get() + static_cast<size_t>(y) * Descriptor.ImageWidth;
}

void TGIFSubImage::EnsurePixels() {
  if (!pixels_) AllocatePixels();
  if (pixelCount_ == 0) RaiseGIFError(gifmsg::kImageEmpty);
}

void TGIFSubImage::AllocatePixels() {
  ReleasePixels();
  // Computed in 32 bits, where 65535 × 65535 still fits. The buffer starts zeroed, and a zero size
  // leaves no buffer at all.
  const uint32_t size = uint32_t{Descriptor.ImageWidth} * Descriptor.ImageHeight;
  if (size == 0) return;
  if (size > MaxFramePixels) OutOfMemoryError();
  pixels_.reset(static_cast<uint8_t*>(std::calloc(size, 1)));
  if (!pixels_) OutOfMemoryError();
  pixelCount_ = size;
}

void TGIFSubImage::ReleasePixels() {
  pixels_.reset();
  pixelCount_ = 0;
}

// A new width or height replaces the pixels with a zeroed buffer. The owning screen grows to fit:
// on a 100-wide screen, left 90 width 20 warns and widens it to 110, while a screen of width 0
// grows without a warning.
void TGIFSubImage::SetFrameBounds(int32_t left, int32_t top, int32_t width, int32_t height) {
  const bool resized = width != Descriptor.ImageWidth || height != Descriptor.ImageHeight;
  Descriptor.ImageLeft = static_cast<uint16_t>(left);
  Descriptor.ImageTop = static_cast<uint16_t>(top);
  Descriptor.ImageWidth = static_cast<uint16_t>(width);
  Descriptor.ImageHeight = static_cast<uint16_t>(height);
  if (resized) {
    DropFrameBitmap();
    DropFrameMask();
    AllocatePixels();
  }
  if (!ownerImage_) return;
  bool warned = false;
  if (ownerImage_->WidthOf() < left + width) {
    if (ownerImage_->WidthOf() > 0) {
      ReportWarning(kGIFWarningSeverity, gifmsg::kWidthTooSmall);
      warned = true;
    }
    ownerImage_->ResizeWidth(left + width);
  }
  if (ownerImage_->HeightOf() < top + height) {
    if (ownerImage_->HeightOf() > 0) {
      ReportWarning(kGIFWarningSeverity, gifmsg::kHeightTooSmall);
      warned = true;
    }
    ownerImage_->ResizeHeight(top + height);
  }
  if (warned) ReportWarning(kGIFWarningSeverity, gifmsg::kExceedsScreen);
}

// A frame may end after its extensions, at end of stream, a trailer or a zero byte, and then holds
// no image. A descriptor with zero width or height takes the screen's size, with a warning.
void TGIFSubImage::LoadFromStream(TStream& stream) {
  Clear();
  frameExtensions_.LoadFromStream(stream, *this);

  const int next = ReadOneByte(stream);
  if (next < 0) return;
  stream.Seek(-1, SeekOrigin::soCurrent);
  if (next == kTrailer || next == 0x00) return;  // extensions without an image

  std::array<uint8_t, 10> descriptor;
  ReadExact(stream, descriptor);
  Descriptor.Separator = descriptor[0];
  Descriptor.ImageLeft = ReadLE16(descriptor, 1);
  Descriptor.ImageTop = ReadLE16(descriptor, 3);
  Descriptor.ImageWidth = ReadLE16(descriptor, 5);
  Descriptor.ImageHeight = ReadLE16(descriptor, 7);
  Descriptor.ImageFlags = descriptor[9];
  if ((Descriptor.ImageWidth == 0 || Descriptor.ImageHeight == 0) && ownerImage_) {
    Descriptor.ImageHeight = static_cast<uint16_t>(ownerImage_->HeightOf());
    Descriptor.ImageWidth = static_cast<uint16_t>(ownerImage_->WidthOf());
    ReportWarning(kGIFWarningSeverity, gifmsg::kExceedsScreen);
  }
  if (Descriptor.ImageFlags & 0x80)
    localColors_.ReadEntries(stream, 2 << (Descriptor.ImageFlags & 7));
  DecodePixels(stream);
  if (RenderWhileLoading) RenderFrame();
}

// Each block's first byte is peeked and put back; zero bytes between blocks are skipped, and an
// unknown byte warns and ends the list.
void TGIFFrameList::LoadFromStream(TStream& stream, TGIFPicture& image) {
  for (;;) {
    int byte = ReadOneByte(stream);
    while (byte == 0x00) byte = ReadOneByte(stream);
    if (byte < 0) return;  // a missing trailer is accepted
    stream.Seek(-1, SeekOrigin::soCurrent);
    if (byte == kTrailer) return;
    if (byte != kExtensionIntroducer && byte != kImageSeparator) {
      ReportWarning(kGIFWarningSeverity, gifmsg::kUnknownBlockType);
      return;
    }
    auto frame = std::make_unique<TGIFSubImage>(&image);
    frame->LoadFromStream(stream);
    Add(std::move(frame));
    image.Progress(this, TProgressStage::psRunning, PercentOf(stream.Position(), stream.Size()),
                   RenderWhileLoading, {}, gifmsg::kLoading);
  }
}

}  // namespace tessel
