/*
 * Prints an icon file's directory as the library's TIconDirectory reads it, one line per image
 * with whether that image's bytes are PNG or DIB, and then the index ChooseIconImage picks.
 * Storage is judged from the raw file bytes, not from the directory reader.
 */
#include <algorithm>
#include <array>

#include "FileDetails.h"
#include "tessel/graphics/Icon.h"

namespace tessel::tool {

namespace {

constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

const char* StorageOf(std::span<const uint8_t> file, const TIconDirEntry& entry) {
  // The offset is checked first so that file.size() - imageOffset cannot wrap around: with a
  // 100-byte file, offset 90 and 20 bytes, 20 exceeds 10 and the entry is reported outside the
  // file.
  if (entry.imageOffset > file.size() || entry.bytesInRes > file.size() - entry.imageOffset)
    return "outside the file";
  const auto image = file.subspan(entry.imageOffset, entry.bytesInRes);
  // Any image that does not start with the eight-byte PNG signature, including one shorter than
  // eight bytes, is reported as DIB.
  if (image.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin()))
    return "PNG";
  return "DIB";
}

}  // namespace

void PrintIconDirectory(std::ostream& out, std::span<const uint8_t> file) {
  const TIconDirectory directory = TIconDirectory::Read(file);
  // A type-0 directory stops here and lists no images.
  if (directory.type == 0) {
    out << "ico type: 0 (draws the application icon)\n";
    return;
  }
  out << "ico type: 1 (icon)\n"
      << "ico images: " << directory.entries.size() << '\n';
  for (size_t i = 0; i < directory.entries.size(); ++i) {
    const TIconDirEntry& entry = directory.entries[i];
    out << "ico image " << i << ": " << entry.width << 'x' << entry.height << ", " << entry.bitCount
        << " bit, ";
    // A stored colour count of 0 prints as unlimited colours.
    if (entry.colorCount == 0) {
      out << "unlimited colours";
    } else {
      out << entry.colorCount << " colours";
    }
    out << ", " << entry.bytesInRes << " bytes at " << entry.imageOffset << ", "
        << StorageOf(file, entry) << '\n';
  }
  if (!directory.entries.empty())
    out << "ico chosen image: " << ChooseIconImage(directory.entries) << '\n';
}

}  // namespace tessel::tool
