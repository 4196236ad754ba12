#pragma once
// An icon picture: an icon file kept in memory and the icon handle made from its chosen image.

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "tessel/Export.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/platform/Icon.h"

namespace tessel {

// One entry of an icon file's directory.
struct TESSEL_API TIconDirEntry {
  int32_t width = 0;  // 0 in the file means 256
  int32_t height = 0;
  uint32_t colorCount = 0;  // 0: unlimited
  uint16_t planes = 0;
  uint16_t bitCount = 0;
  uint32_t bytesInRes = 0;
  uint32_t imageOffset = 0;
};

// The directory of an icon file; EInvalidGraphic "アイコンイメージが不正です" for a header whose
// type is not 0 or 1, or a directory cut short.
struct TESSEL_API TIconDirectory {
  uint16_t type = 0;
  std::vector<TIconDirEntry> entries;
  static TIconDirectory Read(std::span<const uint8_t> file);
};

// The image an icon draws: the entry closest to the standard icon size with the most colours the
// screen can show. Returns an index into `entries`.
TESSEL_API size_t ChooseIconImage(const std::vector<TIconDirEntry>& entries);

class TESSEL_API TIcon : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TIcon)

 public:
  TIcon();
  ~TIcon() override;

  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool IsEmpty() override;
  int32_t HeightOf() override;
  int32_t WidthOf() override;
  void ResizeHeight(int32_t value) override;
  void ChangeTransparent(bool value) override;
  void ResizeWidth(int32_t value) override;
  void LoadStream(TStream& stream) override;
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;

  // The icon handle, made from the file's chosen image (or the application icon for type 0).
  platform::HICON HandleOf();
  // Takes ownership of an icon handle; the icon is then sized SM_CXICON x SM_CYICON.
  void SetHandle(std::unique_ptr<platform::Icon> icon);
  // The icon file this icon was loaded from (empty for one made from a handle).
  std::span<const uint8_t> MemoryImage() const { return memoryImage_; }

 private:
  void ReleaseImage();

  std::vector<uint8_t> memoryImage_;
  std::optional<TIconDirEntry> chosen_;  // the image to draw; none for a type-0 file
  std::unique_ptr<platform::Icon> handle_;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace tessel
