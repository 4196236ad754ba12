#pragma once
// One GIF colour table: up to 256 red-green-blue triplets exactly as stored. The global table
// belongs to the header, a local one to its frame.

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "tessel/platform/DC.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"
#include "tessel/runtime/Persistent.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

class TGIFHeader;
class TGIFSubImage;

// How often each colour is used: (count, index) per colour.
struct TUsageCount {
  int32_t count = 0;
  int32_t index = 0;
};
using TColorTranslation = std::array<uint8_t, 256>;

class TGIFColorMap : public TPersistent {
 public:
  static constexpr int32_t kMaxColors = 256;

  TGIFColorMap() = default;
  TGIFColorMap(const TGIFColorMap&) = delete;
  TGIFColorMap& operator=(const TGIFColorMap&) = delete;
  const char* ClassName() const noexcept override { return "TGIFColorMap"; }

  // From another map: capacity, count, sort flag and triplets, then ColorsChanged.
  void CopyFrom(TPersistent* source) override;

  virtual void ReportWarning(int32_t severity, const std::string& message) = 0;
  // One (count, index) pair per colour with the number of pixels using it.
  virtual std::vector<TUsageCount> CountUsage() = 0;
  // Rewrites the pixels (and transparent indices) that use this map through `table`.
  virtual void RemapPixels(const TColorTranslation& table) = 0;
  virtual bool SortByUsage() = 0;
  virtual void ColorsChanged() = 0;

  // Triplets in storage order (EntryCount() * 3 bytes).
  std::span<const uint8_t> Entries() const { return {entries_.data(), EntryBytes()}; }
  int32_t EntryCount() const { return entryCount_; }
  int32_t EntryCapacity() const { return entryCapacity_; }
  bool IsSorted() const { return isSorted_; }
  void SetSorted(bool value) { isSorted_ = value; }

  platform::COLORREF ColorAt(int32_t index);
  int32_t FindColor(platform::COLORREF color) const;
  int32_t AppendColor(platform::COLORREF color);
  int32_t AppendUniqueColor(platform::COLORREF color);
  void RemoveColor(int32_t index);
  void ClearColors();
  void ReserveEntries(int32_t count);
  void ReadEntries(TStream& stream, int32_t count);
  void WriteEntries(TStream& stream) const;
  int32_t PixelBits() const;
  int32_t ResolutionBits() const { return PixelBits() - 1; }
  std::unique_ptr<platform::Palette> MakePalette() const;
  void TakePalette(platform::HPALETTE palette);
  void TakeColorTable(std::span<const platform::RGBQUAD> quads);
  void TakeDIBColors(platform::HDC dc);

 protected:
  // The shared body of SortByUsage once the histogram is known.
  bool SortByCounts(std::vector<TUsageCount> usage);

 private:
  size_t EntryBytes() const { return static_cast<size_t>(entryCount_) * 3; }

  std::vector<uint8_t> entries_;  // EntryCapacity() triplets
  int32_t entryCount_ = 0;
  int32_t entryCapacity_ = 0;
  bool isSorted_ = false;
};

class TGIFGlobalColorMap : public TGIFColorMap {
 public:
  explicit TGIFGlobalColorMap(TGIFHeader* ownerHeader) : ownerHeader_(ownerHeader) {}
  const char* ClassName() const noexcept override { return "TGIFGlobalColorMap"; }

  void ReportWarning(int32_t severity, const std::string& message) override;
  std::vector<TUsageCount> CountUsage() override;
  void RemapPixels(const TColorTranslation& table) override;
  bool SortByUsage() override;
  void ColorsChanged() override;

  TGIFHeader* OwnerHeader() const { return ownerHeader_; }

 private:
  TGIFHeader* ownerHeader_;
};

class TGIFLocalColorMap : public TGIFColorMap {
 public:
  explicit TGIFLocalColorMap(TGIFSubImage* ownerFrame) : ownerFrame_(ownerFrame) {}
  const char* ClassName() const noexcept override { return "TGIFLocalColorMap"; }

  void ReportWarning(int32_t severity, const std::string& message) override;
  std::vector<TUsageCount> CountUsage() override;
  void RemapPixels(const TColorTranslation& table) override;
  bool SortByUsage() override;
  void ColorsChanged() override;

  TGIFSubImage* OwnerFrame() const { return ownerFrame_; }

 private:
  TGIFSubImage* ownerFrame_;
};

}  // namespace tessel
