#pragma once
// Extension blocks (introducer 0x21, a label, then data) and the registries that map a label, or
// an application identification, to the class that reads it.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFItem.h"

namespace tessel {

class TGIFExtension;
class TGIFSubImage;

using TGIFIdentification = std::array<uint8_t, 11>;

// A class reference for extensions: name, label, virtual constructor and the class-level
// refinement that looks at the stream to choose a more specific class.
struct TGIFExtensionClass {
  const char* name;
  uint8_t label;
  std::unique_ptr<TGIFExtension> (*create)(TGIFSubImage& frame);
  // Called with the stream just after the label; answers this class, a refined class, or null.
  const TGIFExtensionClass* (*resolveClass)(const TGIFExtensionClass& self, TStream& stream);

  const TGIFExtensionClass* ResolveClass(TStream& stream) const {
    return resolveClass(*this, stream);
  }
};

class TGIFExtension : public TGIFItem {
 public:
  explicit TGIFExtension(TGIFSubImage& frame);
  const char* ClassName() const noexcept override { return ExtensionClass().name; }

  TGIFVersion NeededVersion() const override { return Version89a; }
  // Writes 0x21 and the label; each class then writes its own data.
  void SaveToStream(TStream& stream) override;
  // Reads and checks 0x21 and the label; each class then reads its own data.
  void LoadFromStream(TStream& stream) override;

  virtual const TGIFExtensionClass& ExtensionClass() const = 0;
  uint8_t ExtensionLabel() const { return ExtensionClass().label; }
  TGIFSubImage* OwnerFrame() const { return ownerFrame_; }

 protected:
  TGIFSubImage* ownerFrame_;
};

// The refinement of classes that need none: the class itself.
const TGIFExtensionClass* ResolveToSelf(const TGIFExtensionClass& self, TStream& stream);

// The extensions of one frame, in file order.
class TGIFExtensionList : public TGIFList<TGIFExtension> {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const noexcept override { return "TGIFExtensionList"; }

  TGIFExtension& ExtensionAt(int32_t index) const { return Items(index); }
  // Reads every extension up to the next 0x2C or 0x3B (or, with a warning, any byte other than
  // 0x21) and leaves that byte unread.
  void LoadFromStream(TStream& stream, TGIFSubImage& frame);
};

// The label registry; later entries take precedence.
class TExtensionList {
 public:
  void Add(uint8_t label, const TGIFExtensionClass& extensionClass);
  const TGIFExtensionClass* ClassForLabel(uint8_t label) const;

 private:
  struct Entry {
    const TGIFExtensionClass* extensionClass;
    uint8_t label;
  };
  std::vector<Entry> entries_;
};

// The application registry; identifications compare exactly, case included.
class TAppExtensionList {
 public:
  void Add(const TGIFIdentification& identification, const TGIFExtensionClass& extensionClass);
  const TGIFExtensionClass* ClassForIdentification(const TGIFIdentification& identification) const;

 private:
  struct Entry {
    const TGIFExtensionClass* extensionClass;
    TGIFIdentification identification;
  };
  std::vector<Entry> entries_;
};

// Created with their standard entries on first use.
TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();
// Frees both registries (library unload); the next use creates them afresh.
void FreeExtensionRegistries();

// Declares the class reference of an extension class.
#define TESSEL_GIF_EXTENSION_CLASS(Name)                      \
 public:                                                      \
  static const TGIFExtensionClass& StaticClass();             \
  const TGIFExtensionClass& ExtensionClass() const override { \
    return StaticClass();                                     \
  }

}  // namespace tessel
