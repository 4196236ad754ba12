/*
 * Reads and writes BMP files. ReadBitmapFile checks the file header, reads an info header of any
 * size, any separate bit masks and the colour table, then moves to the stated pixel offset. After
 * checking depth and compression, it hands run-length data to the platform or reads packed rows
 * straight into a TPictureBuilder surface. WriteBitmapFile always writes the 40-byte header form,
 * with masks only when the surface's masks differ from the plain layout, and writes rows
 * bottom-up.
 */
#include "graphics/BitmapFile.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstring>
#include <vector>

#include "graphics/FileSizedBuffer.h"
#include "graphics/PixelFormats.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/platform/LastError.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/LittleEndian.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

using platform::BITMAPINFOHEADER;

constexpr size_t kFileHeaderSize = 14;
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// Every field this reader uses lies in the first 52 bytes of the larger headers.
constexpr uint32_t kLongestHeaderKept = 56;

[[noreturn]] void InvalidBitmap() {
  throw EInvalidGraphic(LoadResString(StringId::InvalidBitmap));
}

[[noreturn]] void ReadError() {
  throw EReadError(LoadResString(StringId::ReadError));
}

// Skips `count` bytes that must be there.
void Skip(TStream& stream, int64_t count) {
  // Checking the count first turns a short file into EReadError instead of a seek past its end.
  if (count > stream.Remaining()) ReadError();
  stream.Seek(count, SeekOrigin::soCurrent);
}

// A failed surface creation: memory the system could not give is its error; anything else the
// file's fault.
[[noreturn]] void CreationFailed() {
  if (platform::GetLastError() == platform::ERROR_NOT_ENOUGH_MEMORY) OutOfResources();
  InvalidBitmap();
}

struct InfoHeader {
  BITMAPINFOHEADER header;
  std::array<uint32_t, 3> masks{};
  // Set for the 12-byte core header, whose colour entries are 3 bytes.
  bool core = false;
};

// A 12-byte size means the core header with 16-bit fields. Other sizes of at least 4 keep their
// first min(size, 56) bytes and skip the rest: a 124-byte header keeps 56 and skips 68, while a
// 40-byte header leaves the masks zero.
InfoHeader ReadInfoHeader(TStream& stream) {
  std::array<uint8_t, 4> sizeField{};
  stream.ReadBuffer(sizeField);
  const uint32_t size = ReadLE32(sizeField, 0);
  InfoHeader info;
  BITMAPINFOHEADER& h = info.header;
  if (size == kCoreHeaderSize) {
    std::array<uint8_t, 8> core{};
    stream.ReadBuffer(core);
    info.core = true;
    h.biWidth = ReadLE16(core, 0);
    h.biHeight = ReadLE16(core, 2);
    h.biPlanes = ReadLE16(core, 4);
    h.biBitCount = ReadLE16(core, 6);
    return info;
  }
  // The header is read whole; fields a short header lacks stay zero.
  if (size < 4) InvalidBitmap();
  std::array<uint8_t, kLongestHeaderKept> bytes{};
  const uint32_t kept = std::min(size, kLongestHeaderKept);
  std::memcpy(bytes.data(), sizeField.data(), 4);
  stream.ReadBuffer(std::span(bytes).subspan(4, kept - 4));
  Skip(stream, static_cast<int64_t>(size) - kept);
  h.biSize = size;
  h.biWidth = static_cast<int32_t>(ReadLE32(bytes, 4));
  h.biHeight = static_cast<int32_t>(ReadLE32(bytes, 8));
  h.biPlanes = ReadLE16(bytes, 12);
  h.biBitCount = ReadLE16(bytes, 14);
  h.biCompression = ReadLE32(bytes, 16);
  h.biSizeImage = ReadLE32(bytes, 20);
  h.biXPelsPerMeter = static_cast<int32_t>(ReadLE32(bytes, 24));
  h.biYPelsPerMeter = static_cast<int32_t>(ReadLE32(bytes, 28));
  h.biClrUsed = ReadLE32(bytes, 32);
  h.biClrImportant = ReadLE32(bytes, 36);
  if (size >= 52) info.masks = {ReadLE32(bytes, 40), ReadLE32(bytes, 44), ReadLE32(bytes, 48)};
  return info;
}

