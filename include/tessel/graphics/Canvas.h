#pragma once
// A drawing surface over a device context. Hosts hand the library their canvas; a bitmap's canvas
// draws into that bitmap.

#include <cstdint>

#include "tessel/Export.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Types.h"
#include "tessel/runtime/Persistent.h"

namespace tessel {

class TGraphic;

struct TESSEL_API TBrush {
  platform::COLORREF color = platform::RGB(255, 255, 255);
};
struct TESSEL_API TFont {
  platform::COLORREF color = platform::RGB(0, 0, 0);
};

class TESSEL_API TCanvas : public TPersistent {
 public:
  TCanvas() = default;
  // A canvas over a DC the host owns.
  explicit TCanvas(platform::HDC dc) : handle_(dc) {}
  ~TCanvas() override = default;
  const char* ClassName() const noexcept override { return "TCanvas"; }

  // The device context, created on demand.
  platform::HDC Handle();
  void SetHandle(platform::HDC dc) { handle_ = dc; }
  bool HandleAllocated() const { return handle_ != nullptr; }
  // Makes handle, pen, brush and font valid: the DC gets the brush colour.
  void RequireState();

  TBrush brush;
  TFont font;
  uint32_t copyMode = platform::SRCCOPY;

  // Renders `graphic` into `rect`; nothing for no graphic.
  void StretchDraw(const platform::RECT& rect, TGraphic* graphic);
  // Renders `graphic` at its own size at (x, y); nothing for no or an empty graphic.
  void Draw(int32_t x, int32_t y, TGraphic* graphic);
  platform::COLORREF Pixel(int32_t x, int32_t y);
  void SetPixel(int32_t x, int32_t y, platform::COLORREF color);
  void CopyRect(const platform::RECT& dest, TCanvas& source, const platform::RECT& sourceRect);
  void FillRect(const platform::RECT& rect);

  void Changing();
  void Changed();
  TNotifyEvent OnChanging;
  TNotifyEvent OnChange;

 protected:
  // Gives the canvas a DC when it has none; the base has nothing to make one from.
  virtual void CreateHandle() {}
  platform::HDC handle_ = nullptr;
};

}  // namespace tessel
