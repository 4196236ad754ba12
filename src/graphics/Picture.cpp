/*
 * Holds one graphic and forwards its changes and its loading progress to the picture's own
 * handlers.
 */
#include "tessel/graphics/Picture.h"

#include "tessel/graphics/FileFormats.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/Format.h"

namespace tessel {

TPicture::TPicture() {
  // Making a picture holder makes the registries, as the first registration does.
  EnsureFormatRegistries();
}

TPicture::~TPicture() = default;

void TPicture::LoadFromFile(const std::string& fileName) {
  std::string extension = ExtractFileExt(fileName);
  // Drops the extension's first character, its dot, before the lookup.
  if (!extension.empty()) extension.erase(0, 1);
  const TGraphicClass* graphicClass = FindByExtension(extension);
  if (!graphicClass || !graphicClass->create) {
    throw EInvalidGraphic(
        Format(LoadResString(StringId::UnknownExtension), {std::string_view(extension)}));
  }
  std::unique_ptr<TGraphic> graphic = graphicClass->create();
  graphic->OnProgress = [this](TPersistent* sender, TProgressStage stage, uint8_t percent,
                               bool redraw, const platform::RECT& rect,
                               const std::string& message) {
    if (OnProgress) OnProgress(sender, stage, percent, redraw, rect, message);
  };
  // The file is loaded into the new graphic first. If loading throws, the held graphic stays as it
  // was.
  graphic->LoadFile(fileName);
  SetGraphic(std::move(graphic));
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  // The new graphic's changes reach OnChange through Changed. A null graphic is allowed and still
  // notifies once.
  if (graphic_) graphic_->OnChange = [this](TPersistent* sender) { Changed(sender); };
  Changed(this);
}

void TPicture::Changed(TPersistent*) {
  if (OnChange) OnChange(this);
}

}  // namespace tessel
