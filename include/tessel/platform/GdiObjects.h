#pragma once
// Drawing objects: pens, brushes and fonts. Each is a plain value owned by whoever created it; a
// DC copies what it needs when one is selected, so an object may be freed while it is selected
// (the DC keeps drawing with its copy). Stock objects live for the whole process.

#include <cstdint>
#include <memory>
#include <span>
#include <variant>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

struct DC;
using HDC = DC*;

// Pen styles, end caps, joins and types; a pen's style is one of each, or-ed.
constexpr uint32_t PS_SOLID = 0;
constexpr uint32_t PS_DASH = 1;
constexpr uint32_t PS_DOT = 2;
constexpr uint32_t PS_DASHDOT = 3;
constexpr uint32_t PS_DASHDOTDOT = 4;
constexpr uint32_t PS_NULL = 5;
constexpr uint32_t PS_INSIDEFRAME = 6;
constexpr uint32_t PS_USERSTYLE = 7;
constexpr uint32_t PS_ALTERNATE = 8;
constexpr uint32_t PS_STYLE_MASK = 0x0000000F;
constexpr uint32_t PS_ENDCAP_ROUND = 0x00000000;
constexpr uint32_t PS_ENDCAP_SQUARE = 0x00000100;
constexpr uint32_t PS_ENDCAP_FLAT = 0x00000200;
constexpr uint32_t PS_ENDCAP_MASK = 0x00000F00;
constexpr uint32_t PS_JOIN_ROUND = 0x00000000;
constexpr uint32_t PS_JOIN_BEVEL = 0x00001000;
constexpr uint32_t PS_JOIN_MITER = 0x00002000;
constexpr uint32_t PS_JOIN_MASK = 0x0000F000;
constexpr uint32_t PS_COSMETIC = 0x00000000;
constexpr uint32_t PS_GEOMETRIC = 0x00010000;
constexpr uint32_t PS_TYPE_MASK = 0x000F0000;

// Brush styles and hatches.
constexpr uint32_t BS_SOLID = 0;
constexpr uint32_t BS_NULL = 1;
constexpr uint32_t BS_HOLLOW = BS_NULL;
constexpr uint32_t BS_HATCHED = 2;
constexpr uint32_t BS_PATTERN = 3;
constexpr uint32_t BS_DIBPATTERN = 5;
constexpr uint32_t BS_DIBPATTERNPT = 6;
constexpr int32_t HS_HORIZONTAL = 0;  // -----
constexpr int32_t HS_VERTICAL = 1;    // |||||
constexpr int32_t HS_FDIAGONAL = 2;   // \\\\\ (top-left to bottom-right)
constexpr int32_t HS_BDIAGONAL = 3;   // ///// (bottom-left to top-right)
constexpr int32_t HS_CROSS = 4;       // +++++
constexpr int32_t HS_DIAGCROSS = 5;   // xxxxx

// Colour usage of a DIB's colour table: RGB quads, or 16-bit indices into the DC's palette.
constexpr uint32_t DIB_RGB_COLORS = 0;
constexpr uint32_t DIB_PAL_COLORS = 1;

struct TESSEL_API LOGBRUSH {
  uint32_t lbStyle = BS_SOLID;
  COLORREF lbColor = 0;
  int32_t lbHatch = 0;  // the HS_ value of a hatched brush
};

struct TESSEL_API LOGPEN {
  uint32_t lopnStyle = PS_SOLID;
  POINT lopnWidth{};  // only x counts
  COLORREF lopnColor = 0;
};

// Font weights, character sets, pitch and family.
constexpr int32_t FW_DONTCARE = 0;
constexpr int32_t FW_NORMAL = 400;
constexpr int32_t FW_BOLD = 700;
constexpr uint8_t ANSI_CHARSET = 0;
constexpr uint8_t DEFAULT_CHARSET = 1;
constexpr uint8_t SYMBOL_CHARSET = 2;
constexpr uint8_t MAC_CHARSET = 77;
constexpr uint8_t SHIFTJIS_CHARSET = 128;
constexpr uint8_t HANGUL_CHARSET = 129;
constexpr uint8_t GB2312_CHARSET = 134;
constexpr uint8_t CHINESEBIG5_CHARSET = 136;
constexpr uint8_t GREEK_CHARSET = 161;
constexpr uint8_t TURKISH_CHARSET = 162;
constexpr uint8_t HEBREW_CHARSET = 177;
constexpr uint8_t ARABIC_CHARSET = 178;
constexpr uint8_t BALTIC_CHARSET = 186;
constexpr uint8_t RUSSIAN_CHARSET = 204;
constexpr uint8_t THAI_CHARSET = 222;
constexpr uint8_t EASTEUROPE_CHARSET = 238;
constexpr uint8_t OEM_CHARSET = 255;
constexpr uint8_t DEFAULT_PITCH = 0;
constexpr uint8_t FIXED_PITCH = 1;
constexpr uint8_t VARIABLE_PITCH = 2;
constexpr uint8_t FF_DONTCARE = 0x00;
constexpr uint8_t FF_ROMAN = 0x10;
constexpr uint8_t FF_SWISS = 0x20;
constexpr uint8_t FF_MODERN = 0x30;
constexpr uint8_t FF_SCRIPT = 0x40;
constexpr uint8_t FF_DECORATIVE = 0x50;
constexpr size_t LF_FACESIZE = 32;