std::vector<platform::RGBQUAD> ReadColorTable(TStream& stream, const InfoHeader& info) {
  const BITMAPINFOHEADER& h = info.header;
  uint64_t count = h.biClrUsed;
  // A biClrUsed of 0 means the full table of the depth, e.g. 256 entries at 8 bits.
  if (count == 0 && h.biBitCount <= 8) count = uint64_t{1} << h.biBitCount;
  const uint64_t entrySize = info.core ? 3 : 4;
  // The whole table must fit in what is left of the stream before anything is allocated.
  if (count * entrySize > static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)))
    ReadError();
  // Tables of deeper bitmaps are only a display hint: skip them.
  const uint64_t kept = h.biBitCount <= 8 ? std::min(count, uint64_t{1} << h.biBitCount) : 0;
  std::vector<uint8_t> raw = FileSizedBuffer<uint8_t>(kept * entrySize);
  stream.ReadBuffer(raw);
  // An 8-bit file claiming 300 entries keeps 256 and skips 44 * 4 = 176 bytes.
  Skip(stream, static_cast<int64_t>((count - kept) * entrySize));
  std::vector<platform::RGBQUAD> table = FileSizedBuffer<platform::RGBQUAD>(kept);
  for (size_t i = 0; i < table.size(); ++i) {
    const uint8_t* e = raw.data() + i * entrySize;
    // Entry bytes go into the RGBQUAD in file order, and its reserved byte is set to 0.
    table[i] = {e[0], e[1], e[2], 0};
  }
  return table;
}

// Lists the depths each compression allows; anything else is rejected.
bool ValidDepthAndCompression(uint16_t bits, uint32_t compression) {
  switch (compression) {
    case platform::BI_RGB:
      return bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    case platform::BI_RLE8:
      return bits == 8;
    case platform::BI_RLE4:
      return bits == 4;
    case platform::BI_BITFIELDS:
      return bits == 16 || bits == 32;
    default:
      return false;
  }
}

}  // namespace

std::unique_ptr<platform::Bitmap> ReadBitmapFile(TStream& stream) {
  const int64_t start = stream.Position();
  // An empty stream gives no surface instead of an error.
  if (stream.Size() - start <= 0) return nullptr;
  std::array<uint8_t, kFileHeaderSize> fileHeader{};
  stream.ReadBuffer(fileHeader);
  // 0x4D42 is "BM" read little-endian.
  if (ReadLE16(fileHeader, 0) != 0x4D42) InvalidBitmap();
  const uint32_t pixelOffset = ReadLE32(fileHeader, 10);

  InfoHeader info = ReadInfoHeader(stream);
  BITMAPINFOHEADER& h = info.header;
  if (h.biPlanes != 1) InvalidBitmap();
  // A 40-byte header with bit fields carries its three masks right after it, before the colour
  // table.
  if (h.biSize == kInfoHeaderSize && (h.biBitCount == 16 || h.biBitCount == 32) &&
      h.biCompression == platform::BI_BITFIELDS) {
    std::array<uint8_t, 12> masks{};
    stream.ReadBuffer(masks);
    info.masks = {ReadLE32(masks, 0), ReadLE32(masks, 4), ReadLE32(masks, 8)};
  }
  const std::vector<platform::RGBQUAD> table = ReadColorTable(stream, info);

  // Some writers leave a gap before the pixels; the file header's offset says where they start.
  const int64_t afterTable = stream.Position();
  // Only a forward jump to a position inside the stream is taken; an offset pointing back into the
  // headers or past the end is ignored.
  if (pixelOffset > afterTable - start && start + pixelOffset < stream.Size())
    stream.SetPosition(start + pixelOffset);

  if (!ValidDepthAndCompression(h.biBitCount, h.biCompression)) InvalidBitmap();
  // INT_MIN is refused because its row count, 2^31, would not fit the int32_t the builder takes.
  if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT_MIN) InvalidBitmap();
  const uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t{h.biHeight} : h.biHeight);
  // Rows are padded to 4 bytes: 3 pixels at 24 bits are 72 bits, (72 + 31) / 32 = 3 words, so 12
  // bytes.
  const uint64_t stride = ((static_cast<uint64_t>(h.biWidth) * h.biBitCount + 31) / 32) * 4;
  const uint64_t remaining = static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0));
  const bool runLength =
      h.biCompression == platform::BI_RLE8 || h.biCompression == platform::BI_RLE4;
  // Run-length data can be longer than the unpacked rows; without a stated size it runs to the
  // end of the file.
  const uint64_t unstatedSize = runLength ? remaining : stride * rows;
  // A stated size wins but never exceeds the bytes left in the stream.
  const uint64_t imageSize =
      std::min<uint64_t>(h.biSizeImage ? h.biSizeImage : unstatedSize, remaining);

  // Cleared so that CreationFailed judges only an error set by the creation below.
  platform::SetLastError(platform::ERROR_SUCCESS);
  if (runLength) {
    std::vector<uint8_t> data = FileSizedBuffer<uint8_t>(imageSize);
    stream.ReadBuffer(data);
    auto bitmap = platform::CreateDIBitmapFromRLE(h, table, data);
    if (!bitmap) CreationFailed();
    return bitmap;
  }

  // Bit fields keep their own layout: the surfaces read any masks. All-zero masks, which some
  // writers leave, mean the plain layout of the depth.
  TPictureOptions options;
  options.topDown = h.biHeight < 0;
  if (h.biCompression == platform::BI_BITFIELDS && info.masks != std::array<uint32_t, 3>{})
    options.channelMasks = info.masks;
  // A file that holds every pixel byte overwrites the whole picture: it need not start zeroed.
  const bool whole = imageSize >= rows * stride;
  // For example, 10 rows of 12 bytes need 120 bytes; with only 100 available, the picture starts
  // zeroed and the unread 20 bytes stay 0.
  options.contents = whole ? TPixelContents::pcOverwritten : TPixelContents::pcZeroed;
  TPictureBuilder picture(PixelFormatOfDepth(h.biBitCount), h.biWidth, static_cast<int32_t>(rows),
                          options);
  picture.SetPalette(table);
  const std::span<uint8_t> pixels = picture.Pixels();
  stream.ReadBuffer(
      pixels.first(static_cast<size_t>(std::min<uint64_t>(imageSize, pixels.size()))));
  return picture.TakeSurface();
}

