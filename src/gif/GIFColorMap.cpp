/*
 * Keeps a GIF colour table as packed red, green, blue triplets in a byte vector grown in blocks,
 * with entryCount_ used entries inside entryCapacity_ slots. Colours are appended, found, removed,
 * read from and written to streams, or taken over from palettes and DIB colour tables. Most
 * changes call the virtual ColorsChanged, through which the global map tells its owner header's
 * image, and the local map its owner frame, to change palette. SortByUsage counts the pixel
 * indices in the frames using the map, reorders the entries by falling use, and rewrites those
 * frames to match.
 */
#include "gif/GIFColorMap.h"

#include <algorithm>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFItem.h"
#include "gif/GIFStreamIO.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/PictureBuilder.h"

namespace tessel {

namespace {

// Colour values hold red in the low byte; triplets are red, green, blue.
platform::COLORREF TripletColor(const uint8_t* triplet) {
  return platform::RGB(triplet[0], triplet[1], triplet[2]);
}

// Adds each entry's pixel count by its index; a frame without pixel data adds nothing.
void CountPixels(const TGIFSubImage& frame, std::vector<TUsageCount>& usage) {
  const uint8_t* pixels = frame.Pixels();
  if (!pixels) return;
  std::array<uint32_t, 256> counts{};
  for (uint32_t i = 0; i < frame.PixelCount(); ++i) ++counts[pixels[i]];
  for (auto& entry : usage) entry.count += static_cast<int32_t>(counts[entry.index]);
}

// After the pixels and the transparent index are rewritten, the frame's derived bitmap and mask no
// longer match, so both are dropped.
void RemapFrame(TGIFSubImage& frame, const TColorTranslation& table) {
  uint8_t* pixels = frame.Pixels();
  for (uint32_t i = 0; pixels && i < frame.PixelCount(); ++i) pixels[i] = table[pixels[i]];
  if (frame.HasTransparency() && frame.FrameControl()) {
    auto& block = frame.FrameControl()->ControlBlock;
    block.TransparentIndex = table[block.TransparentIndex];
  }
  frame.DropFrameBitmap();
  frame.DropFrameMask();
}

}  // namespace

void TGIFColorMap::CopyFrom(TPersistent* source) {
  auto* other = dynamic_cast<TGIFColorMap*>(source);
  // Sources that are not colour maps go to the base, which asks the source to copy itself here.
  if (!other) {
    TPersistent::CopyFrom(source);
    return;
  }
  if (other == this) return;
  entries_ = other->entries_;
  entryCapacity_ = other->entryCapacity_;
  entryCount_ = other->entryCount_;
  isSorted_ = other->isSorted_;
  ColorsChanged();
}

platform::COLORREF TGIFColorMap::ColorAt(int32_t index) {
  // An out-of-range index warns and falls back to entry 0; only an empty table raises.
  if (index < 0 || index >= entryCount_) {
    ReportWarning(kGIFWarningSeverity, gifmsg::kInvalidColorIndex);
    if (entryCount_ == 0) RaiseGIFError(gifmsg::kColorTableEmpty);
    index = 0;
  }
  return TripletColor(&entries_[static_cast<size_t>(index) * 3]);
}

int32_t TGIFColorMap::FindColor(platform::COLORREF color) const {
  const auto matches = [&](int32_t i) {
    // Only the low 24 bits are compared, so a set high byte does not block a match.
    return TripletColor(&entries_[static_cast<size_t>(i) * 3]) == (color & 0xFFFFFF);
  };
  // After sorting, the first match is the most used; otherwise the last match, the latest appended
  // duplicate, wins.
  if (isSorted_) {
    for (int32_t i = 0; i < entryCount_; ++i)
      if (matches(i)) return i;
  } else {
    for (int32_t i = entryCount_ - 1; i >= 0; --i)
      if (matches(i)) return i;
  }
  return -1;
}

int32_t TGIFColorMap::AppendColor(platform::COLORREF color) {
  if (entryCount_ >= kMaxColors) RaiseGIFError(gifmsg::kColorTableOverflow);
  // Growth keeps the existing triplets; the new one goes right after the used entries.
  if (entryCount_ >= entryCapacity_) ReserveEntries(entryCount_ + 1);
  uint8_t* triplet = &entries_[EntryBytes()];
  triplet[0] = platform::GetRValue(color);
  triplet[1] = platform::GetGValue(color);
  triplet[2] = platform::GetBValue(color);
  ++entryCount_;
  isSorted_ = false;
  ColorsChanged();
  return entryCount_ - 1;
}

int32_t TGIFColorMap::AppendUniqueColor(platform::COLORREF color) {
  const int32_t index = FindColor(color);
  return index >= 0 ? index : AppendColor(color);
}

void TGIFColorMap::RemoveColor(int32_t index) {
  if (index < 0 || index >= entryCount_) RaiseGIFError(gifmsg::kInvalidColorIndex);
  const size_t at = static_cast<size_t>(index) * 3;
  // The triplets after `index` move down by one entry, and the capacity stays as it was.
  std::memmove(&entries_[at], &entries_[at + 3], EntryBytes() - at - 3);
  --entryCount_;
  isSorted_ = false;
  ColorsChanged();
}

// ColorsChanged is not called here; the Take methods call it after refilling, ReadEntries does
// not.
void TGIFColorMap::ClearColors() {
  entries_.clear();
  entries_.shrink_to_fit();
  entryCount_ = 0;
  entryCapacity_ = 0;
  isSorted_ = false;
}

void TGIFColorMap::ReserveEntries(int32_t count) {
  if (count < entryCapacity_) return;
  // Up to 16 entries get 16 slots, and larger counts round up to a multiple of 32 capped at
  // kMaxColors. For example, 17 becomes 32 and 33 becomes 64, while a count equal to the capacity
  // keeps it.
  int32_t capacity = count <= 16 ? 16 : (count + 31) / 32 * 32;
  capacity = std::min(capacity, kMaxColors);
  entries_.resize(static_cast<size_t>(capacity) * 3);
  entryCapacity_ = capacity;
}

void TGIFColorMap::ReadEntries(TStream& stream, int32_t count) {
  ClearColors();
  ReserveEntries(count);
  ReadExact(stream, {entries_.data(), static_cast<size_t>(count) * 3});
  entryCount_ = count;
}

void TGIFColorMap::WriteEntries(TStream& stream) const {
  if (entryCount_ == 0) return;
  std::vector<uint8_t> table(Entries().begin(), Entries().end());
  // The table is padded with zero triplets to a power of two. For example, if PixelBits() is 3, a
  // 5-entry map is written as 24 bytes, the last 9 of them zero.
  table.resize((size_t{1} << PixelBits()) * 3);
  stream.WriteBuffer(table);
}

int32_t TGIFColorMap::PixelBits() const {
  return BitsForColors(entryCount_);
}

std::unique_ptr<platform::Palette> TGIFColorMap::MakePalette() const {
  if (entryCount_ == 0) return nullptr;
  constexpr uint8_t kNoCollapse = 4;
  std::vector<platform::PALETTEENTRY> entries(static_cast<size_t>(entryCount_));
  for (size_t i = 0; i < entries.size(); ++i)
    entries[i] = {entries_[i * 3], entries_[i * 3 + 1], entries_[i * 3 + 2], kNoCollapse};
  return tessel::MakePalette(entries);
}

void TGIFColorMap::TakePalette(platform::HPALETTE palette) {
  ClearColors();
  std::array<platform::PALETTEENTRY, kMaxColors> entries;
  const uint32_t count = palette ? platform::GetPaletteEntries(palette, 0, entries) : 0;
  ReserveEntries(static_cast<int32_t>(count));
  for (uint32_t i = 0; i < count; ++i) {
    entries_[i * 3] = entries[i].peRed;
    entries_[i * 3 + 1] = entries[i].peGreen;
    entries_[i * 3 + 2] = entries[i].peBlue;
  }
  entryCount_ = static_cast<int32_t>(count);
  ColorsChanged();
}

void TGIFColorMap::TakeColorTable(std::span<const platform::RGBQUAD> quads) {
  ClearColors();
  // Quads past kMaxColors are ignored.
  const size_t count = std::min(quads.size(), size_t{kMaxColors});
  ReserveEntries(static_cast<int32_t>(count));
  for (size_t i = 0; i < count; ++i) {
    entries_[i * 3] = quads[i].rgbRed;
    entries_[i * 3 + 1] = quads[i].rgbGreen;
    entries_[i * 3 + 2] = quads[i].rgbBlue;
  }
  entryCount_ = static_cast<int32_t>(count);
  ColorsChanged();
}

void TGIFColorMap::TakeDIBColors(platform::HDC dc) {
  const platform::Bitmap* bitmap = dc ? dc->bitmap : nullptr;
  // Only a DIB of at most 8 bits per pixel carries a colour table; anything else leaves the map
  // empty, though ColorsChanged still runs.
  if (bitmap && bitmap->isDIB && bitmap->bitsPerPixel <= 8) {
    TakeColorTable(bitmap->colorTable);
  } else {
    TakeColorTable({});
  }
}

bool TGIFColorMap::SortByCounts(std::vector<TUsageCount> usage) {
  // isSorted_ is set even when the order is already right.
  if (entryCount_ <= 1) return false;
  isSorted_ = true;
  // The stable sort keeps equal counts in index order. For example, counts 5, 0, 9 for entries 0,
  // 1, 2 give the order 2, 0, 1.
  std::stable_sort(usage.begin(), usage.end(),
                   [](const TUsageCount& a, const TUsageCount& b) { return a.count > b.count; });
  bool reordered = false;
  for (size_t i = 0; i < usage.size(); ++i) reordered |= usage[i].index != static_cast<int32_t>(i);
  if (!reordered) return true;

  TColorTranslation table;
  // Starting as the identity leaves indices beyond the map unchanged. In the example, 0 maps to 1,
  // 1 to 2 and 2 to 0.
  for (size_t i = 0; i < table.size(); ++i) table[i] = static_cast<uint8_t>(i);
  for (size_t i = 0; i < usage.size(); ++i)
    table[static_cast<size_t>(usage[i].index)] = static_cast<uint8_t>(i);
  RemapPixels(table);

  std::vector<uint8_t> sorted(entries_.size());
  int32_t used = 0;
  for (size_t i = 0; i < usage.size(); ++i) {
    std::memcpy(&sorted[i * 3], &entries_[static_cast<size_t>(usage[i].index) * 3], 3);
    // used ends one past the last entry with a nonzero count, so trailing unused entries are
    // dropped; in the example, entryCount_ becomes 2.
    if (usage[i].count > 0) used = static_cast<int32_t>(i) + 1;
  }
  entries_ = std::move(sorted);
  entryCount_ = used;
  ColorsChanged();
  return true;
}

void TGIFGlobalColorMap::ReportWarning(int32_t severity, const std::string& message) {
  ReportGIFWarning(ownerHeader_ ? ownerHeader_->OwnerImage() : nullptr, this, severity, message);
}

std::vector<TUsageCount> TGIFGlobalColorMap::CountUsage() {
  // Without an owner image every count stays zero; otherwise only frames whose active colours are
  // this map are counted.
  std::vector<TUsageCount> usage(static_cast<size_t>(EntryCount()));
  for (size_t i = 0; i < usage.size(); ++i) usage[i].index = static_cast<int32_t>(i);
  TGIFPicture* image = ownerHeader_ ? ownerHeader_->OwnerImage() : nullptr;
  if (!image) return usage;
  for (int32_t i = 0; i < image->FrameList().Count(); ++i) {
    TGIFSubImage& frame = image->FrameList().FrameAt(i);
    if (&frame.ActiveColors() == this) CountPixels(frame, usage);
  }
  return usage;
}

void TGIFGlobalColorMap::RemapPixels(const TColorTranslation& table) {
  TGIFPicture* image = ownerHeader_ ? ownerHeader_->OwnerImage() : nullptr;
  if (!image) return;
  for (int32_t i = 0; i < image->FrameList().Count(); ++i) {
    TGIFSubImage& frame = image->FrameList().FrameAt(i);
    if (&frame.ActiveColors() == this) RemapFrame(frame, table);
  }
}

bool TGIFGlobalColorMap::SortByUsage() {
  TGIFPicture* image = ownerHeader_ ? ownerHeader_->OwnerImage() : nullptr;
  // With no image or no frames, the entries stay unsorted and false is returned.
  if (!image || image->FrameList().Count() == 0) return false;
  return SortByCounts(CountUsage());
}

void TGIFGlobalColorMap::ColorsChanged() {
  TGIFPicture* image = ownerHeader_ ? ownerHeader_->OwnerImage() : nullptr;
  if (image) image->ChangePalette(nullptr);
}

void TGIFLocalColorMap::ReportWarning(int32_t severity, const std::string& message) {
  ReportGIFWarning(ownerFrame_ ? ownerFrame_->OwnerImage() : nullptr, this, severity, message);
}

std::vector<TUsageCount> TGIFLocalColorMap::CountUsage() {
  std::vector<TUsageCount> usage(static_cast<size_t>(EntryCount()));
  for (size_t i = 0; i < usage.size(); ++i) usage[i].index = static_cast<int32_t>(i);
  if (ownerFrame_) CountPixels(*ownerFrame_, usage);
  return usage;
}

void TGIFLocalColorMap::RemapPixels(const TColorTranslation& table) {
  if (ownerFrame_) RemapFrame(*ownerFrame_, table);
}

bool TGIFLocalColorMap::SortByUsage() {
  return SortByCounts(CountUsage());
}

void TGIFLocalColorMap::ColorsChanged() {
  if (ownerFrame_) ownerFrame_->ChangePalette(nullptr);
}

}  // namespace tessel
