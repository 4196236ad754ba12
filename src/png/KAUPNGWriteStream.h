#pragma once
// The PNG writer: a bitmap, with an optional 8-bit mask as its alpha, and the ancillary values the
// PNG graphic keeps, written as a PNG data stream. Rows are converted, filtered by a choice made
// per row, deflated and cut into IDAT chunks of a fixed size.

#include <cstdint>
#include <string>
#include <vector>

#include "png/KAUGraphicWriteStream.h"
#include "tessel/png/KAUPNG.h"

namespace tessel {

// The current time in UTC.
TKAUPNGTime CurrentUtcTime();

class TKAUPNGWriteStream : public TKAUCustomGraphicWriteStream {
 public:
  // EKAUPNG for a size outside 256..100000, which keeps the old size.
  void SetIdatSize(int32_t value);
  int32_t IdatSize() const { return idatSize_; }

  bool WriteSignature = true;
  int32_t CompressionLevel = -1;  // outside 0..9: zlib's default
  int32_t FilterMode = 1;  // 0 adaptive, 1 None, 2 Sub, 3 Up, 4 Average, 5 Paeth; above: None
  int32_t Interlace = 0;   // 1 Adam7, anything else none
  bool IsGrey = false;
  int32_t BackgroundColor = -1;   // a colour, 0x01000000 + palette index, or -1 for no bKGD
  int32_t TransparentColor = -1;  // the same forms; -1 for no tRNS
  std::string Comment;
  double Gamma = 0;
  uint32_t SignificantBits = 0;  // red in the low byte, green, blue, alpha
  int32_t ResUnit = 0;
  int32_t ResX = 0;
  int32_t ResY = 0;
  bool WriteTime = true;  // the current time; else TimeRecord
  const TKAUPNGTime* TimeRecord = nullptr;
  const TKAUPNGChromaticity* Chromaticity = nullptr;
  const TKAUPNGGifInfo* GifInfo = nullptr;
  TBitmap* MaskSource = nullptr;  // the alpha: 255 minus alpha per pixel

 protected:
  void WriteImage() override;

 private:
  struct Plan;
  struct Deflater;

  // Decides the colour type, depth, palette, mask and row conversion.
  void PlanImage(TBitmap& bitmap, Plan& plan) const;
  static std::vector<uint8_t> PaletteAlpha(const Plan& plan);
  void WriteChunk(uint32_t type, std::span<const uint8_t> data);
  void WriteHeader(const Plan& plan);
  void WriteAncillary(const Plan& plan);
  void WriteImageData(Plan& plan);

  int32_t idatSize_ = 32768;
};

}  // namespace tessel
