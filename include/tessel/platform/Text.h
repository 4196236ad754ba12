#pragma once
// Text with the DC's font, drawn with FreeType glyphs from the system's font files.
//
// A font's face is found by name and character set: Japanese system faces draw with the IPA
// fonts, Western ones with Liberation or DejaVu families, unknown faces by their pitch and family.
// When no font file is found at all, text draws nothing and measures as empty.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "tessel/Export.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

constexpr uint32_t ETO_OPAQUE = 0x0002;   // fill the rectangle with the background colour first
constexpr uint32_t ETO_CLIPPED = 0x0004;  // clip the text to the rectangle
constexpr uint32_t ETO_GLYPH_INDEX = 0x0010;
constexpr uint32_t ETO_RTLREADING = 0x0080;
constexpr uint32_t ETO_IGNORELANGUAGE = 0x1000;
constexpr uint32_t ETO_PDY = 0x2000;  // `dx` holds (dx, dy) pairs

struct TESSEL_API TEXTMETRICW {
  int32_t tmHeight = 0;
  int32_t tmAscent = 0;
  int32_t tmDescent = 0;
  int32_t tmInternalLeading = 0;
  int32_t tmExternalLeading = 0;
  int32_t tmAveCharWidth = 0;
  int32_t tmMaxCharWidth = 0;
  int32_t tmWeight = 0;
  int32_t tmOverhang = 0;
  int32_t tmDigitizedAspectX = 0;
  int32_t tmDigitizedAspectY = 0;
  char16_t tmFirstChar = 0;
  char16_t tmLastChar = 0;
  char16_t tmDefaultChar = 0;
  char16_t tmBreakChar = 0;
  uint8_t tmItalic = 0;
  uint8_t tmUnderlined = 0;
  uint8_t tmStruckOut = 0;
  uint8_t tmPitchAndFamily = 0;
  uint8_t tmCharSet = 0;
};

// Draws at the logical point (x, y) by the DC's text alignment (TA_UPDATECP: at the current
// position, which then moves past the text). `dx`, when not empty, gives the advance after each
// character in logical units (with ETO_PDY, an x and a y advance per character); missing entries
// fall back to the font's advances. `rect` (logical) is filled with the background colour under
// ETO_OPAQUE and clips under ETO_CLIPPED. With ETO_GLYPH_INDEX the text holds glyph indices of
// the font it was laid out with elsewhere: no glyphs are drawn (backgrounds, lines and the current
// position still are).
TESSEL_API bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                            std::u16string_view text, std::span<const int32_t> dx = {});
// Bytes in the code page of the font's character set (SHIFTJIS_CHARSET: 932, DEFAULT_CHARSET: the
// process's ANSI code page, ANSI_CHARSET: 1252); `dx` has one entry per byte, a double-byte
// character taking the sum of its two.
TESSEL_API bool ExtTextOutA(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                            std::string_view text, std::span<const int32_t> dx = {});
TESSEL_API bool TextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text);
TESSEL_API bool TextOutA(HDC dc, int32_t x, int32_t y, std::string_view text);
// In logical units.
TESSEL_API bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size);
TESSEL_API bool GetTextExtentPoint32A(HDC dc, std::string_view text, SIZE* size);
TESSEL_API bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics);
// The UTF-16 text of bytes in the code page that the character set picks.
TESSEL_API std::u16string DecodeCharsetText(uint8_t charset, std::string_view text);

}  // namespace tessel::platform
