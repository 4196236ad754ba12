#pragma once
// A metafile picture: an enhanced metafile, or a placeable Windows metafile kept with its header
// and converted to an enhanced metafile for playing. Its size is in screen pixels.

#include <cstdint>
#include <vector>

#include "tessel/Export.h"
#include "tessel/graphics/Graphic.h"

namespace tessel {

class TESSEL_API TMetafile : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TMetafile)

 public:
  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool IsEmpty() override { return data_.empty(); }
  int32_t HeightOf() override;
  int32_t WidthOf() override;
  void ReadStoredData(TStream& stream) override;
  void ResizeHeight(int32_t value) override;
  void ChangeTransparent(bool value) override;
  void ResizeWidth(int32_t value) override;
  void WriteStoredData(TStream& stream) override;
  void SaveFile(const std::string& fileName) override;
  // EInvalidGraphic "メタファイルが不正です" for anything but the two metafile forms.
  void LoadStream(TStream& stream) override;
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;

  bool Enhanced() const { return enhanced_; }
  // Size in 0.01 mm.
  int32_t MMWidth() const { return mmWidth_; }
  int32_t MMHeight() const { return mmHeight_; }
  // The file as read, and the enhanced metafile records that play it (the same bytes for an
  // enhanced metafile).
  const std::vector<uint8_t>& Data() const { return data_; }
  const std::vector<uint8_t>& Records() const { return enhanced_ ? data_ : converted_; }

 private:
  std::vector<uint8_t> data_;       // the whole file as read
  std::vector<uint8_t> converted_;  // a Windows metafile's enhanced form
  bool enhanced_ = true;
  int32_t mmWidth_ = 0;
  int32_t mmHeight_ = 0;
  int32_t width_ = 0;
  int32_t height_ = 0;
};

}  // namespace tessel
