/*
 * Parses the directory at the head of an icon file and picks the entry that best suits the
 * screen's colour depth and the system icon size. Read checks the header and that every entry fits
 * in the data, but leaves image offsets for the caller to check.
 */
#include <cstdlib>
#include <limits>

#include "tessel/graphics/Icon.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/LittleEndian.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;

[[noreturn]] void InvalidIcon() {
  throw EInvalidGraphic(LoadResString(StringId::InvalidIcon));
}

// A colour count of 0 is taken as more colours than any counted entry.
uint64_t ColorsOf(const TIconDirEntry& entry) {
  return entry.colorCount == 0 ? std::numeric_limits<uint64_t>::max() : entry.colorCount;
}

// At least as close to the standard size as the current choice, and not larger than it when
// both exceed the standard size.
bool AsClose(int32_t candidate, int32_t current, int32_t standard) {
  // With standard 32 and current 48, a candidate of 16 is as close (16 against 16) and is
  // accepted. A candidate of 64 is farther (32) and is refused.
  if (std::abs(candidate - standard) > std::abs(current - standard)) return false;
  return !(candidate > standard && current > standard && candidate > current);
}

}  // namespace

// Type 0 returns with no entries and its count unread. The size check runs before any entry is
// read: 3 entries need 6 + 48 = 54 bytes. A width or height byte of 0 stands for 256, and byte 3
// is skipped.
TIconDirectory TIconDirectory::Read(std::span<const uint8_t> file) {
  if (file.size() < kHeaderSize) InvalidIcon();
  TIconDirectory directory;
  directory.type = ReadLE16(file, 2);
  if (directory.type != 0 && directory.type != 1) InvalidIcon();
  if (directory.type == 0) return directory;
  const uint16_t count = ReadLE16(file, 4);
  if (kHeaderSize + size_t{count} * kEntrySize > file.size()) InvalidIcon();
  directory.entries.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const auto e = file.subspan(kHeaderSize + i * kEntrySize, kEntrySize);
    TIconDirEntry entry;
    entry.width = e[0] == 0 ? 256 : e[0];
    entry.height = e[1] == 0 ? 256 : e[1];
    entry.colorCount = e[2];
    entry.planes = ReadLE16(e, 4);
    entry.bitCount = ReadLE16(e, 6);
    entry.bytesInRes = ReadLE32(e, 8);
    entry.imageOffset = ReadLE32(e, 12);
    directory.entries.push_back(entry);
  }
  return directory;
}

// Starts with the first entry and moves to a later one that fits the screen, has at least as many
// colours and is as close in both dimensions; ties go to the later entry. On a screen of 8 bits or
// fewer an entry may have at most 2^bits colours, so an entry with a count of 0 never fits there.
size_t ChooseIconImage(const std::vector<TIconDirEntry>& entries) {
  const platform::ScreenInfo& screen = platform::Screen();
  const int screenBits = screen.bitsPerPixel * screen.planes;
  const int32_t standardWidth = platform::GetSystemMetrics(platform::SM_CXICON);
  const int32_t standardHeight = platform::GetSystemMetrics(platform::SM_CYICON);
  size_t chosen = 0;
  for (size_t i = 1; i < entries.size(); ++i) {
    const TIconDirEntry& candidate = entries[i];
    const TIconDirEntry& current = entries[chosen];
    const uint64_t colors = ColorsOf(candidate);
    const bool fitsScreen = screenBits > 8 || colors <= (uint64_t{1} << screenBits);
    if (fitsScreen && colors >= ColorsOf(current) &&
        AsClose(candidate.width, current.width, standardWidth) &&
        AsClose(candidate.height, current.height, standardHeight))
      chosen = i;
  }
  return chosen;
}

}  // namespace tessel
