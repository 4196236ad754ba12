#pragma once
// The PNG picture: the decoded picture in a bitmap of its own, an alpha channel beside it as an
// 8-bit mask (255 minus alpha), and the ancillary values of the last file read.

#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "tessel/Export.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

// Raised with the reader's English messages ("Read Header(PNG): Error ColorType", ...).
class TESSEL_API EKAUPNG : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
  const char* ClassName() const noexcept override { return "EKAUPNG"; }
};

// The tIME record: all zero after reading a file without one.
struct TESSEL_API TKAUPNGTime {
  uint16_t Year = 0;
  uint8_t Month = 0;
  uint8_t Day = 0;
  uint8_t Hour = 0;
  uint8_t Minute = 0;
  uint8_t Second = 0;
  friend bool operator==(const TKAUPNGTime&, const TKAUPNGTime&) = default;
};
// The eight cHRM values in file order, and the four gIFg bytes.
using TKAUPNGChromaticity = std::array<int32_t, 8>;
using TKAUPNGGifInfo = std::array<uint8_t, 4>;

class TESSEL_API TKAUPNG : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TKAUPNG)

 public:
  TKAUPNG();
  ~TKAUPNG() override;

  void CopyTo(TPersistent* target) override;
  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  // Same pixels, mask and kept values: the stored data of both, written with one time stamp.
  bool SameContent(TGraphic* other) override;
  bool IsEmpty() override;
  int32_t HeightOf() override;
  platform::HPALETTE PaletteOf() override;
  int32_t WidthOf() override;
  void ReadStoredData(TStream& stream) override;
  void ResizeHeight(int32_t value) override;
  void ChangePalette(platform::HPALETTE palette) override;
  void ChangeTransparent(bool value) override;
  void ResizeWidth(int32_t value) override;
  void WriteStoredData(TStream& stream) override;
  // Reads one PNG from the stream's position to its end.
  void LoadStream(TStream& stream) override;
  // Writes the main bitmap as PNG, the alpha mask as its alpha when HasAlpha, with the kept values
  // and the writing settings. EKAUPNG for an IdatSize outside 256..100000 (before anything is
  // written), for an empty picture and when deflating fails; the stream's write error passes on.
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;

  TBitmap& MainBitmap() { return *mainBitmap_; }
  TBitmap& AlphaBitmap() { return *alphaBitmap_; }
  // Answers the alpha mask interface with AlphaBitmap while the picture has alpha.
  bool QueryInterface(std::string_view interfaceName, void** object) override;

  // Settings for writing.
  int32_t IdatSize = 32768;
  int32_t CompressionLevel = -1;
  uint8_t FilterMode = 1;
  bool WriteTime = true;
  // Values of the last file read (and written back when saving).
  uint8_t Interlace = 0;
  bool IsGrey = false;
  bool HasAlpha = false;
  int32_t BitCount = 0;           // bit depth; 3 x depth for truecolour
  int32_t BackgroundColor = -1;   // a colour, 0x01000000 + palette index, or -1 for none
  int32_t TransparentColor = -1;  // the same forms
  std::string Comment;
  double Gamma = 0.45455;  // 0 after reading a file without gAMA
  uint32_t SignificantBits = 0;
  uint8_t ResUnit = 0;
  int32_t ResX = 0;
  int32_t ResY = 0;
  bool CheckMacBinary = true;
  TKAUPNGTime TimeStamp;  // the creation time (UTC) until a file is read
  TKAUPNGChromaticity Chromaticity{};
  TKAUPNGGifInfo GifInfo{};

 private:
  void Load(TStream& stream, bool stored);
  // Stored data take the writer's defaults for everything but the kept values; a fixed time
  // replaces the time stamp.
  void Save(TStream& stream, bool stored, const TKAUPNGTime* fixedTime);
  // Makes the graphic's transparent flag follow the main bitmap's.
  void Synchronize();

  std::unique_ptr<TBitmap> alphaBitmap_;
  std::unique_ptr<TBitmap> mainBitmap_;
  bool synchronizing_ = false;
};

}  // namespace tessel
