// A frame's bitmap, transparency mask and palette: built on first use from the colour indices and
// cached in the frame until something they depend on changes.

#include <array>
#include <cstring>

#include "gif/DIBWriter.h"
#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "graphics/ColorCube.h"
#include "graphics/Ditherer.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/PackedPixels.h"
#include "tessel/platform/MulDiv.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

namespace {

// The transparency mask of one build, made by the frame's writer: bit 1 at every pixel whose
// index is the transparent one, kept only when there is such a pixel.
class MaskBuilder {
 public:
  MaskBuilder(TDIBWriter& writer, uint8_t transparentIndex)
      : writer_(writer), transparent_(transparentIndex) {
    writer.AddMask();
  }

  bool IsTransparent(uint8_t index) const { return index == transparent_; }
  uint8_t* Line(int32_t row) { return writer_.MaskLineOf(row).data(); }
  void Mark(uint8_t* line, int32_t x) {
    packed::Set<1>(line, static_cast<size_t>(x), 1);
    any_ = true;
  }
  void MarkRow(int32_t row, const uint8_t* pixels, int32_t width) {
    bool seen = false;
    packed::PackRowWith<1>(writer_.MaskLineOf(row), static_cast<size_t>(width), [&](size_t x) {
      const bool hit = pixels[x] == transparent_;
      seen |= hit;
      return hit;
    });
    any_ = any_ || seen;
  }
  // The mask when some pixel was transparent, else none; after the image was delivered.
  std::unique_ptr<platform::Bitmap> Take() { return any_ ? writer_.TakeMask() : nullptr; }

 private:
  TDIBWriter& writer_;
  uint8_t transparent_;
  bool any_ = false;
};

void ReportRendering(TGIFSubImage& frame, int32_t row) {
  if (row % 32 != 0) return;
  frame.OwnerImage()->Progress(
      &frame, TProgressStage::psRunning,
      static_cast<uint8_t>(platform::MulDiv(row, 100, frame.Descriptor.ImageHeight)), false, {},
      gifmsg::kRendering);
}

// Whether this build makes the mask: only the first build after the mask was dropped does.
std::unique_ptr<MaskBuilder> StartMask(TGIFSubImage& frame, TDIBWriter& writer) {
  const bool wantMask = frame.MaskPending && frame.HasTransparency();
  frame.MaskPending = false;
  if (!wantMask) return nullptr;
  return std::make_unique<MaskBuilder>(
      writer, frame.FrameControl() ? frame.FrameControl()->TransparentIndex() : 0);
}

std::unique_ptr<TBitmap> BuildIndexedBitmap(TGIFSubImage& frame) {
  const int32_t width = frame.Descriptor.ImageWidth;
  const int32_t height = frame.Descriptor.ImageHeight;
  auto bitmap = std::make_unique<TBitmap>();
  TDIBWriter writer(*bitmap, frame.FramePaletteOf(), height, width, TPixelFormat::pf8bit);
  std::unique_ptr<MaskBuilder> mask = StartMask(frame, writer);
  const uint8_t* source = frame.Pixels();
  for (int32_t row = 0; row < height; ++row, source += width) {
    ReportRendering(frame, row);
    std::memcpy(writer.ScanLineOf(row).data(), source, static_cast<size_t>(width));
    if (mask) mask->MarkRow(row, source, width);
  }
  writer.FlushToBitmap();
  if (mask) frame.FrameMask = mask->Take();
  return bitmap;
}

std::unique_ptr<TBitmap> BuildDitheredBitmap(TGIFSubImage& frame) {
  const int32_t width = frame.Descriptor.ImageWidth;
  const int32_t height = frame.Descriptor.ImageHeight;
  auto bitmap = std::make_unique<TBitmap>();
  TDIBWriter writer(*bitmap, frame.FramePaletteOf(), height, width, TPixelFormat::pf8bit);
  std::unique_ptr<MaskBuilder> mask = StartMask(frame, writer);

  // Indices past the colour map stand for black, as they show in undithered frames.
  std::array<std::array<uint8_t, 3>, 256> colors{};
  const std::span<const uint8_t> entries = frame.ActiveColors().Entries();
  for (size_t i = 0; i < entries.size() / 3; ++i)
    colors[i] = {entries[3 * i], entries[3 * i + 1], entries[3 * i + 2]};
  // Transparent pixels hold the cube colour nearest to the transparent colour, which is what they
  // show when the frame is drawn without its mask.
  uint8_t fill = 0;
  if (mask) {
    const auto& t = colors[frame.FrameControl() ? frame.FrameControl()->TransparentIndex() : 0];
    std::array<int, 3> chosen;
    fill = TNetscapeColorLookup::NearestEntry(t[0], t[1], t[2], chosen);
  }

  TFloydSteinbergDitherer ditherer(width);
  const uint8_t* source = frame.Pixels();
  for (int32_t row = 0; row < height; ++row, source += width) {
    ReportRendering(frame, row);
    uint8_t* out = writer.ScanLineOf(row).data();
    uint8_t* maskLine = mask ? mask->Line(row) : nullptr;
    while (ditherer.ColumnIndex >= 0 && ditherer.ColumnIndex < width) {
      const int32_t x = ditherer.ColumnIndex;
      const uint8_t index = source[x];
      if (mask && mask->IsTransparent(index)) {
        mask->Mark(maskLine, x);
        out[x] = fill;
        ditherer.SkipPixel();
        continue;
      }
      const auto& c = colors[index];
      out[x] = ditherer.DitherPixel(c[0], c[1], c[2]);
    }
    ditherer.AdvanceRow();
  }
  writer.FlushToBitmap();
  if (mask) frame.FrameMask = mask->Take();
  return bitmap;
}

}  // namespace

