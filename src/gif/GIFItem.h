#pragma once
// The common bases of the GIF model: items (header, frame, extension, trailer) and owning lists
// of items. Every item and list knows the picture it belongs to, which receives its warnings.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/Persistent.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

// Warnings always carry this severity.
inline constexpr int32_t kGIFWarningSeverity = 1;

// Passes a warning to the picture's warning operation (nothing when there is no picture).
void ReportGIFWarning(TGIFPicture* image, TPersistent* sender, int32_t severity,
                      const std::string& message);

class TGIFItem : public TPersistent {
 public:
  explicit TGIFItem(TGIFPicture* ownerImage) : ownerImage_(ownerImage) {}
  const char* ClassName() const noexcept override { return "TGIFItem"; }

  virtual TGIFVersion NeededVersion() const { return Version87a; }
  virtual void ReportWarning(int32_t severity, const std::string& message);
  virtual void SaveToStream(TStream& stream) = 0;
  virtual void LoadFromStream(TStream& stream) = 0;
  void SaveFile(const std::string& fileName);
  void LoadFile(const std::string& fileName);

  TGIFPicture* OwnerImage() const { return ownerImage_; }

 protected:
  TGIFPicture* ownerImage_;
};

// An ordered list that owns its items.
template <class Item>
class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TGIFPicture* ownerImage) : ownerImage_(ownerImage) {}
  ~TGIFList() override { Clear(); }
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;

  int32_t Count() const { return static_cast<int32_t>(items_.size()); }
  Item& Items(int32_t index) const { return *items_.at(static_cast<size_t>(index)); }
  int32_t Add(std::unique_ptr<Item> item) {
    items_.push_back(std::move(item));
    return Count() - 1;
  }
  // Frees every item, first to last.
  void Clear() {
    while (!items_.empty()) Delete(0);
  }
  // The item leaves the list before it is freed, so its destructor never sees itself listed.
  void Delete(int32_t index) { Remove(&Items(index)); }
  // Takes an item out without freeing it; null when it is not in the list.
  std::unique_ptr<Item> Remove(Item* item) {
    for (auto it = items_.begin(); it != items_.end(); ++it) {
      if (it->get() != item) continue;
      std::unique_ptr<Item> taken = std::move(*it);
      items_.erase(it);
      return taken;
    }
    return nullptr;
  }
  int32_t IndexOf(const Item* item) const {
    for (size_t i = 0; i < items_.size(); ++i)
      if (items_[i].get() == item) return static_cast<int32_t>(i);
    return -1;
  }

  virtual void ReportWarning(int32_t severity, const std::string& message) {
    ReportGIFWarning(ownerImage_, this, severity, message);
  }
  virtual void SaveToStream(TStream& stream) {
    for (auto& item : items_) item->SaveToStream(stream);
  }

  TGIFPicture* OwnerImage() const { return ownerImage_; }

 protected:
  TGIFPicture* ownerImage_;
  std::vector<std::unique_ptr<Item>> items_;
};

}  // namespace tessel
