#pragma once
// The logical screen descriptor with the global colour table, and the trailer that ends a file.

#include <cstdint>

#include "gif/GIFColorMap.h"
#include "gif/GIFItem.h"

namespace tessel {

// The 7 bytes after the signature and version, as stored.
struct TGIFScreenDescriptor {
  uint16_t ScreenWidth = 0;
  uint16_t ScreenHeight = 0;
  uint8_t ScreenFlags = 0;  // bit 7 global table; 4-6 resolution; 3 sorted; 0-2 size code
  uint8_t BackgroundIndex = 0;
  uint8_t AspectCode = 0;
};

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFPicture* ownerImage);
  const char* ClassName() const noexcept override { return "TGIFHeader"; }

  // From a header: the descriptor and the global colours. From a colour map: clear, then take its
  // colours.
  void CopyFrom(TPersistent* source) override;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  void Clear();
  int32_t PixelBits() const { return GlobalColors().PixelBits(); }
  int32_t ResolutionBits() const { return GlobalColors().ResolutionBits(); }
  platform::COLORREF BackgroundRGB() {
    return globalColors_.ColorAt(ScreenDescriptor.BackgroundIndex);
  }
  TGIFGlobalColorMap& GlobalColors() { return globalColors_; }
  const TGIFGlobalColorMap& GlobalColors() const { return globalColors_; }

  TGIFScreenDescriptor ScreenDescriptor;

 private:
  TGIFGlobalColorMap globalColors_;
};

// Exists only while it is read or written: the byte 0x3B.
class TGIFTrailer : public TGIFItem {
 public:
  using TGIFItem::TGIFItem;
  const char* ClassName() const noexcept override { return "TGIFTrailer"; }
  void SaveToStream(TStream& stream) override;
  // Warns "Invalid Image trailer" when the next byte exists and is not 0x3B.
  void LoadFromStream(TStream& stream) override;
};

}  // namespace tessel
