#pragma once
// The ANSI code page: every string that crosses the library's boundary is bytes in it. It is
// taken from the process locale at start-up (65001 for UTF-8, 932 for Shift-JIS) and can be set
// by the host.

#include <cstdint>
#include <string>
#include <string_view>

#include "tessel/Export.h"

namespace tessel {

constexpr uint32_t CP_UTF8 = 65001;
constexpr uint32_t CP_SHIFT_JIS = 932;

TESSEL_API uint32_t AnsiCodePage();
TESSEL_API void SetAnsiCodePage(uint32_t codePage);

// True for a lead byte of a double-byte character in the active code page (only 932 has them).
TESSEL_API bool IsDBCSLeadByte(uint8_t byte);

// Text between UTF-8 and the active code page; bytes that cannot be converted become "?".
TESSEL_API std::string Utf8ToAnsi(std::string_view utf8);
TESSEL_API std::string AnsiToUtf8(std::string_view ansi);

// The part from the last "." when the last of ".", "\", "/" and ":" is a "."; trail bytes of
// double-byte characters never count as delimiters.
TESSEL_API std::string ExtractFileExt(std::string_view fileName);
// Upper or lower case by the ASCII rule: other bytes, double-byte characters included, unchanged.
TESSEL_API std::string AsciiUpperCase(std::string_view text);
// The system's ANSI lower-casing: ASCII letters, skipping double-byte characters.
TESSEL_API std::string AnsiLowerCase(std::string_view text);

}  // namespace tessel
