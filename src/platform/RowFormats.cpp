/*
 * Converts spans of bitmap rows between their stored layout and 32-bit values: palette indices for
 * indexed formats, 0xAARRGGBB colours otherwise. FormatOf classifies a bitmap, and MakeTables
 * precomputes either its palette or its per-channel mask tables. RowReader and RowWriter pick the
 * matching per-format function pointers once, in their constructors. Indexed formats get separate
 * colour and index readers, while writers only store values, so RowWriter maps colours to indices
 * through a nearest-colour cache first. Fixed layouts (555, 565, 24-bit, standard 32-bit) get
 * dedicated loops; other masks go through FromMasked and ToMasked.
 */
#include "platform/RowFormats.h"

#include <algorithm>
#include <bit>
#include <cstring>

#include "platform/Unaligned.h"

namespace tessel::platform::detail {

namespace {

// Widens a channel of `bits` bits to 8 by repeating its bit pattern, so full scale stays full.
uint8_t ExpandChannel(uint32_t v, int bits) {
  // Eight or more bits keep only the top eight. Fewer bits are widened by ORing copies of v at
  // positions 8-bits, 8-2*bits and so on, down past zero. For example, bits 3 with v 5 gives
  // 0xA0|0x14|0x02 = 0xB6, and v 7 gives 0xFF.
  if (bits >= 8) return static_cast<uint8_t>(v >> (bits - 8));
  uint32_t result = 0;
  for (int position = 8 - bits; position > -bits; position -= bits) {
    result |= position >= 0 ? v << position : v >> -position;
  }
  return static_cast<uint8_t>(result);
}

uint32_t NarrowChannel(uint32_t v8, int bits) {
  // Narrower targets keep the top bits of the 8-bit value. Wider ones put v8 in the top eight bits
  // and repeat its high bits below; for example, bits 10 with v8 0xFF gives 0x3FC|0x3 = 0x3FF.
  if (bits <= 8) return v8 >> (8 - bits);
  return (v8 << (bits - 8)) | (v8 >> (16 - bits));
}

Channel MakeChannel(uint32_t mask) {
  Channel channel;
  channel.mask = mask;
  // A zero mask leaves shift, bits and the expand table at zero, so the channel reads as 0 and
  // contributes nothing on write.
  if (mask == 0) return channel;
  channel.shift = static_cast<uint8_t>(std::countr_zero(mask));
  channel.bits = static_cast<uint8_t>(std::popcount(mask));
  // Channels wider than eight bits get no table; FromMasked shifts them down to their top eight
  // bits instead.
  if (channel.bits <= 8) {
    for (uint32_t v = 0; v < (1u << channel.bits); ++v) {
      channel.expand[v] = ExpandChannel(v, channel.bits);
    }
  }
  return channel;
}

Bgra FromMasked(const FormatTables& t, uint32_t pixel) {
  Bgra color = 0;
  for (int c = 0; c < 3; ++c) {
    const Channel& ch = t.channels[c];
    uint32_t v = (pixel & ch.mask) >> ch.shift;
    uint32_t v8 = ch.bits <= 8 ? ch.expand[v] : v >> (ch.bits - 8);
    // Channel 0 (red) lands in bits 16-23, green in bits 8-15 and blue in bits 0-7; the top byte
    // stays 0.
    color |= v8 << (16 - 8 * c);
  }
  return color;
}

uint32_t ToMasked(const FormatTables& t, Bgra color) {
  uint32_t pixel = 0;
  for (int c = 0; c < 3; ++c) {
    const Channel& ch = t.channels[c];
    uint32_t v8 = (color >> (16 - 8 * c)) & 0xFF;
    // Bits outside the channel's mask are never set, so any unmasked bits of the stored pixel are
    // 0.
    pixel |= (NarrowChannel(v8, ch.bits) << ch.shift) & ch.mask;
  }
  return pixel;
}

// Readers. `Indexed` selects whether indexed formats give indices or table colours.

template <bool kColors>
void ReadIndex1(const FormatTables& t, const uint8_t* row, int32_t x, int32_t count,
                uint32_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = static_cast<uint32_t>(x + i);
    // Pixel 0 is the most significant bit of byte 0. For example, x + i = 10 reads bit 5 of byte
    // 1.
    uint32_t v = (row[p >> 3] >> (7 - (p & 7))) & 1;
    // The palette always has 256 entries, so every index these readers produce is in range.
    out[i] = kColors ? t.palette[v] : v;
  }
}

template <bool kColors>
void ReadIndex4(const FormatTables& t, const uint8_t* row, int32_t x, int32_t count,
                uint32_t* out) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = static_cast<uint32_t>(x + i);
    // Even pixels sit in the high nibble and odd pixels in the low nibble.
    uint32_t v = (row[p >> 1] >> ((p & 1) ? 0 : 4)) & 0xF;
    out[i] = kColors ? t.palette[v] : v;
  }
}

