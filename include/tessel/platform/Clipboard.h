#pragma once
// An in-process clipboard with registered formats.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "tessel/Export.h"

namespace tessel::platform {

constexpr uint32_t CF_BITMAP = 2;
constexpr uint32_t CF_METAFILEPICT = 3;
constexpr uint32_t CF_PALETTE = 9;
constexpr uint32_t CF_ENHMETAFILE = 14;

// The same name always gives the same identifier (0xC000 and up); names compare case-insensitively.
TESSEL_API uint32_t RegisterClipboardFormatA(std::string_view name);
TESSEL_API bool SetClipboardData(uint32_t format, std::vector<uint8_t> data);
TESSEL_API std::optional<std::vector<uint8_t>> GetClipboardData(uint32_t format);
TESSEL_API bool IsClipboardFormatAvailable(uint32_t format);
TESSEL_API void EmptyClipboard();

}  // namespace tessel::platform
