// Writing the model back as a GIF file.

#include <algorithm>
#include <array>
#include <vector>

#include "gif/GIFHeader.h"
#include "gif/GIFLZWEncoder.h"
#include "gif/GIFStreamIO.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

namespace {

// Row start and step of each of the four GIF interlace passes.
constexpr std::array<std::array<uint32_t, 2>, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

}  // namespace

// Extensions are written even for a frame with no image, which then ends after them.
void TGIFSubImage::SaveToStream(TStream& stream) {
  frameExtensions_.SaveToStream(stream);
  if (IsEmptyFrame()) return;

  // Of the stored flags only the interlace bit is kept; the local-table, sort and size bits are
  // rebuilt from the table: PixelBits 4 gives size code 3, read back as 2 << 3 = 16 entries.
  uint8_t flags = Descriptor.ImageFlags & 0x40;
  if (localColors_.EntryCount() > 0) {
    flags |= 0x80 | static_cast<uint8_t>((localColors_.PixelBits() - 1) & 7);
    if (localColors_.IsSorted()) flags |= 0x20;
  }
  std::vector<uint8_t> bytes{0x2C};
  PutLE16(bytes, Descriptor.ImageLeft);
  PutLE16(bytes, Descriptor.ImageTop);
  PutLE16(bytes, Descriptor.ImageWidth);
  PutLE16(bytes, Descriptor.ImageHeight);
  bytes.push_back(flags);
  stream.WriteBuffer(bytes);
  if (flags & 0x80) localColors_.WriteEntries(stream);

  const std::span<const uint8_t> pixels{pixels_.get(), pixelCount_};
  // Indices are not checked against the colour table, so the code size covers both.
  const uint8_t highest = *std::max_element(pixels.begin(), pixels.end());
  // At least 2 bits; a highest index of 200 with a 4-bit table gives BitsForColors(201) = 8.
  const int codeSize = std::max({2, ActiveColors().PixelBits(), BitsForColors(highest + 1)});
  if (!IsInterlaced()) {
    EncodeLzw(stream, codeSize, pixels);
    return;
  }
  std::vector<uint8_t> ordered;
  ordered.reserve(pixels.size());
  const size_t width = Descriptor.ImageWidth;
  // A height of 10 is written in row order 0, 8, 4, 2, 6, 1, 3, 5, 7, 9.
  for (const auto& [first, step] : kInterlacePasses) {
    for (uint32_t row = first; row < Descriptor.ImageHeight; row += step)
      ordered.insert(ordered.end(), pixels.begin() + static_cast<std::ptrdiff_t>(row * width),
                     pixels.begin() + static_cast<std::ptrdiff_t>((row + 1) * width));
  }
  EncodeLzw(stream, codeSize, ordered);
}

// Header, then every frame, then the trailer.
void TGIFPicture::SaveStream(TStream& stream) {
  fileHeader_->SaveToStream(stream);
  frameList_->SaveToStream(stream);
  TGIFTrailer(this).SaveToStream(stream);
}

}  // namespace tessel