template <bool kColors>
void ReadIndex8(const FormatTables& t, const uint8_t* row, int32_t x, int32_t count,
                uint32_t* out) {
  const uint8_t* p = row + x;
  for (int32_t i = 0; i < count; ++i) out[i] = kColors ? t.palette[p[i]] : p[i];
}

void Read555(const FormatTables&, const uint8_t* row, int32_t x, int32_t count, uint32_t* out) {
  const uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v = LoadUnaligned<uint16_t>(p + 2 * i);
    // Blue occupies the low five bits and red bits 10-14; bit 15 is ignored.
    out[i] = WidenChannel<5>(v & 0x1F) | (WidenChannel<5>((v >> 5) & 0x1F) << 8) |
             (WidenChannel<5>((v >> 10) & 0x1F) << 16);
  }
}

void Read565(const FormatTables&, const uint8_t* row, int32_t x, int32_t count, uint32_t* out) {
  const uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t v = LoadUnaligned<uint16_t>(p + 2 * i);
    // Green takes six bits here (bits 5-10), and red moves up to bits 11-15.
    out[i] = WidenChannel<5>(v & 0x1F) | (WidenChannel<6>((v >> 5) & 0x3F) << 8) |
             (WidenChannel<5>((v >> 11) & 0x1F) << 16);
  }
}

void ReadMasks16(const FormatTables& t, const uint8_t* row, int32_t x, int32_t count,
                 uint32_t* out) {
  const uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i) out[i] = FromMasked(t, LoadUnaligned<uint16_t>(p + 2 * i));
}

void ReadBgr24(const FormatTables&, const uint8_t* row, int32_t x, int32_t count, uint32_t* out) {
  const uint8_t* p = row + static_cast<size_t>(x) * 3;
  for (int32_t i = 0; i < count; ++i, p += 3) {
    // Stored bytes are blue, green, red, so they become the low, middle and high bytes of the
    // value.
    out[i] = p[0] | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16);
  }
}

void ReadBgra32(const FormatTables&, const uint8_t* row, int32_t x, int32_t count, uint32_t* out) {
  // All four bytes are copied, so the top byte passes through as stored instead of being zeroed as
  // in the other colour readers.
  std::memcpy(out, row + static_cast<size_t>(x) * 4, static_cast<size_t>(count) * 4);
}

void ReadMasks32(const FormatTables& t, const uint8_t* row, int32_t x, int32_t count,
                 uint32_t* out) {
  const uint8_t* p = row + static_cast<size_t>(x) * 4;
  for (int32_t i = 0; i < count; ++i) out[i] = FromMasked(t, LoadUnaligned<uint32_t>(p + 4 * i));
}

// Writers take pixel values: indices for indexed formats, colours otherwise.

void WriteIndex1(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = static_cast<uint32_t>(x + i);
    auto bit = static_cast<uint8_t>(0x80 >> (p & 7));
    // Only this pixel's bit changes, so neighbours sharing the byte are kept; only bit 0 of the
    // value is used.
    row[p >> 3] = static_cast<uint8_t>((in[i] & 1) ? row[p >> 3] | bit : row[p >> 3] & ~bit);
  }
}

void WriteIndex4(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  for (int32_t i = 0; i < count; ++i) {
    uint32_t p = static_cast<uint32_t>(x + i);
    uint8_t& byte = row[p >> 1];
    uint8_t v = in[i] & 0xF;
    // The other nibble of the shared byte is preserved, and values are cut to four bits.
    byte = (p & 1) ? static_cast<uint8_t>((byte & 0xF0) | v)
                   : static_cast<uint8_t>((byte & 0x0F) | (v << 4));
  }
}

void WriteIndex8(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  uint8_t* p = row + x;
  // Values above 255 are truncated to their low byte.
  for (int32_t i = 0; i < count; ++i) p[i] = static_cast<uint8_t>(in[i]);
}

