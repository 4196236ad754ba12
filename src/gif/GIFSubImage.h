#pragma once
// One frame of a GIF picture: its image descriptor, local colour table, colour indices and the
// extensions that preceded it in the file, plus the rendering caches built from them.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtension.h"
#include "gif/GIFItem.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"

namespace tessel {

class TGIFGraphicControlExtension;
class TCanvas;

// The 10-byte image descriptor, as stored.
struct TGIFImageDescriptor {
  uint8_t Separator = 0x2C;
  uint16_t ImageLeft = 0;
  uint16_t ImageTop = 0;
  uint16_t ImageWidth = 0;
  uint16_t ImageHeight = 0;
  uint8_t ImageFlags = 0;  // bit 7 local table; 6 interlaced; 5 sorted; 0-2 size code
};

// Frame pixels come from calloc: zeroed pages cost nothing until the decoder writes them.
struct TGIFPixelsDeleter {
  void operator()(uint8_t* p) const { std::free(p); }
};
using TGIFPixelBuffer = std::unique_ptr<uint8_t[], TGIFPixelsDeleter>;

class TGIFSubImage : public TGIFItem {
 public:
  explicit TGIFSubImage(TGIFPicture* ownerImage);
  ~TGIFSubImage() override;
  const char* ClassName() const noexcept override { return "TGIFSubImage"; }

  TGIFVersion NeededVersion() const override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The frame's bitmap for a TBitmap target; anything else gets the base behaviour.
  void CopyTo(TPersistent* target) override;

  void Clear();
  int32_t PixelBits() const { return localColors_.PixelBits(); }
  int32_t ResolutionBits() const { return localColors_.ResolutionBits(); }
  // The local colours when there are any, else the global ones when there are any, else the
  // (empty) local map.
  TGIFColorMap& ActiveColors();
  bool IsInterlaced() const { return (Descriptor.ImageFlags & 0x40) != 0; }
  bool IsEmptyFrame() const;
  platform::RECT FrameRect() const;

  // Pixel access. Rows are ImageWidth bytes, top row first, without padding.
  uint8_t* Pixels() const { return pixels_.get(); }
  uint32_t PixelCount() const { return pixelCount_; }
  uint8_t PixelAt(int32_t x, int32_t y);
  uint8_t* RowAt(int32_t y);
  void EnsurePixels();
  // A zeroed buffer of ImageWidth x ImageHeight bytes (none for zero); EOutOfMemory when it
  // cannot be had.
  void AllocatePixels();
  void ReleasePixels();
  void SetFrameBounds(int32_t left, int32_t top, int32_t width, int32_t height);
  // Reads the LZW-coded image data into the pixels.
  void DecodePixels(TStream& stream);

  TGIFLocalColorMap& LocalColors() { return localColors_; }
  const TGIFLocalColorMap& LocalColors() const { return localColors_; }
  TGIFExtensionList& FrameExtensions() { return frameExtensions_; }
  const TGIFExtensionList& FrameExtensions() const { return frameExtensions_; }
  bool HasTransparency() const { return hasTransparency_; }
  void SetHasTransparency(bool value) { hasTransparency_ = value; }
  TGIFGraphicControlExtension* FrameControl() const { return frameControl_; }
  void SetFrameControl(TGIFGraphicControlExtension* control) { frameControl_ = control; }

  // Rendering caches and the operations that build and drop them.
  TBitmap* RenderFrame();
  void DropFrameBitmap();
  void DropFrameMask();
  // Takes over `palette` as the frame's palette (a handle no one else owns); a frame bitmap drawn
  // with another handle is dropped.
  void ChangePalette(platform::HPALETTE palette);
  // Builds the mask now when it is still to be built; whether the frame has one.
  bool HasFrameMask();
  // The palette the frame is drawn with.
  platform::HPALETTE FramePaletteOf();
  // `rect` stands for the whole logical screen; the frame lands at its own place in it.
  void PaintFrame(TCanvas& canvas, const platform::RECT& rect, bool transparent, bool tile);
  // Draws the frame into `rect` itself, or tiles it over `rect` at its own size.
  void StretchFrame(TCanvas& canvas, const platform::RECT& rect, bool transparent, bool tile);
  platform::RECT MapFrameRect(const platform::RECT& rect);

  TGIFImageDescriptor Descriptor;

  std::unique_ptr<TBitmap> FrameBitmap;
  std::unique_ptr<platform::Bitmap> FrameMask;  // monochrome, 1 = transparent
  bool MaskPending = true;
  std::unique_ptr<platform::Palette> FramePalette;

 private:
  TGIFPixelBuffer pixels_;
  uint32_t pixelCount_ = 0;
  TGIFLocalColorMap localColors_;
  TGIFExtensionList frameExtensions_;
  bool hasTransparency_ = false;
  TGIFGraphicControlExtension* frameControl_ = nullptr;
};

class TGIFFrameList : public TGIFList<TGIFSubImage> {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const noexcept override { return "TGIFFrameList"; }

  TGIFSubImage& FrameAt(int32_t index) const { return Items(index); }
  // The block loop: frames up to the trailer, the end of the stream or an unknown block.
  void LoadFromStream(TStream& stream, TGIFPicture& image);
};

}  // namespace tessel
