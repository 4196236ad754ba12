#include "tessel/graphics/FileFormats.h"

#include <memory>
#include <mutex>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Format.h"

namespace tessel {

namespace {

struct Registries {
  std::vector<TFileFormat> files;
  std::vector<TClipboardFormat> clipboard;
};

std::unique_ptr<Registries>& RegistrySlot() {
  static std::unique_ptr<Registries> registries;
  return registries;
}

// The registries with their system entries, made on first use.
Registries& TheRegistries() {
  std::unique_ptr<Registries>& slot = RegistrySlot();
  if (!slot) {
    slot = std::make_unique<Registries>();
    const auto system = [&](const char* extension, StringId description, const TGraphicClass& c) {
      slot->files.push_back({extension, {}, description, &c});
    };
    system("wmf", StringId::MetafileDescription, TMetafile::StaticClass());
    system("emf", StringId::EnhancedMetafileDescription, TMetafile::StaticClass());
    system("ico", StringId::IconDescription, TIcon::StaticClass());
    system("bmp", StringId::BitmapDescription, TBitmap::StaticClass());
    slot->clipboard = {
        {static_cast<uint16_t>(platform::CF_METAFILEPICT), &TMetafile::StaticClass()},
        {static_cast<uint16_t>(platform::CF_ENHMETAFILE), &TMetafile::StaticClass()},
        {static_cast<uint16_t>(platform::CF_BITMAP), &TBitmap::StaticClass()}};
  }
  return *slot;
}

}  // namespace

void RegisterPictureFormat(std::string_view extension, std::string_view description,
                           const TGraphicClass& graphicClass) {
  TheRegistries().files.push_back(
      {AnsiLowerCase(extension), std::string(description), std::nullopt, &graphicClass});
}

void RegisterPictureFormatRes(std::string_view extension, StringId description,
                              const TGraphicClass& graphicClass) {
  TheRegistries().files.push_back({AnsiLowerCase(extension), {}, description, &graphicClass});
}

void RegisterPictureClipboardFormat(uint16_t format, const TGraphicClass& graphicClass) {
  TheRegistries().clipboard.push_back({format, &graphicClass});
}

void UnregisterPictureClass(const TGraphicClass& graphicClass) {
  std::unique_ptr<Registries>& slot = RegistrySlot();
  if (!slot) return;
  std::erase_if(slot->files,
                [&](const TFileFormat& f) { return f.graphicClass->InheritsFrom(graphicClass); });
  std::erase_if(slot->clipboard, [&](const TClipboardFormat& f) {
    return f.graphicClass->InheritsFrom(graphicClass);
  });
}

const TGraphicClass* FindByExtension(std::string_view extension) {
  const std::string key = AnsiLowerCase(extension);
  const std::vector<TFileFormat>& files = TheRegistries().files;
  for (auto it = files.rbegin(); it != files.rend(); ++it)
    if (it->extension == key) return it->graphicClass;
  return nullptr;
}

const TGraphicClass* FindByClipboardFormat(uint16_t format) {
  const std::vector<TClipboardFormat>& formats = TheRegistries().clipboard;
  for (auto it = formats.rbegin(); it != formats.rend(); ++it)
    if (it->format == format) return it->graphicClass;
  return nullptr;
}

std::string PictureFilter(const TGraphicClass& graphicClass) {
  std::string descriptions;
  std::string masks;
  int count = 0;
  std::vector<TFileFormat>& files = TheRegistries().files;
  for (auto it = files.rbegin(); it != files.rend(); ++it) {
    if (!it->graphicClass->InheritsFrom(graphicClass) || it->extension.empty()) continue;
    if (count != 0) {
      descriptions += '|';
      masks += ';';
    }
    if (it->descriptionId) {
      it->description = LoadResString(*it->descriptionId);
      it->descriptionId.reset();
    }
    descriptions = Format("%s%s (*.%s)|*.%2:s",
                          {std::string_view(descriptions), std::string_view(it->description),
                           std::string_view(it->extension)});
    masks = Format("%s*.%s", {std::string_view(masks), std::string_view(it->extension)});
    ++count;
  }
  if (count <= 1) return descriptions;
  const std::string allFiles = LoadResString(StringId::AllFiles);
  return Format("%s (%s)|%1:s|%s", {std::string_view(allFiles), std::string_view(masks),
                                    std::string_view(descriptions)});
}

std::vector<TFileFormat> FileFormats() {
  return TheRegistries().files;
}

std::vector<TClipboardFormat> ClipboardFormats() {
  return TheRegistries().clipboard;
}

void EnsureFormatRegistries() {
  TheRegistries();
}

void FreeFormatRegistries() {
  RegistrySlot().reset();
}

}  // namespace tessel
