/*
 * Draws graphics, pixels, fills and copies on a device context that is made on first use. Each
 * drawing method calls RequireState, which creates the handle through Handle and sets the brush
 * colour on it, and brackets its work between the OnChanging and OnChange callbacks. Reading a
 * pixel raises neither callback.
 */
#include "tessel/graphics/Canvas.h"

#include "tessel/graphics/Graphic.h"

namespace tessel {

platform::HDC TCanvas::Handle() {
  if (!handle_) CreateHandle();
  return handle_;
}

// Every method below uses handle_ directly after this call and relies on it to have created the
// handle.
void TCanvas::RequireState() {
  if (platform::HDC dc = Handle()) platform::SetBrushColor(dc, brush.color);
}

void TCanvas::StretchDraw(const platform::RECT& rect, TGraphic* graphic) {
  if (!graphic) return;
  Changing();
  RequireState();
  graphic->Render(*this, rect);
  Changed();
}

void TCanvas::Draw(int32_t x, int32_t y, TGraphic* graphic) {
  // An empty graphic draws nothing here, unlike in StretchDraw, because the graphic's own size
  // gives the target rectangle.
  if (!graphic || graphic->IsEmpty()) return;
  Changing();
  RequireState();
  platform::SetBkColor(handle_, brush.color);
  platform::SetTextColor(handle_, font.color);
  graphic->Render(*this, {x, y, x + graphic->WidthOf(), y + graphic->HeightOf()});
  Changed();
}

platform::COLORREF TCanvas::Pixel(int32_t x, int32_t y) {
  RequireState();
  return platform::GetPixel(handle_, x, y);
}

void TCanvas::SetPixel(int32_t x, int32_t y, platform::COLORREF color) {
  Changing();
  RequireState();
  platform::SetPixel(handle_, x, y, color);
  Changed();
}

void TCanvas::CopyRect(const platform::RECT& dest, TCanvas& source,
                       const platform::RECT& sourceRect) {
  Changing();
  RequireState();
  // The source canvas also needs its handle before StretchBlt reads from it.
  source.RequireState();
  platform::StretchBlt(handle_, dest.left, dest.top, dest.right - dest.left, dest.bottom - dest.top,
                       source.handle_, sourceRect.left, sourceRect.top,
                       sourceRect.right - sourceRect.left, sourceRect.bottom - sourceRect.top,
                       copyMode);
  Changed();
}

void TCanvas::FillRect(const platform::RECT& rect) {
  Changing();
  RequireState();
  platform::FillRect(handle_, rect, brush.color);
  Changed();
}

void TCanvas::Changing() {
  if (OnChanging) OnChanging(this);
}

void TCanvas::Changed() {
  if (OnChange) OnChange(this);
}

}  // namespace tessel
