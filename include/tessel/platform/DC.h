#pragma once
// Device contexts: a memory DC selects one bitmap, a palette and a brush colour. The screen DC has
// no pixels; drawing on it does nothing, and its capabilities are the virtual screen's.

#include <cstdint>
#include <memory>

#include "tessel/Export.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

struct TESSEL_API DC {
  HBITMAP bitmap = nullptr;    // selected bitmap, not owned
  HPALETTE palette = nullptr;  // selected palette, not owned; null: the default palette
  COLORREF brushColor = RGB(255, 255, 255);
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{};
  bool isScreen = false;
};
using HDC = DC*;

TESSEL_API std::unique_ptr<DC> CreateCompatibleDC(HDC dc);
TESSEL_API HDC GetScreenDC();

// Each returns the previous selection.
TESSEL_API HBITMAP SelectObject(HDC dc, HBITMAP bitmap);
TESSEL_API HPALETTE SelectPalette(HDC dc, HPALETTE palette, bool forceBackground);
// Maps the selected palette onto a palette screen; returns the number of entries mapped.
TESSEL_API uint32_t RealizePalette(HDC dc);
TESSEL_API int SetStretchBltMode(HDC dc, int mode);
TESSEL_API int GetStretchBltMode(HDC dc);
TESSEL_API COLORREF SetTextColor(HDC dc, COLORREF color);
TESSEL_API COLORREF SetBkColor(HDC dc, COLORREF color);
TESSEL_API COLORREF SetBrushColor(HDC dc, COLORREF color);
TESSEL_API POINT SetBrushOrgEx(HDC dc, POINT origin);

constexpr int BITSPIXEL = 12;
constexpr int PLANES = 14;
constexpr int NUMCOLORS = 24;
constexpr int LOGPIXELSX = 88;
constexpr int LOGPIXELSY = 90;
constexpr int HORZRES = 8;
constexpr int VERTRES = 10;
constexpr int HORZSIZE = 4;  // millimetres
constexpr int VERTSIZE = 6;
constexpr int RASTERCAPS = 38;
constexpr int SIZEPALETTE = 104;
constexpr int RC_PALETTE = 0x0100;
// Every DC answers with the virtual screen's values, as memory DCs do on the system.
TESSEL_API int GetDeviceCaps(HDC dc, int index);

// The selected palette's colour for PALETTEINDEX values; other values pass unchanged.
TESSEL_API COLORREF ResolveColor(HDC dc, COLORREF color);

}  // namespace tessel::platform
