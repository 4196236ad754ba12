#pragma once
// The picture-format registry (extensions to picture classes) and the clipboard-format registry.
// Both are created, with their system entries, on first use and live until the library unloads.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/Export.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

struct TESSEL_API TFileFormat {
  std::string extension;  // without the dot, lower case
  std::string description;
  std::optional<StringId> descriptionId;  // resolved into `description` when first used
  const TGraphicClass* graphicClass = nullptr;
};

struct TESSEL_API TClipboardFormat {
  uint16_t format = 0;
  const TGraphicClass* graphicClass = nullptr;
};

// The file registry: extensions to picture classes, with their descriptions.
class TESSEL_API TFileFormatsList {
 public:
  // Starts with the system entries "wmf", "emf", "ico" and "bmp".
  TFileFormatsList();
  void Add(std::string_view extension, std::string description,
           std::optional<StringId> descriptionId, const TGraphicClass& graphicClass);
  // The last entry for the extension, or null.
  const TGraphicClass* FindExt(std::string_view extension) const;
  void Remove(const TGraphicClass& graphicClass);
  std::string BuildFilterStrings(const TGraphicClass& graphicClass);
  const std::vector<TFileFormat>& Entries() const { return entries_; }

 private:
  std::vector<TFileFormat> entries_;
};

// The clipboard registry: clipboard formats to picture classes.
class TESSEL_API TClipboardFormats {
 public:
  // Starts with the system's metafile, enhanced metafile and bitmap formats.
  TClipboardFormats();
  void Add(uint16_t format, const TGraphicClass& graphicClass);
  const TGraphicClass* FindFormat(uint16_t format) const;
  void Remove(const TGraphicClass& graphicClass);
  const std::vector<TClipboardFormat>& Entries() const { return entries_; }

 private:
  std::vector<TClipboardFormat> entries_;
};

TESSEL_API void RegisterPictureFormat(std::string_view extension, std::string_view description,
                                      const TGraphicClass& graphicClass);
TESSEL_API void RegisterPictureFormatRes(std::string_view extension, StringId description,
                                         const TGraphicClass& graphicClass);
TESSEL_API void RegisterPictureClipboardFormat(uint16_t format, const TGraphicClass& graphicClass);
// Removes every file and clipboard entry of the class and its descendants.
TESSEL_API void UnregisterPictureClass(const TGraphicClass& graphicClass);
// The class for an extension without its dot, or null; later registrations win.
TESSEL_API const TGraphicClass* FindByExtension(std::string_view extension);
TESSEL_API const TGraphicClass* FindByClipboardFormat(uint16_t format);
// The open dialog filter for the class and its descendants.
TESSEL_API std::string PictureFilter(const TGraphicClass& graphicClass);

// Snapshots, for hosts and tests.
TESSEL_API std::vector<TFileFormat> FileFormats();
TESSEL_API std::vector<TClipboardFormat> ClipboardFormats();
// Makes both registries with their system entries unless they exist.
TESSEL_API void EnsureFormatRegistries();
// Drops both registries; the next use creates them again with their system entries.
TESSEL_API void FreeFormatRegistries();

}  // namespace tessel
