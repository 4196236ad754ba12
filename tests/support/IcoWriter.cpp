/*
 * Turns an IconImage into the DIB an icon file stores, using the bitmap writer for the header,
 * colour table and pixel rows, then appending a 1-bit AND mask. Serialize writes the icon
 * directory, and each directory field defaults to the values of its entry's data.
 */
#include "support/IcoWriter.h"

#include "tessel/runtime/LittleEndian.h"

#include "support/BmpWriter.h"

namespace tessel::test {

namespace {

std::vector<uint8_t> PackMask(const IconImage& image) {
  IndexedPicture mask{image.Width(), image.Height(), {}, {}};
  // Mask rows use 1 bit a pixel, bottom row first, each padded to 4 bytes. Pixels past the end of
  // `transparent` stay 0, which is opaque.
  mask.indices.resize(static_cast<size_t>(mask.width) * mask.height, 0);
  for (size_t i = 0; i < image.transparent.size(); ++i) mask.indices[i] = image.transparent[i];
  return PackIndices(mask, 1, false);
}

}  // namespace

std::vector<uint8_t> IconDib(const IconImage& image) {
  BmpFile bmp = image.bitCount <= 8 ? IndexedBmp(image.indexed, image.bitCount)
                                    : ColorBmp(image.colors, image.bitCount);
  // The height is doubled to cover the colour rows plus the mask rows. The header and colour table
  // are serialized without pixels, and the pixels are appended right after them, followed by the
  // mask.
  bmp.height = image.Height() * 2;
  bmp.sizeImage = 0;
  std::vector<uint8_t> pixels = std::move(bmp.pixels);
  bmp.pixels.clear();
  std::vector<uint8_t> dib = Serialize(bmp);
  dib.erase(dib.begin(), dib.begin() + 14);  // an icon image has no file header
  dib.insert(dib.end(), pixels.begin(), pixels.end());
  std::vector<uint8_t> mask = PackMask(image);
  dib.insert(dib.end(), mask.begin(), mask.end());
  return dib;
}

IcoEntry EntryFor(const IconImage& image) {
  IcoEntry entry;
  entry.data = IconDib(image);
  entry.width = static_cast<uint8_t>(image.Width());  // 256 wraps to 0, as files store it
  entry.height = static_cast<uint8_t>(image.Height());
  // Gives 2 colours at 1 bit, 16 at 4 bits, and 0 from 8 bits up.
  entry.colorCount = image.bitCount < 8 ? static_cast<uint8_t>(1u << image.bitCount) : 0;
  entry.bitCount = image.bitCount;
  return entry;
}

std::vector<uint8_t> Serialize(const IcoFile& file) {
  std::vector<uint8_t> out;
  PutLE16(out, file.reserved);
  PutLE16(out, file.type);
  PutLE16(out, file.count.value_or(static_cast<uint16_t>(file.entries.size())));
  // Data starts after the 6-byte header and the 16-byte entries, in entry order. Overridden sizes
  // or offsets change only the directory, not where the data goes.
  uint32_t dataOffset = static_cast<uint32_t>(6 + 16 * file.entries.size());
  for (const IcoEntry& entry : file.entries) {
    out.push_back(entry.width);
    out.push_back(entry.height);
    out.push_back(entry.colorCount);
    out.push_back(0);
    PutLE16(out, entry.planes);
    PutLE16(out, entry.bitCount);
    PutLE32(out, entry.bytesInRes.value_or(static_cast<uint32_t>(entry.data.size())));
    PutLE32(out, entry.offset.value_or(dataOffset));
    dataOffset += static_cast<uint32_t>(entry.data.size());
  }
  for (const IcoEntry& entry : file.entries) {
    out.insert(out.end(), entry.data.begin(), entry.data.end());
  }
  return out;
}

}  // namespace tessel::test
