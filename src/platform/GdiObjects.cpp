// Pens, brushes, fonts and stock objects, and selecting them into DCs.

#include "tessel/platform/GdiObjects.h"

#include <algorithm>

#include "platform/PackedDib.h"
#include "tessel/platform/Gdi.h"

namespace tessel::platform {

namespace {

// The most dash entries ExtCreatePen accepts for a user style.
constexpr size_t kMaxStyleEntries = 16;

template <typename T>
std::unique_ptr<T> Make(T value) {
  return std::make_unique<T>(std::move(value));
}

// Stock pens set only style, a width of 0 and a colour; every other Pen field keeps its default.
Pen StockPen(COLORREF color, uint32_t style) {
  Pen pen;
  pen.style = style;
  pen.width = 0;
  pen.brush.lbColor = color;
  return pen;
}

Brush StockBrush(uint32_t style, COLORREF color) {
  Brush brush;
  brush.style = style;
  brush.color = color;
  return brush;
}

Font StockFont(const char16_t* face, int32_t height, uint8_t pitchAndFamily) {
  Font font;
  font.logfont.lfHeight = height;
  font.logfont.lfPitchAndFamily = pitchAndFamily;
  // Copies at most LF_FACESIZE - 1 characters and stops at the face's NUL, so the last slot of
  // lfFaceName is never written.
  for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) font.logfont.lfFaceName[i] = face[i];
  return font;
}

struct StockObjects {
  // GetStockObject uses the brush constant itself as the index into this array, so the order must
  // follow WHITE_BRUSH through NULL_BRUSH.
  Brush brushes[6] = {
      StockBrush(BS_SOLID, RGB(255, 255, 255)), StockBrush(BS_SOLID, RGB(192, 192, 192)),
      StockBrush(BS_SOLID, RGB(128, 128, 128)), StockBrush(BS_SOLID, RGB(64, 64, 64)),
      StockBrush(BS_SOLID, RGB(0, 0, 0)),       StockBrush(BS_NULL, 0)};
  // Indexed by the constant minus WHITE_PEN: white, then black, then null.
  Pen pens[3] = {StockPen(RGB(255, 255, 255), PS_SOLID), StockPen(RGB(0, 0, 0), PS_SOLID),
                 StockPen(0, PS_NULL)};
  // OEM_FIXED_FONT .. DEFAULT_GUI_FONT, with SYSTEM_FONT also standing for what no other fits.
  Font oemFixed = StockFont(u"Terminal", 12, FIXED_PITCH | FF_MODERN);
  Font ansiFixed = StockFont(u"Courier", 13, FIXED_PITCH | FF_MODERN);
  Font ansiVar = StockFont(u"MS Sans Serif", 13, VARIABLE_PITCH | FF_SWISS);
  Font system = StockFont(u"System", 16, VARIABLE_PITCH | FF_SWISS);
  Font deviceDefault = StockFont(u"System", 16, VARIABLE_PITCH | FF_SWISS);
  Font systemFixed = StockFont(u"Fixedsys", 15, FIXED_PITCH | FF_MODERN);
  Font gui = StockFont(u"MS Shell Dlg", -11, VARIABLE_PITCH | FF_SWISS);
};

// A single instance for the process; stock handles point into it and stay valid until the program
// exits.
StockObjects& Stock() {
  static StockObjects stock;
  return stock;
}

}  // namespace

std::unique_ptr<Pen> CreatePen(uint32_t style, int32_t width, COLORREF color) {
  // Only the style bits are kept, so any type, end-cap or join bits passed here are dropped. User
  // styles are refused because their dash entries can only come through ExtCreatePen.
  const uint32_t kind = style & PS_STYLE_MASK;
  if (kind > PS_ALTERNATE || kind == PS_USERSTYLE) return nullptr;
  Pen pen;
  pen.style = kind;
  // A negative width is stored as 0.
  pen.width = std::max(width, 0);
  pen.brush.lbColor = color;
  return Make(std::move(pen));
}