void Write555(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = in[i];
    // Keeps the top five bits of each 8-bit channel and leaves bit 15 clear. For example,
    // 0x00FF8040 packs blue 8, green 16 and red 31 into 0x7E08.
    StoreUnaligned<uint16_t>(p + 2 * i,
                             static_cast<uint16_t>(((c >> 3) & 0x1F) | (((c >> 11) & 0x1F) << 5) |
                                                   (((c >> 19) & 0x1F) << 10)));
  }
}

void Write565(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i) {
    uint32_t c = in[i];
    // Green keeps its top six bits, taken from bits 10-15 of the colour.
    StoreUnaligned<uint16_t>(p + 2 * i,
                             static_cast<uint16_t>(((c >> 3) & 0x1F) | (((c >> 10) & 0x3F) << 5) |
                                                   (((c >> 19) & 0x1F) << 11)));
  }
}

void WriteMasks16(const FormatTables& t, uint8_t* row, int32_t x, int32_t count,
                  const uint32_t* in) {
  uint8_t* p = row + static_cast<size_t>(x) * 2;
  for (int32_t i = 0; i < count; ++i)
    StoreUnaligned<uint16_t>(p + 2 * i, static_cast<uint16_t>(ToMasked(t, in[i])));
}

void WriteBgr24(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  uint8_t* p = row + static_cast<size_t>(x) * 3;
  for (int32_t i = 0; i < count; ++i, p += 3) {
    p[0] = static_cast<uint8_t>(in[i]);
    p[1] = static_cast<uint8_t>(in[i] >> 8);
    p[2] = static_cast<uint8_t>(in[i] >> 16);
  }
}

void WriteBgra32(const FormatTables&, uint8_t* row, int32_t x, int32_t count, const uint32_t* in) {
  // The value's top byte is stored as well.
  std::memcpy(row + static_cast<size_t>(x) * 4, in, static_cast<size_t>(count) * 4);
}

void WriteMasks32(const FormatTables& t, uint8_t* row, int32_t x, int32_t count,
                  const uint32_t* in) {
  uint8_t* p = row + static_cast<size_t>(x) * 4;
  for (int32_t i = 0; i < count; ++i) StoreUnaligned<uint32_t>(p + 4 * i, ToMasked(t, in[i]));
}

FormatTables MakeTables(const Bitmap& bitmap, std::span<const Bgra> table) {
  FormatTables tables;
  // Indexed formats fill only the palette, and unfilled entries stay black. Other formats fill
  // only the channel tables.
  if (IsIndexed(bitmap)) {
    // A table longer than 256 entries is cut to 256.
    size_t count = std::min<size_t>(table.size(), tables.palette.size());
    std::copy_n(table.begin(), count, tables.palette.begin());
  } else {
    for (size_t c = 0; c < 3; ++c) tables.channels[c] = MakeChannel(bitmap.masks[c]);
  }
  return tables;
}

}  // namespace

RowFormat FormatOf(const Bitmap& bitmap) {
  const auto& m = bitmap.masks;
  // Any depth other than 1, 4, 8, 16 or 24 is handled as 32-bit.
  switch (bitmap.bitsPerPixel) {
    case 1:
      return RowFormat::kIndex1;
    case 4:
      return RowFormat::kIndex4;
    case 8:
      return RowFormat::kIndex8;
    case 16:
      // Masks are checked in red, green, blue order; any other 16-bit masks take the generic
      // masked path.
      if (m[0] == 0x7C00 && m[1] == 0x03E0 && m[2] == 0x001F) return RowFormat::kRgb555;
      if (m[0] == 0xF800 && m[1] == 0x07E0 && m[2] == 0x001F) return RowFormat::kRgb565;
      return RowFormat::kMasks16;
    case 24:
      return RowFormat::kBgr24;
    default:
      if (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF) return RowFormat::kBgra32;
      return RowFormat::kMasks32;
  }
}

bool SameFormat(const Bitmap& a, const Bitmap& b) {
  // A monochrome DDB never matches a 1-bit DIB, even at the same depth.
  if (a.bitsPerPixel != b.bitsPerPixel || IsMonochromeDdb(a) != IsMonochromeDdb(b)) return false;
  // All monochrome DDBs share the fixed black and white table, so no table check is needed. Other
  // indexed bitmaps compare padded tables, so a table {A} matches {A, black}.
  if (IsIndexed(a)) return IsMonochromeDdb(a) || PaddedTable(a) == PaddedTable(b);
  // 24-bit pixels have one fixed layout, so their masks are not compared.
  return a.bitsPerPixel == 24 || a.masks == b.masks;
}