struct TESSEL_API LOGFONTW {
  // Logical units. Negative: the character height (em size); positive: the cell height (ascent
  // plus descent); 0: a default size.
  int32_t lfHeight = 0;
  int32_t lfWidth = 0;
  int32_t lfEscapement = 0;  // tenths of a degree, counter-clockwise
  int32_t lfOrientation = 0;
  int32_t lfWeight = FW_NORMAL;
  uint8_t lfItalic = 0;
  uint8_t lfUnderline = 0;
  uint8_t lfStrikeOut = 0;
  uint8_t lfCharSet = DEFAULT_CHARSET;
  uint8_t lfOutPrecision = 0;
  uint8_t lfClipPrecision = 0;
  uint8_t lfQuality = 0;
  uint8_t lfPitchAndFamily = 0;
  char16_t lfFaceName[LF_FACESIZE] = {};  // UTF-16, NUL-terminated unless all 32 are used
};

struct TESSEL_API Pen {
  uint32_t style = PS_SOLID;           // PS_ style, end cap, join and type
  int32_t width = 0;                   // 0 and 1: one device pixel (cosmetic)
  LOGBRUSH brush{};                    // a geometric pen's brush; lbColor is every pen's colour
  std::vector<uint32_t> styleEntries;  // PS_USERSTYLE dash and gap lengths
};
using HPEN = Pen*;

struct TESSEL_API Brush {
  uint32_t style = BS_SOLID;
  COLORREF color = RGB(255, 255, 255);
  int32_t hatch = 0;
  // BS_PATTERN / BS_DIBPATTERN: the pattern, shared by every copy of the brush. A monochrome
  // device-dependent pattern draws its 0 bits in the text colour and 1 bits in the background
  // colour of the DC it fills.
  std::shared_ptr<const Bitmap> pattern;
};
using HBRUSH = Brush*;

struct TESSEL_API Font {
  LOGFONTW logfont{};
};
using HFONT = Font*;

// Any object SelectObject takes.
using HGDIOBJ = std::variant<std::monostate, HPEN, HBRUSH, HFONT, HBITMAP, HPALETTE>;

// A cosmetic pen of the style (PS_ style bits only) when width is 0 or 1, else a geometric one with
// round caps and joins.
TESSEL_API std::unique_ptr<Pen> CreatePen(uint32_t style, int32_t width, COLORREF color);
TESSEL_API std::unique_ptr<Pen> CreatePenIndirect(const LOGPEN& pen);
// Cosmetic pens are one pixel wide and take only solid brushes; PS_USERSTYLE takes at most 16
// entries, not all zero. Null for any other combination.
TESSEL_API std::unique_ptr<Pen> ExtCreatePen(uint32_t style, uint32_t width, const LOGBRUSH& brush,
                                             std::span<const uint32_t> styleEntries = {});
TESSEL_API std::unique_ptr<Brush> CreateSolidBrush(COLORREF color);
// Null for a hatch outside HS_HORIZONTAL..HS_DIAGCROSS.
TESSEL_API std::unique_ptr<Brush> CreateHatchBrush(int32_t hatch, COLORREF color);
// A copy of the bitmap's pixels is the pattern (the brush does not keep the bitmap).
TESSEL_API std::unique_ptr<Brush> CreatePatternBrush(HBITMAP bitmap);
// A packed DIB: the information header, its masks and colour table, then the bits. With
// DIB_PAL_COLORS the table holds 16-bit indices into the palette selected into `dc` when the brush
// is made. Null for a header, table or size the bytes do not hold.
TESSEL_API std::unique_ptr<Brush> CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib,
                                                          uint32_t usage, HDC dc = nullptr);
// BS_SOLID, BS_NULL and BS_HATCHED; null for the pattern styles (they need the pattern's bits).
TESSEL_API std::unique_ptr<Brush> CreateBrushIndirect(const LOGBRUSH& brush);
TESSEL_API std::unique_ptr<Font> CreateFontIndirectW(const LOGFONTW& font);

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int HOLLOW_BRUSH = NULL_BRUSH;
constexpr int WHITE_PEN = 6;
constexpr int BLACK_PEN = 7;
constexpr int NULL_PEN = 8;
constexpr int OEM_FIXED_FONT = 10;
constexpr int ANSI_FIXED_FONT = 11;
constexpr int ANSI_VAR_FONT = 12;
constexpr int SYSTEM_FONT = 13;
constexpr int DEVICE_DEFAULT_FONT = 14;
constexpr int DEFAULT_PALETTE = 15;
constexpr int SYSTEM_FIXED_FONT = 16;
constexpr int DEFAULT_GUI_FONT = 17;
// Monostate for an unknown index.
TESSEL_API HGDIOBJ GetStockObject(int index);

}  // namespace tessel::platform
