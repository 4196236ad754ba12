/*
 * Keeps two registries that map picture file extensions and clipboard format numbers to graphic
 * classes, and answers lookups, filter strings and removals against them. Both lists start with
 * the built-in metafile, icon and bitmap classes, and the Register functions append to them.
 * Lookups scan from the newest entry, so a later registration shadows an earlier one for the same
 * key. The registries are made by the first call that needs them and dropped by
 * FreeFormatRegistries; the next call after that rebuilds them with only the built-in entries.
 */
#include "tessel/graphics/FileFormats.h"

#include <memory>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Format.h"

namespace tessel {

namespace {

struct Registries {
  TFileFormatsList files;
  TClipboardFormats clipboard;
};

// The owner sits in a function-local static so that lazy creation and FreeFormatRegistries reach
// the same pointer; a reset slot is rebuilt by the next TheRegistries call.
std::unique_ptr<Registries>& RegistrySlot() {
  static std::unique_ptr<Registries> registries;
  return registries;
}

// The registries, made on first use.
Registries& TheRegistries() {
  std::unique_ptr<Registries>& slot = RegistrySlot();
  if (!slot) slot = std::make_unique<Registries>();
  return *slot;
}

}  // namespace

TFileFormatsList::TFileFormatsList() {
  Add("wmf", {}, StringId::MetafileDescription, TMetafile::StaticClass());
  Add("emf", {}, StringId::EnhancedMetafileDescription, TMetafile::StaticClass());
  Add("ico", {}, StringId::IconDescription, TIcon::StaticClass());
  Add("bmp", {}, StringId::BitmapDescription, TBitmap::StaticClass());
}

// Extensions are stored lower-cased, so FindExt matches regardless of case. A description given as
// a string id stays unloaded until BuildFilterStrings needs it.
void TFileFormatsList::Add(std::string_view extension, std::string description,
                           std::optional<StringId> descriptionId,
                           const TGraphicClass& graphicClass) {
  entries_.push_back(
      {AnsiLowerCase(extension), std::move(description), descriptionId, &graphicClass});
}

// Walks from the newest entry, so registering "bmp" again makes it return the new class; returns
// null when nothing matches.
const TGraphicClass* TFileFormatsList::FindExt(std::string_view extension) const {
  const std::string key = AnsiLowerCase(extension);
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->extension == key) return it->graphicClass;
  return nullptr;
}

// Removes every entry whose class is the given one or derives from it, so removing a base class
// also drops its descendants.
void TFileFormatsList::Remove(const TGraphicClass& graphicClass) {
  std::erase_if(entries_,
                [&](const TFileFormat& f) { return f.graphicClass->InheritsFrom(graphicClass); });
}

// Pairs each description with its mask for entries of the class or its descendants, newest first,
// and skips empty extensions. Example: entries A for x and B for y give "A (*.x)|*.x|B (*.y)|*.y".
// With two or more matches an all-files pair leads: "<all> (*.x;*.y)|*.x;*.y|A (*.x)|...". One
// match returns its single pair; none returns an empty string.
std::string TFileFormatsList::BuildFilterStrings(const TGraphicClass& graphicClass) {
  std::string descriptions;
  std::string masks;
  int count = 0;
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it) {
    if (!it->graphicClass->InheritsFrom(graphicClass) || it->extension.empty()) continue;
    if (count != 0) {
      descriptions += '|';
      masks += ';';
    }
    // A resource description is loaded once and cached in the entry, so later calls reuse the
    // text.
    if (it->descriptionId) {
      it->description = LoadResString(*it->descriptionId);
      it->descriptionId.reset();
    }
    // %2:s reuses the third argument, the extension, as the mask after the bar; the separator was
    // already appended above.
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

TClipboardFormats::TClipboardFormats() {
  Add(static_cast<uint16_t>(platform::CF_METAFILEPICT), TMetafile::StaticClass());
  Add(static_cast<uint16_t>(platform::CF_ENHMETAFILE), TMetafile::StaticClass());
  Add(static_cast<uint16_t>(platform::CF_BITMAP), TBitmap::StaticClass());
}

void TClipboardFormats::Add(uint16_t format, const TGraphicClass& graphicClass) {
  entries_.push_back({format, &graphicClass});
}

const TGraphicClass* TClipboardFormats::FindFormat(uint16_t format) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->format == format) return it->graphicClass;
  return nullptr;
}

void TClipboardFormats::Remove(const TGraphicClass& graphicClass) {
  std::erase_if(entries_, [&](const TClipboardFormat& f) {
    return f.graphicClass->InheritsFrom(graphicClass);
  });
}

void RegisterPictureFormat(std::string_view extension, std::string_view description,
                           const TGraphicClass& graphicClass) {
  TheRegistries().files.Add(extension, std::string(description), std::nullopt, graphicClass);
}

void RegisterPictureFormatRes(std::string_view extension, StringId description,
                              const TGraphicClass& graphicClass) {
  TheRegistries().files.Add(extension, {}, description, graphicClass);
}

void RegisterPictureClipboardFormat(uint16_t format, const TGraphicClass& graphicClass) {
  TheRegistries().clipboard.Add(format, graphicClass);
}

// Returns early rather than creating the registries just to remove from them.
void UnregisterPictureClass(const TGraphicClass& graphicClass) {
  std::unique_ptr<Registries>& slot = RegistrySlot();
  if (!slot) return;
  slot->files.Remove(graphicClass);
  slot->clipboard.Remove(graphicClass);
}

const TGraphicClass* FindByExtension(std::string_view extension) {
  return TheRegistries().files.FindExt(extension);
}

const TGraphicClass* FindByClipboardFormat(uint16_t format) {
  return TheRegistries().clipboard.FindFormat(format);
}

std::string PictureFilter(const TGraphicClass& graphicClass) {
  return TheRegistries().files.BuildFilterStrings(graphicClass);
}

// Returned by value, so later registrations do not change the result; descriptions still held as
// unloaded string ids appear empty.
std::vector<TFileFormat> FileFormats() {
  return TheRegistries().files.Entries();
}

std::vector<TClipboardFormat> ClipboardFormats() {
  return TheRegistries().clipboard.Entries();
}

void EnsureFormatRegistries() {
  TheRegistries();
}

// Drops both lists along with every added registration; the next lookup or registration starts
// again from the built-in entries.
void FreeFormatRegistries() {
  RegistrySlot().reset();
}

}  // namespace tessel
