#pragma once
// The raster picture every decoder delivers into. Its image is shared by reference count between
// bitmaps that copied each other, and copied on the first change made through any of them.

#include <cstdint>
#include <memory>

#include "tessel/Export.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"

namespace tessel {

enum class TPixelFormat { pfDevice, pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit };
enum class TTransparentMode { tmAuto, tmFixed };
enum class TBitmapHandleType { bmDIB, bmDDB };

// The "default" transparent colour: automatic mode.
constexpr platform::COLORREF clDefault = 0x20000000;
constexpr platform::COLORREF clNone = 0x1FFFFFFF;

// The image bitmaps share.
struct TESSEL_API TBitmapImage {
  std::unique_ptr<platform::Bitmap> handle;  // null while the bitmap is empty
  std::unique_ptr<platform::Bitmap> mask;    // cached transparency mask
  platform::COLORREF maskColor = 0;          // the transparent colour the mask was built for
  std::unique_ptr<platform::Palette> palette;
  int32_t width = 0;
  int32_t height = 0;
};

class TESSEL_API TBitmap : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TBitmap)

 public:
  TBitmap();
  ~TBitmap() override;

  void CopyFrom(TPersistent* source) override;
  void NotifyChanged(TPersistent* sender) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool IsEmpty() override;
  int32_t HeightOf() override;
  platform::HPALETTE PaletteOf() override;
  int32_t WidthOf() override;
  void ReadStoredData(TStream& stream) override;
  void ResizeHeight(int32_t value) override;
  void ChangePalette(platform::HPALETTE palette) override;
  void ResizeWidth(int32_t value) override;
  void WriteStoredData(TStream& stream) override;
  // Reads a bitmap file from the stream's position to its end; nothing left gives an empty bitmap.
  void LoadStream(TStream& stream) override;
  // Writes a bitmap file in the bitmap's own pixel format.
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;
  // The bitmap's own virtual operations.
  virtual platform::HBITMAP HandleOf();
  virtual platform::HBITMAP MaskHandleOf();
  virtual void ChangeHandleType(TBitmapHandleType type);

  void SetSize(int32_t width, int32_t height);
  TPixelFormat PixelFormat();
  void SetPixelFormat(TPixelFormat format);
  TBitmapHandleType HandleType();
  bool Monochrome();
  // Row `row` counted from the top; EInvalidGraphicOperation outside the image.
  uint8_t* ScanLine(int32_t row);
  // Takes ownership of a palette for the image.
  void SetPalette(std::unique_ptr<platform::Palette> palette);

  TCanvas& Canvas();
  bool HasCanvas() const { return canvas_ != nullptr; }

  // Transparency: the colour (clDefault: automatic), the mode and the effective colour as RGB.
  platform::COLORREF TransparentColor();
  void SetTransparentColor(platform::COLORREF color);
  TTransparentMode TransparentMode() const { return transparentMode_; }
  void SetTransparentMode(TTransparentMode mode);
  void SetTransparent(bool value) { ChangeTransparent(value); }

  // Takes a decoded surface as the bitmap's new, unshared image (decoders deliver this way).
  void AssignHandle(std::unique_ptr<platform::Bitmap> handle,
                    std::unique_ptr<platform::Palette> palette = nullptr);
  // True when this bitmap and `other` share one image.
  bool SharesImageWith(const TBitmap& other) const { return image_ == other.image_; }

 private:
  class BitmapCanvas;
  friend class BitmapCanvas;

  // Gives this bitmap an unshared image before a change (under the library-wide lock).
  void Changing();
  void ReplaceImage(std::shared_ptr<TBitmapImage> image);
  void MakeHandle();
  void FreeCanvasContext();

  std::shared_ptr<TBitmapImage> image_;
  std::unique_ptr<TCanvas> canvas_;
  TPixelFormat pendingFormat_ = TPixelFormat::pfDevice;
  platform::COLORREF transparentColor_ = clDefault;
  TTransparentMode transparentMode_ = TTransparentMode::tmAuto;
};

}  // namespace tessel
