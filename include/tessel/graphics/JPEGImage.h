#pragma once
// The JPEG picture: the compressed data kept as read, the header read at once, and the picture
// decoded by libjpeg into a bitmap of its own when something first needs its pixels.

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/Export.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

// Raised with "JPEG エラー #%d" and libjpeg's message code; Code() gives the code.
class TESSEL_API EJPEG : public EInvalidGraphic {
 public:
  explicit EJPEG(int code);
  const char* ClassName() const noexcept override { return "EJPEG"; }
  int Code() const noexcept { return code_; }

 private:
  int code_;
};

// The output depth: 24-bit colour, or 8 bits through a palette of at most 236 colours.
enum class TJPEGPixelFormat { jf24Bit, jf8Bit };

// The colour space of the compressed data, as libjpeg reads it from the markers.
enum class TJPEGColorSpace { jcUnknown, jcGrayscale, jcYCbCr, jcRGB, jcCMYK, jcYCCK };

struct TESSEL_API TJPEGComponent {
  int32_t Id = 0;
  int32_t HorizontalSampling = 1;
  int32_t VerticalSampling = 1;
};

// What the header says, up to the first scan.
struct TESSEL_API TJPEGDescription {
  int32_t Width = 0;
  int32_t Height = 0;
  TJPEGColorSpace ColorSpace = TJPEGColorSpace::jcUnknown;
  std::vector<TJPEGComponent> Components;
  bool Progressive = false;
  bool MultipleScans = false;  // progressive, or sequential with a scan per component
  bool Arithmetic = false;
  uint32_t RestartInterval = 0;  // MCUs between restart markers; 0 for none
  bool AdobeMarker = false;      // CMYK and YCCK data with it are stored inverted
};

class TESSEL_API TJPEGImage : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TJPEGImage)

 public:
  TJPEGImage();
  ~TJPEGImage() override;

  // A TBitmap target shares the decoded bitmap; others raise EConvertError.
  void CopyTo(TPersistent* target) override;
  // Takes another JPEG picture's data and settings (and its decoded bitmap, shared).
  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool SameContent(TGraphic* other) override;
  bool IsEmpty() override;
  int32_t HeightOf() override;
  // The quantiser's palette of an 8-bit picture (decoding it); none for 24 bits.
  platform::HPALETTE PaletteOf() override;
  int32_t WidthOf() override;
  // Stored data: a 32-bit little-endian byte count, then the JPEG data.
  void ReadStoredData(TStream& stream) override;
  // Compressed data keep their size: resizing does nothing.
  void ResizeHeight(int32_t value) override;
  void ChangePalette(platform::HPALETTE palette) override;
  void ResizeWidth(int32_t value) override;
  void WriteStoredData(TStream& stream) override;
  // Keeps the rest of the stream and reads its header (EJPEG when the header is corrupt); nothing
  // left gives an empty picture.
  void LoadStream(TStream& stream) override;
  // Writes the kept data back unchanged.
  void SaveStream(TStream& stream) override;
  // No clipboard format carries JPEG data: EInvalidGraphic.
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  // Puts the decoded bitmap on the clipboard.
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;

  // The output depth of new pictures, decided from the screen when the library starts.
  static TJPEGPixelFormat DefaultPixelFormat();
  static void SetDefaultPixelFormat(TJPEGPixelFormat format);

  TJPEGPixelFormat PixelFormat() const { return pixelFormat_; }
  // A new depth drops the decoded bitmap; the next need decodes again.
  void SetPixelFormat(TJPEGPixelFormat format);
  // The format decoding gives: 8 bits for greyscale data and for colour at jf8Bit; 24 bits
  // otherwise (CMYK and YCCK always, as they are converted to RGB after libjpeg).
  TPixelFormat OutputFormat() const;
  bool Grayscale() const { return description_.ColorSpace == TJPEGColorSpace::jcGrayscale; }
  bool ProgressiveEncoding() const { return description_.MultipleScans; }
  const TJPEGDescription& Description() const { return description_; }
  std::span<const uint8_t> Data() const { return data_; }

  // The decoded picture, decoded now unless it was already (EJPEG for corrupt image data).
  TBitmap& Bitmap();

 private:
  // Keeps `count` bytes of the stream and reads their header.
  void Load(TStream& stream, int64_t count);

  std::vector<uint8_t> data_;
  TJPEGDescription description_;
  TJPEGPixelFormat pixelFormat_;
  std::unique_ptr<TBitmap> bitmap_;  // null until decoded
};

}  // namespace tessel
