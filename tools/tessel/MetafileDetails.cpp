// The headers of a metafile as stored: an enhanced metafile's header record, or a placeable
// Windows metafile's two headers.

#include <cstdint>
#include <ostream>
#include <span>
#include <string>

#include "FileDetails.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel::tool {

namespace {

// The enhanced header is recognised by its record type at offset 0 and this signature at offset
// 40, and is read only when the file holds all 88 bytes, which cover every fixed offset
// PrintEnhanced reads.
constexpr uint32_t kEnhancedHeader = 1;
constexpr uint32_t kEnhancedSignature = 0x464D4520;
constexpr size_t kEnhancedHeaderSize = 88;
// A placeable file starts with this key; its own header is 22 bytes and the standard header after
// it another 18.
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
constexpr size_t kPlaceableHeaderSize = 22;
constexpr size_t kWindowsHeaderSize = 18;

// Reinterprets the stored bits as signed, so 0xFFFFFFFF prints as -1.
int32_t Signed32(std::span<const uint8_t> file, size_t offset) {
  return static_cast<int32_t>(ReadLE32(file, offset));
}

int16_t Signed16(std::span<const uint8_t> file, size_t offset) {
  return static_cast<int16_t>(ReadLE16(file, offset));
}

// Four signed 32-bit values at offset, offset + 4, + 8 and + 12, printed as left, top - right,
// bottom.
void PrintRect(std::ostream& out, const char* name, std::span<const uint8_t> file, size_t offset) {
  out << name << ": " << Signed32(file, offset) << ", " << Signed32(file, offset + 4) << " - "
      << Signed32(file, offset + 8) << ", " << Signed32(file, offset + 12) << '\n';
}

// The records really there, walked as a player walks them.
uint32_t CountRecords(std::span<const uint8_t> file) {
  uint32_t count = 0;
  size_t at = 0;
  // Each record holds its type at +0 and its byte size at +4; the loop needs 8 bytes left to read
  // both.
  while (file.size() - at >= 8) {
    const uint32_t size = ReadLE32(file, at + 4);
    // A size below 8, not a multiple of 4 or running past the end stops the walk without counting
    // that record, so at never passes the end of the file. A 100-byte file holding records of 88
    // and 12 bytes counts 2.
    if (size < 8 || size % 4 != 0 || size > file.size() - at) break;
    ++count;
    // The end-of-file record itself is counted, and any bytes after it are ignored.
    if (ReadLE32(file, at) == 14) break;  // EMR_EOF
    at += size;
  }
  return count;
}

void PrintEnhanced(std::ostream& out, std::span<const uint8_t> file) {
  out << "metafile header: enhanced\n";
  PrintRect(out, "bounds (device pixels)", file, 8);
  PrintRect(out, "frame (0.01 mm)", file, 24);
  const uint32_t version = ReadLE32(file, 44);
  out << "version: 0x" << std::hex << version << std::dec << '\n'
      << "bytes: " << ReadLE32(file, 48) << '\n'
      << "records: " << ReadLE32(file, 52) << " (" << CountRecords(file) << " readable)\n"
      << "handles: " << ReadLE16(file, 56) << '\n'
      << "palette entries: " << ReadLE32(file, 68) << '\n'
      << "reference device: " << Signed32(file, 72) << 'x' << Signed32(file, 76) << " pixels, "
      << Signed32(file, 80) << 'x' << Signed32(file, 84) << " mm\n";
  // The description: UTF-16 text, printed when it is plain ASCII.
  const uint32_t chars = ReadLE32(file, 60);
  const uint32_t offset = ReadLE32(file, 64);
  // Checks that the text fits without multiplying: with offset 100 in a 110-byte file, at most 10
  // / 2 = 5 characters fit. An empty description prints nothing.
  if (chars == 0 || offset > file.size() || chars > (file.size() - offset) / 2) return;
  std::string text;
  for (uint32_t i = 0; i < chars; ++i) {
    const uint16_t c = ReadLE16(file, offset + 2 * size_t{i});
    // A zero character shows as '|' and anything outside printable ASCII as '?'.
    text.push_back(c == 0 ? '|' : c < 0x20 || c > 0x7E ? '?' : static_cast<char>(c));
  }
  out << "description: " << text << '\n';
}

void PrintPlaceable(std::ostream& out, std::span<const uint8_t> file) {
  out << "metafile header: placeable Windows metafile\n"
      << "bounding box: " << Signed16(file, 6) << ", " << Signed16(file, 8) << " - "
      << Signed16(file, 10) << ", " << Signed16(file, 12) << '\n'
      << "units per inch: " << ReadLE16(file, 14) << '\n';
  // The standard header is printed only when all 18 of its bytes follow the placeable one;
  // otherwise only the placeable fields appear.
  if (file.size() < kPlaceableHeaderSize + kWindowsHeaderSize) return;
  const size_t h = kPlaceableHeaderSize;
  // A type of 2 prints as disk, any other value as memory.
  out << "type: " << (ReadLE16(file, h) == 2 ? "disk" : "memory") << '\n'
      << "version: 0x" << std::hex << ReadLE16(file, h + 4) << std::dec << '\n'
      << "size (16-bit words): " << ReadLE32(file, h + 6) << '\n'
      << "objects: " << ReadLE16(file, h + 10) << '\n'
      << "largest record (16-bit words): " << ReadLE32(file, h + 12) << '\n';
}

}  // namespace

void PrintMetafileHeader(std::ostream& out, std::span<const uint8_t> file) {
  // The enhanced form is tried first, and each form is read only once the file is long enough for
  // its fixed fields, so nothing here reads past the end.
  if (file.size() >= kEnhancedHeaderSize && ReadLE32(file, 0) == kEnhancedHeader &&
      ReadLE32(file, 40) == kEnhancedSignature) {
    PrintEnhanced(out, file);
  } else if (file.size() >= kPlaceableHeaderSize && ReadLE32(file, 0) == kPlaceableKey) {
    PrintPlaceable(out, file);
  } else {
    out << "metafile header: none recognised\n";
  }
}

}  // namespace tessel::tool