std::array<Bgra, 256> PaddedTable(const Bitmap& bitmap) {
  std::array<Bgra, 256> table{};
  // A monochrome DDB ignores its colour table: index 0 stays black and index 1 is white.
  if (IsMonochromeDdb(bitmap)) {
    table[1] = kWhite;
    return table;
  }
  size_t count = std::min(bitmap.colorTable.size(), table.size());
  // Entries past 256 are dropped; missing entries stay zero, which is black.
  for (size_t i = 0; i < count; ++i) table[i] = ToBgra(bitmap.colorTable[i]);
  return table;
}

RowReader::RowReader(const Bitmap& bitmap) : RowReader(bitmap, PaddedTable(bitmap)) {}

RowReader::RowReader(const Bitmap& bitmap, std::span<const Bgra> table)
    : tables_(MakeTables(bitmap, table)) {
  // Indexed formats get a palette-lookup reader for Colors and a raw-index reader for Values;
  // every other format uses one function for both.
  switch (FormatOf(bitmap)) {
    case RowFormat::kIndex1:
      colors_ = ReadIndex1<true>;
      values_ = ReadIndex1<false>;
      return;
    case RowFormat::kIndex4:
      colors_ = ReadIndex4<true>;
      values_ = ReadIndex4<false>;
      return;
    case RowFormat::kIndex8:
      colors_ = ReadIndex8<true>;
      values_ = ReadIndex8<false>;
      return;
    case RowFormat::kRgb555:
      colors_ = values_ = Read555;
      return;
    case RowFormat::kRgb565:
      colors_ = values_ = Read565;
      return;
    case RowFormat::kMasks16:
      colors_ = values_ = ReadMasks16;
      return;
    case RowFormat::kBgr24:
      colors_ = values_ = ReadBgr24;
      return;
    case RowFormat::kBgra32:
      colors_ = values_ = ReadBgra32;
      return;
    case RowFormat::kMasks32:
      colors_ = values_ = ReadMasks32;
      return;
  }
}

RowWriter::RowWriter(const Bitmap& bitmap) : tables_(MakeTables(bitmap, PaddedTable(bitmap))) {
  switch (FormatOf(bitmap)) {
    case RowFormat::kIndex1:
      write_ = WriteIndex1;
      break;
    case RowFormat::kIndex4:
      write_ = WriteIndex4;
      break;
    case RowFormat::kIndex8:
      write_ = WriteIndex8;
      break;
    case RowFormat::kRgb555:
      write_ = Write555;
      break;
    case RowFormat::kRgb565:
      write_ = Write565;
      break;
    case RowFormat::kMasks16:
      write_ = WriteMasks16;
      break;
    case RowFormat::kBgr24:
      write_ = WriteBgr24;
      break;
    case RowFormat::kBgra32:
      write_ = WriteBgra32;
      break;
    case RowFormat::kMasks32:
      write_ = WriteMasks32;
      break;
  }
  if (IsIndexed(bitmap)) {
    // A monochrome DDB offers only its two entries, black and white.
    size_t entries = IsMonochromeDdb(bitmap) ? 2 : bitmap.colorTable.size();
    // The entry count never exceeds what the depth can address. For example, a 4-bit bitmap with a
    // 256-entry table searches 16 entries.
    entries = std::min<size_t>(entries, size_t{1} << bitmap.bitsPerPixel);
    // At least one entry is passed, so the cache never gets an empty span; with an empty colour
    // table it holds only black entry 0.
    nearest_.emplace(std::span<const Bgra>(tables_.palette).first(std::max<size_t>(entries, 1)));
  }
}

void RowWriter::ToValues(const Bgra* in, int32_t count, uint32_t* out) {
  if (!nearest_) {
    // Without a cache, values are the colours themselves, and the copy is skipped when converting
    // in place.
    if (in != out) std::copy_n(in, count, out);
    return;
  }
  // Each colour becomes the value for its nearest entry among the cached palette entries.
  for (int32_t i = 0; i < count; ++i) out[i] = nearest_->Find(in[i]);
}

uint32_t RowWriter::ToValue(Bgra color) {
  return nearest_ ? nearest_->Find(color) : color;
}

}  // namespace tessel::platform::detail
