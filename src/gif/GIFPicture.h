#pragma once
// A GIF picture: the file's header (logical screen and global colours) and its frames, read from
// a stream and drawn as a TGraphic.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFHeader.h"
#include "gif/GIFItem.h"
#include "gif/GIFSubImage.h"
#include "tessel/graphics/Graphic.h"

namespace tessel {

// (sender, severity, message); severity is always 1.
using TGIFWarningEvent =
    std::function<void(TPersistent* sender, int32_t severity, const std::string& message)>;

// When set, every frame builds its bitmap as soon as its pixels are decoded.
extern bool RenderWhileLoading;

class TGIFPicture : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TGIFPicture)

 public:
  TGIFPicture();
  ~TGIFPicture() override;

  void CopyTo(TPersistent* target) override;
  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool SameContent(TGraphic* other) override { return other == this; }
  bool IsEmpty() override { return frameList_->Count() == 0; }
  int32_t HeightOf() override { return fileHeader_->ScreenDescriptor.ScreenHeight; }
  platform::HPALETTE PaletteOf() override;
  int32_t WidthOf() override { return fileHeader_->ScreenDescriptor.ScreenWidth; }
  void ResizeHeight(int32_t value) override;
  void ChangePalette(platform::HPALETTE palette) override;
  void ResizeWidth(int32_t value) override;
  // Clears the picture and reads a GIF file from the stream's position. On failure the frames
  // read before it stay and the stream is back where it was.
  void LoadStream(TStream& stream) override;
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;
  // The picture's own virtual operation: passes a warning to WarningHandler, if any.
  virtual void Warning(TPersistent* sender, int32_t severity, const std::string& message);

  // Stops the painters, drops the snapshot, frees every frame and resets the header.
  void Clear();
  void StopPainters();
  void DropSnapshot();

  // The screen flags the writer stores: global table, sort flag, resolution and size code.
  uint8_t ComputeScreenFlags() const;
  TGIFVersion ImageVersion() const;
  int32_t PixelBits() const;
  int32_t ResolutionBits() const;
  platform::COLORREF BackgroundRGB() { return fileHeader_->BackgroundRGB(); }
  TGIFFrameList& FrameList() { return *frameList_; }
  const TGIFFrameList& FrameList() const { return *frameList_; }
  TGIFHeader& FileHeader() { return *fileHeader_; }
  const TGIFHeader& FileHeader() const { return *fileHeader_; }

  TGIFWarningEvent WarningHandler;

 private:
  std::unique_ptr<TGIFFrameList> frameList_;
  std::unique_ptr<TGIFHeader> fileHeader_;
};

}  // namespace tessel
