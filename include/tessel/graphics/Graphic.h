#pragma once
// The abstract picture class and the class references the format registry keeps.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"
#include "tessel/runtime/Persistent.h"

namespace tessel {

class TCanvas;
class TGraphic;

// A picture class: its name, its parent class and its virtual constructor.
struct TESSEL_API TGraphicClass {
  const char* name;
  const TGraphicClass* parent;
  std::unique_ptr<TGraphic> (*create)();  // null for abstract classes
  bool InheritsFrom(const TGraphicClass& other) const;
};

enum class TProgressStage { psStarting, psRunning, psEnding };
using TProgressEvent =
    std::function<void(TPersistent* sender, TProgressStage stage, uint8_t percentDone,
                       bool redrawNow, const platform::RECT& rect, const std::string& message)>;

class TESSEL_API TGraphic : public TPersistent {
 public:
  static const TGraphicClass& StaticClass();
  virtual const TGraphicClass& ClassType() const = 0;
  const char* ClassName() const noexcept override { return ClassType().name; }

  // The picture operations, in the order of their virtual slots (kept stable for derived classes).
  void CopyTo(TPersistent* target) override;
  virtual void DefineStoredData(TFiler& filer);
  void CopyFrom(TPersistent* source) override;
  virtual bool QueryInterface(std::string_view interfaceName, void** object);
  virtual void NotifyChanged(TPersistent* sender);
  virtual void Render(TCanvas& canvas, const platform::RECT& rect) = 0;
  virtual bool SameContent(TGraphic* other);
  virtual bool IsEmpty() = 0;
  virtual int32_t HeightOf() = 0;
  virtual platform::HPALETTE PaletteOf();
  virtual bool IsTransparent();
  virtual int32_t WidthOf() = 0;
  virtual void ReadStoredData(TStream& stream);
  virtual void ResizeHeight(int32_t value) = 0;
  virtual void ChangePalette(platform::HPALETTE palette);
  virtual void ChangeTransparent(bool value);
  virtual void ResizeWidth(int32_t value) = 0;
  virtual void WriteStoredData(TStream& stream);
  // CreateBlank is the class's `create` in TGraphicClass.
  virtual void LoadFile(const std::string& fileName);
  virtual void SaveFile(const std::string& fileName);
  virtual void LoadStream(TStream& stream) = 0;
  virtual void SaveStream(TStream& stream) = 0;
  // Clipboard data are the bytes stored under a format; null `data` reads the clipboard's own.
  virtual void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                             platform::HPALETTE palette) = 0;
  virtual void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                             platform::HPALETTE& palette) = 0;

  // Change and progress reporting.
  void Changed(TPersistent* sender) { NotifyChanged(sender); }
  void Progress(TPersistent* sender, TProgressStage stage, uint8_t percentDone, bool redrawNow,
                const platform::RECT& rect, const std::string& message);
  TNotifyEvent OnChange;
  TProgressEvent OnProgress;
  bool Modified() const { return modified_; }
  void SetModified(bool value) { modified_ = value; }
  bool PaletteModified() const { return paletteModified_; }
  void SetPaletteModified(bool value) { paletteModified_ = value; }

 protected:
  bool transparent_ = false;

 private:
  bool modified_ = false;
  bool paletteModified_ = false;
};

// Declares the class reference of a concrete picture class.
#define TESSEL_GRAPHIC_CLASS(Name)                  \
 public:                                            \
  static const TGraphicClass& StaticClass();        \
  const TGraphicClass& ClassType() const override { \
    return StaticClass();                           \
  }

}  // namespace tessel
