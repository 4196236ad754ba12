#pragma once
// The one way a decoder makes a picture: a surface of a pixel format and size (its limits checked
// here, once), rows to fill, a colour table and palette, and a transparency mask beside it; the
// result goes to a TBitmap without a copy, or out as plain surfaces where no TBitmap wants it.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "tessel/Export.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"

namespace tessel {

// What the pixels of a new picture hold before the caller writes them. pcOverwritten is for a
// caller that writes every byte of every row (padding included) before any is read: it may get
// recycled memory, which is faster than fresh zeroed pages.
enum class TPixelContents { pcZeroed, pcOverwritten };

// The transparency mask kept beside a picture.
enum class TMaskKind {
  mkMonochrome,  // 1 bit per pixel, bit 1: transparent (an icon's AND mask, a GIF frame's mask)
  mkAlpha,       // 8 bits per pixel, 255 minus alpha, grey colour table (the PNG graphic's mask)
};

struct TPictureOptions {
  TPixelContents contents = TPixelContents::pcZeroed;
  // Rows stored top row first; the default stores them bottom-up, as most bitmap files do.
  bool topDown = false;
  // Red, green and blue channel masks of a 16 or 32-bit picture whose layout is not the format's
  // own (bit-field bitmap files).
  std::optional<std::array<uint32_t, 3>> channelMasks;
};

class TESSEL_API TPictureBuilder {
 public:
  // A picture of the format (pfDevice: the screen's) and size. EInvalidGraphic
  // ("ビットマップイメージが不正です") for a width or height below 1 or unusable channel masks;
  // EOutOfMemory when the pixels pass 2^31 - 1 bytes or memory runs out. Indexed formats start
  // with the format's standard colours: black and white, the 16 VGA colours, the halftone palette.
  TPictureBuilder(TPixelFormat format, int32_t width, int32_t height,
                  const TPictureOptions& options = {});
  // A copy of the source's pixels converted to the format; EInvalidGraphic for an empty source.
  TPictureBuilder(TBitmap& source, TPixelFormat format);
  ~TPictureBuilder();
  TPictureBuilder(TPictureBuilder&&) noexcept;
  TPictureBuilder& operator=(TPictureBuilder&&) noexcept;

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  uint16_t BitsPerPixel() const { return bitsPerPixel_; }
  // Bytes of a row that hold pixels; a row is Stride() bytes, the rest padding.
  size_t PixelBytes() const { return (static_cast<size_t>(width_) * bitsPerPixel_ + 7) / 8; }
  size_t Stride() const { return stride_; }

  // Row `y` counted from the top, Stride() bytes. Rows keep addressing the picture after it was
  // handed to a TBitmap, until that bitmap changes its image. EInvalidGraphicOperation outside.
  std::span<uint8_t> Row(int32_t y) {
    CheckRow(y);
    return {bits_ + stride_ * static_cast<size_t>(topDown_ ? y : height_ - 1 - y), stride_};
  }
  // Every row in storage order (bottom row first unless top-down), as a bitmap file holds them.
  std::span<uint8_t> Pixels() { return {bits_, stride_ * static_cast<size_t>(height_)}; }

  // Colour table entries: an indexed picture's table takes the first 2^bits of them (fewer stay
  // fewer), and the bitmap's palette all of them (for a deeper picture, a suggested palette). No
  // entries leave the picture without a palette, and an indexed one without colours. Set before
  // the picture is handed over.
  void SetPalette(std::span<const platform::RGBQUAD> colors);

  // Makes the mask, zeroed unless `contents` says otherwise. Same limits and errors as the
  // picture's.
  void AddMask(TMaskKind kind, TPixelContents contents = TPixelContents::pcZeroed);
  bool HasMask() const { return maskBits_ != nullptr; }
  // Mask row `y` counted from the top, the mask's stride in bytes; EInvalidGraphicOperation
  // outside the mask or without one.
  std::span<uint8_t> MaskRow(int32_t y) {
    if (!maskBits_) RowOutOfRange();
    CheckRow(y);
    return {maskBits_ + maskStride_ * static_cast<size_t>(maskTopDown_ ? y : height_ - 1 - y),
            maskStride_};
  }

  // Hands the picture and its palette to the bitmap, which takes them over as its new image.
  void AssignTo(TBitmap& bitmap);
  // Hands the mask to a bitmap of its own (the PNG graphic keeps its alpha that way).
  void AssignMaskTo(TBitmap& mask);
  // The surfaces themselves, where the taker is not a TBitmap (icons, GIF frame masks).
  std::unique_ptr<platform::Bitmap> TakeSurface();
  std::unique_ptr<platform::Bitmap> TakeMask();

 private:
  void Adopt(std::unique_ptr<platform::Bitmap> surface);
  void GiveStandardColors();
  void CheckRow(int32_t y) const {
    if (y < 0 || y >= height_) RowOutOfRange();
  }
  [[noreturn]] static void RowOutOfRange();

  std::unique_ptr<platform::Bitmap> surface_;
  std::unique_ptr<platform::Bitmap> mask_;
  std::unique_ptr<platform::Palette> palette_;
  uint8_t* bits_ = nullptr;
  uint8_t* maskBits_ = nullptr;
  size_t stride_ = 0;
  size_t maskStride_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
  TPixelFormat format_ = TPixelFormat::pfDevice;
  uint16_t bitsPerPixel_ = 0;
  bool topDown_ = false;
  bool colorsSet_ = false;  // by SetPalette or the conversion; else the standard ones at delivery
  bool maskTopDown_ = false;
};

// A logical palette of the entries; none for no entries.
TESSEL_API std::unique_ptr<platform::Palette> MakePalette(
    std::span<const platform::PALETTEENTRY> entries);
// The same from colour table entries (blue, green, red), each entry given `flags`.
TESSEL_API std::unique_ptr<platform::Palette> MakePalette(std::span<const platform::RGBQUAD> table,
                                                          uint8_t flags = 0);

}  // namespace tessel
