/*
 * Provides the shared behaviour of the base picture: class identity checks, change notification,
 * file load and save, and streaming of the picture's bytes as a filer property. Subclasses supply
 * LoadStream, SaveStream and IsEmpty. The stored-data, file and comparison paths all run through
 * those two stream methods, so a class that serialises consistently gets persistence and content
 * equality from them.
 */
#include "tessel/graphics/Graphic.h"

#include <filesystem>
#include <memory>
#include <system_error>

#include "tessel/runtime/FileStream.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {

// True for the class itself and for any class up its parent chain, compared by address.
bool TGraphicClass::InheritsFrom(const TGraphicClass& other) const {
  for (const TGraphicClass* c = this; c; c = c->parent)
    if (c == &other) return true;
  return false;
}

const TGraphicClass& TGraphic::StaticClass() {
  // A single static instance, so classes can be compared by address, as InheritsFrom and
  // SameContent do.
  static const TGraphicClass graphicClass{"TGraphic", nullptr, nullptr};
  return graphicClass;
}

void TGraphic::CopyTo(TPersistent* target) {
  TPersistent::CopyTo(target);
}

// The Data property is written only for a non-empty picture; reading and writing go through
// LoadStream and SaveStream.
void TGraphic::DefineStoredData(TFiler& filer) {
  filer.DefineBinaryProperty(
      "Data", [this](TStream& stream) { ReadStoredData(stream); },
      [this](TStream& stream) { WriteStoredData(stream); }, !IsEmpty());
}

void TGraphic::CopyFrom(TPersistent* source) {
  TPersistent::CopyFrom(source);
}

bool TGraphic::QueryInterface(std::string_view, void** object) {
  if (object) *object = nullptr;
  return false;
}

void TGraphic::NotifyChanged(TPersistent*) {
  modified_ = true;
  if (OnChange) OnChange(this);
}

// Two empty pictures are equal, and an empty one never equals a non-empty one. Otherwise both must
// be of the same class and serialise to identical bytes.
bool TGraphic::SameContent(TGraphic* other) {
  if (!other) return false;
  const bool empty = IsEmpty();
  if (empty || other->IsEmpty()) return empty && other->IsEmpty();
  if (&ClassType() != &other->ClassType()) return false;
  TMemoryStream mine;
  TMemoryStream theirs;
  WriteStoredData(mine);
  other->WriteStoredData(theirs);
  return std::ranges::equal(mine.Memory(), theirs.Memory());
}

platform::HPALETTE TGraphic::PaletteOf() {
  return nullptr;
}

bool TGraphic::IsTransparent() {
  return transparent_;
}

void TGraphic::ReadStoredData(TStream& stream) {
  LoadStream(stream);
}

void TGraphic::ChangePalette(platform::HPALETTE) {}

// Only a real change notifies, so setting the same value fires no OnChange.
void TGraphic::ChangeTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  NotifyChanged(this);
}

void TGraphic::WriteStoredData(TStream& stream) {
  SaveStream(stream);
}

void TGraphic::LoadFile(const std::string& fileName) {
  // The share mode keeps other writers out while the file is read.
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadStream(stream);
}

void TGraphic::SaveFile(const std::string& fileName) {
  auto stream = std::make_unique<TFileStream>(fileName, fmCreate);
  try {
    SaveStream(*stream);
  } catch (...) {
    // A picture that failed to save leaves no part of itself behind as if it were whole. Only a
    // plain file is removed: a device such as /dev/full, or a link, stays.
    stream.reset();
    // The stream was closed first so its handle is released before removal. The error_code
    // overloads keep the cleanup from throwing over the original exception, which is rethrown.
    std::error_code error;
    if (std::filesystem::symlink_status(fileName, error).type() ==
        std::filesystem::file_type::regular)
      std::filesystem::remove(fileName, error);
    throw;
  }
}

void TGraphic::Progress(TPersistent* sender, TProgressStage stage, uint8_t percentDone,
                        bool redrawNow, const platform::RECT& rect, const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percentDone, redrawNow, rect, message);
}

}  // namespace tessel
