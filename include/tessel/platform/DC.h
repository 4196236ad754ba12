#pragma once
// Device contexts: a memory DC selects one bitmap, a palette, a pen, a brush and a font, and holds
// the drawing state (mapping, clipping, colours and modes). The screen DC has
// no pixels; drawing on it does nothing, and its capabilities are the virtual screen's.

#include <cstdint>
#include <memory>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/GdiObjects.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Region.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

constexpr int BLACKONWHITE = 1;
constexpr int WHITEONBLACK = 2;
constexpr int COLORONCOLOR = 3;
constexpr int HALFTONE = 4;

// Mapping modes: how logical units become device pixels.
constexpr int MM_TEXT = 1;
constexpr int MM_LOMETRIC = 2;   // 0.1 mm, y up
constexpr int MM_HIMETRIC = 3;   // 0.01 mm, y up
constexpr int MM_LOENGLISH = 4;  // 0.01 inch, y up
constexpr int MM_HIENGLISH = 5;  // 0.001 inch, y up
constexpr int MM_TWIPS = 6;      // 1/1440 inch, y up
constexpr int MM_ISOTROPIC = 7;
constexpr int MM_ANISOTROPIC = 8;

constexpr int GM_COMPATIBLE = 1;
constexpr int GM_ADVANCED = 2;

constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

constexpr int AD_COUNTERCLOCKWISE = 1;
constexpr int AD_CLOCKWISE = 2;

// Binary raster operations of pens and brushes with the destination.
constexpr int R2_BLACK = 1;
constexpr int R2_NOTMERGEPEN = 2;
constexpr int R2_MASKNOTPEN = 3;
constexpr int R2_NOTCOPYPEN = 4;
constexpr int R2_MASKPENNOT = 5;
constexpr int R2_NOT = 6;
constexpr int R2_XORPEN = 7;
constexpr int R2_NOTMASKPEN = 8;
constexpr int R2_MASKPEN = 9;
constexpr int R2_NOTXORPEN = 10;
constexpr int R2_NOP = 11;
constexpr int R2_MERGENOTPEN = 12;
constexpr int R2_COPYPEN = 13;
constexpr int R2_MERGEPENNOT = 14;
constexpr int R2_MERGEPEN = 15;
constexpr int R2_WHITE = 16;

// Text alignment flags.
constexpr uint32_t TA_NOUPDATECP = 0;
constexpr uint32_t TA_UPDATECP = 1;
constexpr uint32_t TA_LEFT = 0;
constexpr uint32_t TA_RIGHT = 2;
constexpr uint32_t TA_CENTER = 6;
constexpr uint32_t TA_TOP = 0;
constexpr uint32_t TA_BOTTOM = 8;
constexpr uint32_t TA_BASELINE = 24;
constexpr uint32_t TA_RTLREADING = 256;

// Everything SaveDC saves and RestoreDC brings back.
struct TESSEL_API DcState {
  HPALETTE palette = nullptr;  // selected palette, not owned; null: the default palette
  COLORREF textColor = RGB(0, 0, 0);
  COLORREF bkColor = RGB(255, 255, 255);
  int stretchMode = BLACKONWHITE;
  POINT brushOrg{};

  // Copies of the selected objects, and the handles SelectObject hands back (never followed).
  Pen pen{};
  Brush brush{};
  Font font{};
  HPEN penHandle = nullptr;
  HBRUSH brushHandle = nullptr;
  HFONT fontHandle = nullptr;

  int bkMode = OPAQUE;
  int rop2 = R2_COPYPEN;
  int polyFillMode = ALTERNATE;
  int arcDirection = AD_COUNTERCLOCKWISE;
  uint32_t textAlign = TA_LEFT | TA_TOP;
  int32_t charExtra = 0;
  float miterLimit = 10;
  POINT currentPosition{};

  int mapMode = MM_TEXT;
  int graphicsMode = GM_COMPATIBLE;
  POINT windowOrg{};
  SIZE windowExt{1, 1};
  POINT viewportOrg{};
  SIZE viewportExt{1, 1};
  XFORM world{};

  // Device pixels. No clip region: the whole surface. The meta region, when set, bounds every
  // later clip region.
  std::shared_ptr<const Region> clip;
  std::shared_ptr<const Region> meta;
};

// A path under construction or closed (between BeginPath and the call that uses it), in device
// coordinates.
struct TESSEL_API PathData {
  std::vector<POINT> points;   // in 1/16 device pixel
  std::vector<uint8_t> types;  // PT_ values
  bool open = false;           // between BeginPath and EndPath
  bool closed = false;         // ended and not yet used
};

struct TESSEL_API DC : DcState {
  HBITMAP bitmap = nullptr;  // selected bitmap, not owned
  bool isScreen = false;
  std::vector<DcState> saved;  // SaveDC's stack
  PathData path;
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
// Selects a solid brush of that colour; returns the previous brush's colour.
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