void WriteBitmapFile(TStream& stream, const platform::Bitmap& surface) {
  const uint16_t bits = surface.bitsPerPixel;
  // The plain layouts are 5-5-5 for 16 bits and 8-8-8 for 32; masks equal to these, or all zero,
  // are written as BI_RGB.
  const std::array<uint32_t, 3> plain = bits == 16
                                            ? std::array<uint32_t, 3>{0x7C00, 0x03E0, 0x001F}
                                            : std::array<uint32_t, 3>{0xFF0000, 0xFF00, 0xFF};
  const bool bitFields = (bits == 16 || bits == 32) && surface.masks != plain &&
                         surface.masks != std::array<uint32_t, 3>{};
  std::vector<platform::RGBQUAD> table(surface.colorTable);
  // A 1-bit surface without a table is written with black then white; surfaces deeper than 8 bits
  // write no table.
  if (bits == 1 && table.empty()) table = {{0, 0, 0, 0}, {255, 255, 255, 0}};
  if (bits > 8) table.clear();
  const uint32_t tableBytes = static_cast<uint32_t>(table.size() * 4) + (bitFields ? 12 : 0);
  const uint32_t imageSize = static_cast<uint32_t>(surface.ByteSize());
  const uint32_t offset = kFileHeaderSize + kInfoHeaderSize + tableBytes;

  std::vector<uint8_t> head;
  head.reserve(offset);
  PutLE16(head, 0x4D42);
  PutLE32(head, offset + imageSize);
  PutLE32(head, 0);
  PutLE32(head, offset);
  PutLE32(head, kInfoHeaderSize);
  PutLE32(head, static_cast<uint32_t>(surface.width));
  PutLE32(head, static_cast<uint32_t>(surface.height));
  PutLE16(head, 1);
  PutLE16(head, bits);
  PutLE32(head, bitFields ? platform::BI_BITFIELDS : platform::BI_RGB);
  PutLE32(head, imageSize);
  PutLE32(head, 3780);  // 96 pixels per inch
  PutLE32(head, 3780);
  const bool fullTable = table.size() == (size_t{1} << bits);
  // biClrUsed is 0 for a full table, e.g. 256 entries at 8 bits, and the entry count otherwise,
  // e.g. 16.
  PutLE32(head, bits <= 8 && !fullTable ? static_cast<uint32_t>(table.size()) : 0);
  PutLE32(head, 0);
  if (bitFields)
    for (uint32_t mask : surface.masks) PutLE32(head, mask);
  for (const platform::RGBQUAD& q : table) {
    head.insert(head.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed, 0});
  }
  stream.WriteBuffer(head);
  // Rows bottom-up, as stored in the file.
  for (int32_t y = surface.height - 1; y >= 0; --y)
    stream.WriteBuffer({surface.Row(y), surface.stride});
}

}  // namespace tessel