std::unique_ptr<Pen> CreatePenIndirect(const LOGPEN& pen) {
  // Only the x member of lopnWidth is used.
  return CreatePen(pen.lopnStyle, pen.lopnWidth.x, pen.lopnColor);
}

std::unique_ptr<Pen> ExtCreatePen(uint32_t style, uint32_t width, const LOGBRUSH& brush,
                                  std::span<const uint32_t> styleEntries) {
  const uint32_t kind = style & PS_STYLE_MASK;
  const bool geometric = (style & PS_TYPE_MASK) == PS_GEOMETRIC;
  // Checks run in this order: style and type ranges, then end cap and join, then the cosmetic
  // rules of width 1 and a solid brush, then the dash entries. Any failure returns null.
  if (kind > PS_ALTERNATE || (style & PS_TYPE_MASK) > PS_GEOMETRIC) return nullptr;
  if ((style & PS_ENDCAP_MASK) > PS_ENDCAP_FLAT || (style & PS_JOIN_MASK) > PS_JOIN_MITER) {
    return nullptr;
  }
  if (!geometric && (width != 1 || brush.lbStyle != BS_SOLID)) return nullptr;
  if (geometric && kind == PS_ALTERNATE) return nullptr;
  if (kind == PS_USERSTYLE) {
    // A user style needs 1 to 16 entries with at least one non-zero, so {0, 0} fails while {0, 3}
    // passes. Every other style must pass no entries at all.
    if (styleEntries.empty() || styleEntries.size() > kMaxStyleEntries) return nullptr;
    if (std::all_of(styleEntries.begin(), styleEntries.end(), [](uint32_t e) { return e == 0; })) {
      return nullptr;
    }
  } else if (!styleEntries.empty()) {
    return nullptr;
  }
  Pen pen;
  // Unlike CreatePen, the full style word is stored, so the type, cap and join bits stay with the
  // pen.
  pen.style = style;
  // Widths above INT32_MAX are clamped to it instead of turning negative in the cast.
  pen.width = static_cast<int32_t>(std::min<uint32_t>(width, INT32_MAX));
  pen.brush = brush;
  if (kind == PS_USERSTYLE) pen.styleEntries.assign(styleEntries.begin(), styleEntries.end());
  return Make(std::move(pen));
}

std::unique_ptr<Brush> CreateSolidBrush(COLORREF color) {
  return Make(StockBrush(BS_SOLID, color));
}

std::unique_ptr<Brush> CreateHatchBrush(int32_t hatch, COLORREF color) {
  if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
  Brush brush = StockBrush(BS_HATCHED, color);
  brush.hatch = hatch;
  return Make(std::move(brush));
}

std::unique_ptr<Brush> CreatePatternBrush(HBITMAP bitmap) {
  // A missing bitmap or one with a zero or negative size gives null; the brush holds what
  // CopyBitmap returns, not the caller's handle.
  if (bitmap == nullptr || bitmap->width <= 0 || bitmap->height <= 0) return nullptr;
  std::unique_ptr<Bitmap> copy = CopyBitmap(*bitmap);
  if (!copy) return nullptr;
  Brush brush = StockBrush(BS_PATTERN, 0);
  brush.pattern = std::move(copy);
  return Make(std::move(brush));
}

std::unique_ptr<Brush> CreateDIBPatternBrushPt(std::span<const uint8_t> packedDib, uint32_t usage,
                                               HDC dc) {
  if (usage != DIB_RGB_COLORS && usage != DIB_PAL_COLORS) return nullptr;
  // DibInfoOf yields the leading info part of the packed DIB; everything after it is passed on as
  // the pixel data.
  const std::span<const uint8_t> info = detail::DibInfoOf(packedDib, usage);
  if (info.empty()) return nullptr;
  std::unique_ptr<Bitmap> pattern =
      detail::BitmapFromDib(info, packedDib.subspan(info.size()), usage, dc);
  if (!pattern) return nullptr;
  Brush brush = StockBrush(BS_DIBPATTERNPT, 0);
  brush.pattern = std::move(pattern);
  return Make(std::move(brush));
}

