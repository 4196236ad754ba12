#pragma once
// An in-process clipboard with registered formats.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tessel::platform {

constexpr uint32_t CF_BITMAP = 2;
constexpr uint32_t CF_METAFILEPICT = 3;
constexpr uint32_t CF_PALETTE = 9;
constexpr uint32_t CF_ENHMETAFILE = 14;

// The same name always gives the same identifier (0xC000 and up); names compare case-insensitively.
uint32_t RegisterClipboardFormatA(std::string_view name);
bool SetClipboardData(uint32_t format, std::vector<uint8_t> data);
std::optional<std::vector<uint8_t>> GetClipboardData(uint32_t format);
bool IsClipboardFormatAvailable(uint32_t format);
void EmptyClipboard();

}  // namespace tessel::platform