TBitmap* TGIFSubImage::RenderFrame() {
  if (FrameBitmap) return FrameBitmap.get();
  if (IsEmptyFrame() ||
      PixelCount() < static_cast<uint32_t>(Descriptor.ImageWidth) * Descriptor.ImageHeight)
    return nullptr;
  TGIFPicture& image = *OwnerImage();
  image.Progress(this, TProgressStage::psStarting, 0, false, {}, gifmsg::kRendering);
  const auto finish = [&](uint8_t percent) {
    image.Progress(this, TProgressStage::psEnding, percent, image.PaletteModified(), {},
                   gifmsg::kRendering);
    if (image.PaletteModified()) image.NotifyChanged(this);
  };
  try {
    FrameBitmap = image.ShouldDither() ? BuildDitheredBitmap(*this) : BuildIndexedBitmap(*this);
  } catch (const EAbort&) {
    // A progress handler that aborts only cancels this build.
    finish(0);
    return nullptr;
  } catch (...) {
    finish(0);
    throw;
  }
  finish(100);
  return FrameBitmap.get();
}

bool TGIFSubImage::HasFrameMask() {
  if (MaskPending && HasTransparency()) {
    DropFrameBitmap();
    RenderFrame();
  }
  return FrameMask != nullptr;
}

void TGIFSubImage::DropFrameBitmap() {
  FrameBitmap.reset();
}

void TGIFSubImage::DropFrameMask() {
  FrameMask.reset();
  MaskPending = true;
}

platform::HPALETTE TGIFSubImage::FramePaletteOf() {
  if (FrameBitmap) {
    if (platform::HPALETTE palette = FrameBitmap->PaletteOf()) return palette;
  }
  if (FramePalette) return FramePalette.get();
  if (OwnerImage()->ShouldDither()) {
    FramePalette = CubePalette();
    return FramePalette.get();
  }
  if (LocalColors().EntryCount() == 0) return OwnerImage()->PaletteOf();
  FramePalette = LocalColors().MakePalette();
  return FramePalette.get();
}

void TGIFSubImage::ChangePalette(platform::HPALETTE palette) {
  if (palette == FramePalette.get()) return;
  FramePalette.reset(palette);
  if (!FrameBitmap || FrameBitmap->PaletteOf() == palette) return;
  DropFrameBitmap();
  OwnerImage()->SetPaletteModified(true);
  OwnerImage()->NotifyChanged(this);
}

void TGIFSubImage::CopyTo(TPersistent* target) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(target)) {
    bitmap->CopyFrom(RenderFrame());
    return;
  }
  TGIFItem::CopyTo(target);
}

}  // namespace tessel
