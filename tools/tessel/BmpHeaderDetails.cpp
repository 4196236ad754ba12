/*
 * Prints a BMP file's headers as readable lines: the 14-byte file header, then the info header
 * whose size field selects its layout. The 12-byte core header is read with 16-bit fields. Headers
 * of 40 bytes or more give the 32-bit fields, the colour-table count for 8 bits or fewer and, for
 * the bit-field compressions, the channel masks. A header too short for what it must show ends the
 * report with a 'cut short' line instead of reading past the data.
 */
#include <cstdio>
#include <string>

#include "FileDetails.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel::tool {

namespace {

constexpr size_t kFileHeaderSize = 14;

const char* HeaderName(uint32_t size) {
  switch (size) {
    case 12:
      return "BITMAPCOREHEADER";
    case 40:
      return "BITMAPINFOHEADER";
    case 52:
      return "BITMAPV2INFOHEADER";
    case 56:
      return "BITMAPV3INFOHEADER";
    case 64:
      return "OS/2 2.x header";
    case 108:
      return "BITMAPV4HEADER";
    case 124:
      return "BITMAPV5HEADER";
    default:
      return "unknown";
  }
}

const char* CompressionName(uint32_t compression) {
  switch (compression) {
    case 0:
      return "BI_RGB";
    case 1:
      return "BI_RLE8";
    case 2:
      return "BI_RLE4";
    case 3:
      return "BI_BITFIELDS";
    case 4:
      return "BI_JPEG";
    case 5:
      return "BI_PNG";
    case 6:
      return "BI_ALPHABITFIELDS";
    default:
      return "unknown";
  }
}

std::string Hex8(uint32_t value) {
  char text[9];
  // Eight upper-case hex digits with leading zeros, so 0x00FF0000 prints 00FF0000; nine chars
  // leave room for the terminator.
  std::snprintf(text, sizeof text, "%08X", value);
  return text;
}

}  // namespace

void PrintBmpHeader(std::ostream& out, std::span<const uint8_t> file) {
  // Eighteen bytes are the least that hold the file header and the header size field that follows
  // it.
  if (file.size() < kFileHeaderSize + 4) {
    out << "bmp header: cut short, the file has " << file.size() << " bytes\n";
    return;
  }
  out << "bmp signature: " << (file[0] == 'B' && file[1] == 'M' ? "BM" : "not BM") << '\n'
      << "bmp file size field: " << ReadLE32(file, 2) << '\n'
      << "bmp pixel offset: " << ReadLE32(file, 10) << '\n';
  const uint32_t headerSize = ReadLE32(file, kFileHeaderSize);
  out << "bmp header size: " << headerSize << " (" << HeaderName(headerSize) << ")\n";
  const auto header = file.subspan(kFileHeaderSize);
  if (headerSize == 12) {
    if (header.size() < 12) {
      out << "bmp header: cut short\n";
      return;
    }
    out << "bmp width: " << ReadLE16(header, 4) << '\n'
        << "bmp height: " << ReadLE16(header, 6) << " (bottom-up)\n"
        << "bmp planes: " << ReadLE16(header, 8) << '\n'
        << "bmp bits: " << ReadLE16(header, 10) << '\n';
    return;
  }
  // Sizes other than 12 that are below 40, and files holding fewer than 40 header bytes, are both
  // reported as cut short.
  if (headerSize < 40 || header.size() < 40) {
    out << "bmp header: cut short\n";
    return;
  }
  const auto height = static_cast<int32_t>(ReadLE32(header, 8));
  const uint16_t bits = ReadLE16(header, 14);
  const uint32_t compression = ReadLE32(header, 16);
  const uint32_t colorsUsed = ReadLE32(header, 32);
  out << "bmp width: " << static_cast<int32_t>(ReadLE32(header, 4)) << '\n'
      << "bmp height: " << height << (height < 0 ? " (top-down)" : " (bottom-up)") << '\n'
      << "bmp planes: " << ReadLE16(header, 12) << '\n'
      << "bmp bits: " << bits << '\n'
      << "bmp compression: " << compression << " (" << CompressionName(compression) << ")\n"
      << "bmp image size: " << ReadLE32(header, 20) << '\n'
      << "bmp colours used: " << colorsUsed << '\n'
      << "bmp colours important: " << ReadLE32(header, 36) << '\n';
  if (bits <= 8) {
    // A count of zero means the full table for the depth: 8 bits with colours used 0 gives 256
    // entries.
    out << "bmp colour table: " << (colorsUsed != 0 ? colorsUsed : 1u << bits) << " entries\n";
  }
  if (compression != 3 && compression != 6) return;
  // Bit fields follow a 40-byte header and sit at the same place inside the longer ones.
  const bool withAlpha = compression == 6 || headerSize >= 56;
  // The check is against the bytes actually in the file, so a header size field that claims more
  // than the file holds still stops here.
  if (header.size() < 40 + (withAlpha ? 16u : 12u)) {
    out << "bmp masks: cut short\n";
    return;
  }
  out << "bmp masks: red " << Hex8(ReadLE32(header, 40)) << ", green " << Hex8(ReadLE32(header, 44))
      << ", blue " << Hex8(ReadLE32(header, 48));
  if (withAlpha) out << ", alpha " << Hex8(ReadLE32(header, 52));
  out << '\n';
}

}  // namespace tessel::tool
