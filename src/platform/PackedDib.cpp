/*
 * Reads a packed DIB's header, bit masks and colour table out of a byte span and turns its pixels
 * into a Bitmap. Parse fills a DibLayout: the header in its 40-byte form, the masks, and where the
 * colour table starts and how many entries it has. TableOf resolves that table to RGB colours,
 * either directly or through a palette. BitmapFromDib then decodes run-length data, or copies the
 * rows into a new DIB section. DibInfoOf and DibHeight reuse Parse to find the size of the info
 * block and the row order.
 */
#include "platform/PackedDib.h"

#include <algorithm>
#include <vector>

#include "platform/Unaligned.h"
#include "tessel/platform/GdiObjects.h"

namespace tessel::platform::detail {

namespace {

// Compression value for masks that include an alpha mask. Parse folds it into BI_BITFIELDS once
// the masks are read.
constexpr uint32_t kBiAlphaBitfields = 6;

struct DibLayout {
  BITMAPINFOHEADER header;
  bool core = false;
  size_t headerSize = 0;
  std::vector<uint32_t> masks;
  size_t tableOffset = 0;
  size_t tableEntries = 0;  // entries stored in the info
  // Set by Parse: 2 for DIB_PAL_COLORS indices, 3 for core-header triples, 4 for four-byte
  // entries.
  size_t entrySize = 4;
  size_t infoSize = 0;  // header + masks + table
};

template <typename T>
T Read(std::span<const uint8_t> bytes, size_t offset) {
  return LoadUnaligned<T>(bytes.data() + offset);
}

bool Parse(std::span<const uint8_t> info, uint32_t usage, DibLayout& out) {
  // 12 bytes is the core header, whose width and height are 16-bit fields.
  if (info.size() < 12) return false;
  const uint32_t size = Read<uint32_t>(info, 0);
  BITMAPINFOHEADER& h = out.header;
  if (size == 12) {
    out.core = true;
    h.biWidth = Read<uint16_t>(info, 4);
    h.biHeight = Read<uint16_t>(info, 6);
    h.biPlanes = Read<uint16_t>(info, 8);
    h.biBitCount = Read<uint16_t>(info, 10);
    h.biCompression = BI_RGB;
  } else {
    // Any size other than 12 must be at least 40 and fit inside the span.
    if (size < 40 || size > info.size()) return false;
    h.biWidth = Read<int32_t>(info, 4);
    h.biHeight = Read<int32_t>(info, 8);
    h.biPlanes = Read<uint16_t>(info, 12);
    h.biBitCount = Read<uint16_t>(info, 14);
    h.biCompression = Read<uint32_t>(info, 16);
    h.biSizeImage = Read<uint32_t>(info, 20);
    h.biClrUsed = Read<uint32_t>(info, 32);
  }
  out.headerSize = size;
  // A height of 0 has no rows. INT32_MIN cannot be negated into a row count.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN) return false;
  size_t offset = size;
  if (h.biCompression == BI_BITFIELDS || h.biCompression == kBiAlphaBitfields) {
    // Masks follow a 40-byte header; longer headers hold them at offset 40.
    const size_t at = size >= 52 ? 40 : size;
    if (info.size() < at + 12) return false;
    out.masks = {Read<uint32_t>(info, at), Read<uint32_t>(info, at + 4),
                 Read<uint32_t>(info, at + 8)};
    // With a 40-byte header, the masks sit between the header and the table. That is three masks
    // for BI_BITFIELDS and four for the alpha form, so the table starts 12 or 16 bytes later.
    // Headers of 52 bytes or more contain the masks themselves.
    if (size < 52) offset += h.biCompression == kBiAlphaBitfields ? 16 : 12;
    h.biCompression = BI_BITFIELDS;
  }
  out.tableOffset = offset;
  out.entrySize = usage == DIB_PAL_COLORS ? 2 : (out.core ? 3 : 4);
  size_t entries = h.biClrUsed;
  // At 8 bits or fewer, a zero count or one above 2^bitCount means the full table. For example, an
  // 8-bit DIB with biClrUsed 0 expects 256 entries.
  if (h.biBitCount <= 8 && (entries == 0 || entries > (size_t{1} << h.biBitCount))) {
    entries = entries == 0 ? size_t{1} << h.biBitCount : entries;
  }
  if (entries > 65536) return false;
  // Tables cut short are tolerated: the missing entries are black.
  out.tableEntries =
      std::min(entries, (info.size() - std::min(info.size(), offset)) / out.entrySize);
  out.infoSize = offset + out.tableEntries * out.entrySize;
  return out.infoSize <= info.size();
}

std::vector<RGBQUAD> TableOf(const DibLayout& layout, std::span<const uint8_t> info, uint32_t usage,
                             HDC dc) {
  std::vector<RGBQUAD> table;
  const size_t count = std::min<size_t>(layout.tableEntries, 256);
  // DIB_PAL_COLORS entries index the DC's selected palette, or the default palette without one. An
  // index past its end takes entry 0.
  HPALETTE palette = dc != nullptr && dc->palette != nullptr ? dc->palette : DefaultPalette();
  for (size_t i = 0; i < count; ++i) {
    const size_t at = layout.tableOffset + i * layout.entrySize;
    if (usage == DIB_PAL_COLORS) {
      size_t index = Read<uint16_t>(info, at);
      if (index >= palette->entries.size()) index = 0;
      const PALETTEENTRY& e = palette->entries[index];
      table.push_back({e.peBlue, e.peGreen, e.peRed, 0});
    } else {
      // Both entry forms store blue, green, red first, so the same three bytes serve either entry
      // size.
      table.push_back({info[at], info[at + 1], info[at + 2], 0});
    }
  }
  return table;
}

}  // namespace

std::unique_ptr<Bitmap> BitmapFromDib(std::span<const uint8_t> info, std::span<const uint8_t> bits,
                                      uint32_t usage, HDC dc) {
  DibLayout layout;
  if (!Parse(info, usage, layout)) return nullptr;
  const BITMAPINFOHEADER& h = layout.header;
  std::vector<RGBQUAD> table = TableOf(layout, info, usage, dc);
  // Index tables are padded with black to the full depth, so every pixel value has an entry.
  if (h.biBitCount <= 8) table.resize(size_t{1} << h.biBitCount, RGBQUAD{});
  if (h.biCompression == BI_RLE8 || h.biCompression == BI_RLE4) {
    // Run-length data is accepted only bottom-up.
    if (h.biHeight < 0) return nullptr;
    return CreateDIBitmapFromRLE(h, table, bits);
  }
  if (h.biCompression != BI_RGB && h.biCompression != BI_BITFIELDS) return nullptr;
  const size_t stride = DibStride(h.biWidth, h.biBitCount);
  const uint64_t rows = h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight;
  // Dividing by the stride, rather than multiplying rows by it, keeps this size check from
  // overflowing.
  if (stride == 0 || rows > bits.size() / stride) return nullptr;
  BITMAPINFOHEADER header = h;
  header.biSize = 40;
  if (h.biBitCount == 16 && h.biCompression == BI_RGB) header.biCompression = BI_RGB;
  std::unique_ptr<Bitmap> bitmap =
      CreateDIBSection(header, table, layout.masks, DibContents::kOverwritten);
  if (!bitmap) return nullptr;
  std::copy_n(bits.begin(), bitmap->ByteSize(), bitmap->Bits().begin());
  return bitmap;
}

std::span<const uint8_t> DibInfoOf(std::span<const uint8_t> packed, uint32_t usage) {
  DibLayout layout;
  if (!Parse(packed, usage, layout)) return {};
  return packed.first(layout.infoSize);
}

bool DibHeight(std::span<const uint8_t> info, int32_t& height, bool& topDown) {
  DibLayout layout;
  // The height does not depend on the colour table, so any usage value parses the same header.
  if (!Parse(info, DIB_RGB_COLORS, layout)) return false;
  topDown = layout.header.biHeight < 0;
  height = topDown ? -layout.header.biHeight : layout.header.biHeight;
  return true;
}

}  // namespace tessel::platform::detail
