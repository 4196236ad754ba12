#pragma once
// Builds icon files: a directory of 16-byte entries followed by DIB images (colour bits with the
// height doubled, then the AND mask). Directory fields default to the image's own values and can
// be overridden to write files that lie.

#include <cstdint>
#include <optional>
#include <vector>

#include "support/TestPicture.h"

namespace tessel::test {

// One icon image: colours (24 or 32 bits, alpha kept at 32) or indices (1, 4, 8 bits).
struct IconImage {
  uint16_t bitCount = 32;
  Picture colors;                 // for 24 and 32 bits
  IndexedPicture indexed;         // for 1, 4 and 8 bits
  std::vector<bool> transparent;  // the AND mask, top row first; empty: all opaque

  int32_t Width() const { return bitCount <= 8 ? indexed.width : colors.width; }
  int32_t Height() const { return bitCount <= 8 ? indexed.height : colors.height; }
};

// The DIB an icon file stores for the image.
std::vector<uint8_t> IconDib(const IconImage& image);

struct IcoEntry {
  std::vector<uint8_t> data;
  uint8_t width = 0;  // 0 stands for 256
  uint8_t height = 0;
  uint8_t colorCount = 0;  // 0: unlimited
  uint16_t planes = 1;
  uint16_t bitCount = 0;
  std::optional<uint32_t> bytesInRes;  // default: the size of `data`
  std::optional<uint32_t> offset;      // default: where `data` is written
};

// An entry with the directory values a well-formed file gives the image.
IcoEntry EntryFor(const IconImage& image);

struct IcoFile {
  uint16_t reserved = 0;
  uint16_t type = 1;
  std::optional<uint16_t> count;  // default: the number of entries
  std::vector<IcoEntry> entries;
};

std::vector<uint8_t> Serialize(const IcoFile& file);

}  // namespace tessel::test
