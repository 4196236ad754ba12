/*
 * Implements the DC state setters and queries. Each setter stores the new value and returns the
 * previous one; a null DC gives 0, nullptr, an empty point or CLR_INVALID. The screen DC is one
 * static object marked isScreen, which refuses bitmap selection. A compatible DC is always a fresh
 * default DC. A null palette field stands for the default palette both in selection and in
 * PALETTEINDEX resolution, and device caps read the shared Screen() description.
 */
#include "tessel/platform/DC.h"

#include <algorithm>
#include <cmath>

#include "tessel/platform/Screen.h"

namespace tessel::platform {

// The DC argument is ignored.
std::unique_ptr<DC> CreateCompatibleDC(HDC) {
  return std::make_unique<DC>();
}

HDC GetScreenDC() {
  static DC screen = [] {
    DC dc;
    dc.isScreen = true;
    return dc;
  }();
  return &screen;
}

HBITMAP SelectObject(HDC dc, HBITMAP bitmap) {
  // The screen DC never holds a bitmap, and the call returns nullptr like a failure.
  if (dc == nullptr || dc->isScreen) return nullptr;
  HBITMAP previous = dc->bitmap;
  dc->bitmap = bitmap;
  return previous;
}

HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool) {
  if (dc == nullptr) return nullptr;
  // The default palette is stored as null, yet it is returned as DefaultPalette(). A later select
  // therefore hands back a real palette handle.
  HPALETTE previous = dc->palette != nullptr ? dc->palette : DefaultPalette();
  dc->palette = palette == DefaultPalette() ? nullptr : palette;
  return previous;
}

uint32_t RealizePalette(HDC dc) {
  // Only screens of 8 bits or fewer realize palettes. The count is capped at the screen's colours;
  // for example, a 256-entry palette on a 4-bit screen gives 16.
  if (dc == nullptr || Screen().bitsPerPixel > 8) return 0;
  HPALETTE palette = dc->palette != nullptr ? dc->palette : DefaultPalette();
  size_t screenColors = size_t{1} << Screen().bitsPerPixel;
  return static_cast<uint32_t>(std::min(palette->entries.size(), screenColors));
}

int SetStretchBltMode(HDC dc, int mode) {
  // An out-of-range mode returns 0 and leaves the current mode as it was.
  if (dc == nullptr || mode < BLACKONWHITE || mode > HALFTONE) return 0;
  int previous = dc->stretchMode;
  dc->stretchMode = mode;
  return previous;
}

int GetStretchBltMode(HDC dc) {
  return dc != nullptr ? dc->stretchMode : 0;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  COLORREF previous = dc->textColor;
  dc->textColor = color;
  return previous;
}

COLORREF SetBkColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  COLORREF previous = dc->bkColor;
  dc->bkColor = color;
  return previous;
}

COLORREF SetBrushColor(HDC dc, COLORREF color) {
  if (dc == nullptr) return CLR_INVALID;
  COLORREF previous = dc->brush.color;
  // Resetting to a default Brush drops any earlier style or hatch before the colour is set.
  // Clearing brushHandle detaches the DC from the brush object it selected.
  dc->brush = Brush{};
  dc->brush.color = color;
  dc->brushHandle = nullptr;
  return previous;
}

POINT SetBrushOrgEx(HDC dc, POINT origin) {
  if (dc == nullptr) return {};
  POINT previous = dc->brushOrg;
  dc->brushOrg = origin;
  return previous;
}

int GetDeviceCaps(HDC, int index) {
  const ScreenInfo& screen = Screen();
  const bool palette = screen.bitsPerPixel <= 8;
  // A screen that reports no density counts as 96 pixels per inch.
  const int ppi = screen.pixelsPerInch > 0 ? screen.pixelsPerInch : 96;
  switch (index) {
    case BITSPIXEL:
      return screen.bitsPerPixel;
    case PLANES:
      return screen.planes;
    case NUMCOLORS:
      // A palette screen reserves the 20 static colours; smaller screens show all they have.
      if (screen.bitsPerPixel >= 8) return palette ? 20 : -1;
      return 1 << screen.bitsPerPixel;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return ppi;
    case HORZRES:
      return screen.width;
    case VERTRES:
      return screen.height;
    case HORZSIZE:
      // This converts pixels to millimetres at the assumed density; for example, 1920 pixels at 96
      // ppi give 508.
      return static_cast<int>(std::lround(screen.width * 25.4 / ppi));
    case VERTSIZE:
      return static_cast<int>(std::lround(screen.height * 25.4 / ppi));
    case RASTERCAPS:
      return palette ? RC_PALETTE : 0;
    case SIZEPALETTE:
      return palette ? 1 << screen.bitsPerPixel : 0;
    default:
      return 0;
  }
}

COLORREF ResolveColor(HDC dc, COLORREF color) {
  // Only colours whose top byte matches PALETTEINDEX(0) are looked up. All other colours pass
  // through unchanged.
  if ((color & 0xFF000000u) != PALETTEINDEX(0)) return color;
  HPALETTE palette = dc != nullptr && dc->palette != nullptr ? dc->palette : DefaultPalette();
  uint32_t index = color & 0xFFFF;
  // An index past the palette's end falls back to entry 0.
  if (index >= palette->entries.size()) index = 0;
  const PALETTEENTRY& e = palette->entries[index];
  return RGB(e.peRed, e.peGreen, e.peBlue);
}

}  // namespace tessel::platform
