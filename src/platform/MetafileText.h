#pragma once
// Text of metafile records: 8-bit text is in the character set of the font it is drawn with.

#include <cstdint>
#include <span>
#include <string>

#include "tessel/platform/GdiObjects.h"

namespace tessel::platform {

// UTF-16 text of 8-bit text in a font's character set: Shift-JIS (code page 932) for
// SHIFTJIS_CHARSET, the symbol font's own codes for SYMBOL_CHARSET, Windows-1252 for the rest.
// Bytes that do not convert become U+FFFD.
std::u16string DecodeAnsi(std::span<const uint8_t> text, uint8_t charset);

}  // namespace tessel::platform