std::unique_ptr<Brush> CreateBrushIndirect(const LOGBRUSH& brush) {
  // Only solid, null and hatched styles are built here; every pattern style returns null.
  switch (brush.lbStyle) {
    case BS_SOLID:
      return CreateSolidBrush(brush.lbColor);
    case BS_NULL:
      return Make(StockBrush(BS_NULL, 0));
    case BS_HATCHED:
      return CreateHatchBrush(brush.lbHatch, brush.lbColor);
    default:
      return nullptr;
  }
}

std::unique_ptr<Font> CreateFontIndirectW(const LOGFONTW& font) {
  Font made;
  // The LOGFONTW is stored unchanged, with no check of its fields.
  made.logfont = font;
  return Make(std::move(made));
}

HGDIOBJ GetStockObject(int index) {
  StockObjects& s = Stock();
  switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH:
    case NULL_BRUSH:
      return &s.brushes[index];
    case WHITE_PEN:
    case BLACK_PEN:
    case NULL_PEN:
      return &s.pens[index - WHITE_PEN];
    case OEM_FIXED_FONT:
      return &s.oemFixed;
    case ANSI_FIXED_FONT:
      return &s.ansiFixed;
    case ANSI_VAR_FONT:
      return &s.ansiVar;
    case SYSTEM_FONT:
      return &s.system;
    case DEVICE_DEFAULT_FONT:
      return &s.deviceDefault;
    case DEFAULT_PALETTE:
      return DefaultPalette();
    case SYSTEM_FIXED_FONT:
      return &s.systemFixed;
    case DEFAULT_GUI_FONT:
      return &s.gui;
    default:
      // An unknown index gives the empty monostate handle.
      return std::monostate{};
  }
}

HPEN SelectObject(HDC dc, HPEN pen) {
  if (dc == nullptr || pen == nullptr) return nullptr;
  // With no pen selected yet, the stock black pen is reported as the previous one. A null DC or
  // pen returns null and changes nothing.
  HPEN previous = dc->penHandle != nullptr ? dc->penHandle : &Stock().pens[BLACK_PEN - WHITE_PEN];
  dc->pen = *pen;
  dc->penHandle = pen;
  return previous;
}

HBRUSH SelectObject(HDC dc, HBRUSH brush) {
  if (dc == nullptr || brush == nullptr) return nullptr;
  // With no brush selected yet, the stock white brush is reported as the previous one.
  HBRUSH previous = dc->brushHandle != nullptr ? dc->brushHandle : &Stock().brushes[WHITE_BRUSH];
  dc->brush = *brush;
  dc->brushHandle = brush;
  return previous;
}

HFONT SelectObject(HDC dc, HFONT font) {
  if (dc == nullptr || font == nullptr) return nullptr;
  // With no font selected yet, the stock system font is reported as the previous one.
  HFONT previous = dc->fontHandle != nullptr ? dc->fontHandle : &Stock().system;
  dc->font = *font;
  dc->fontHandle = font;
  return previous;
}

HGDIOBJ SelectObject(HDC dc, HGDIOBJ object) {
  // Dispatches on the variant's alternative: palettes go to SelectPalette, pens, brushes and fonts
  // go to the typed overloads above, and an empty handle gives back an empty handle.
  return std::visit(
      [dc](auto handle) -> HGDIOBJ {
        using T = decltype(handle);
        if constexpr (std::is_same_v<T, std::monostate>) {
          return std::monostate{};
        } else if constexpr (std::is_same_v<T, HPALETTE>) {
          return SelectPalette(dc, handle, false);
        } else {
          return SelectObject(dc, handle);
        }
      },
      object);
}

}  // namespace tessel::platform
