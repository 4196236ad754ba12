// Icons from the images of icon files: DIBs with an AND mask, or PNG streams.

#include "tessel/platform/Icon.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <mutex>
#include <vector>

#include "platform/BitmapAllocation.h"
#include "platform/BlitGeometry.h"
#include "platform/RowFormats.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

// Images that begin with these bytes go to the registered PNG decoder; anything else is parsed as
// a DIB.
constexpr std::array<uint8_t, 8> kPngSignature = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
// Only a header of exactly this size is taken as the core form, whose width, height and depth are
// 16-bit fields.
constexpr uint32_t kCoreHeaderSize = 12;
constexpr uint32_t kInfoHeaderSize = 40;
// End of the three colour masks when they sit inside a header longer than 40 bytes: 40 + 3 * 4.
constexpr uint32_t kHeaderWithMasksSize = 52;

// The mutex lets SetPngIconDecoder and CreateIconFromResourceEx run on different threads; readers
// copy the decoder out under the lock.
struct DecoderSlot {
  std::mutex mutex;
  PngIconDecoder decoder;
};

// A function-local static is built on first use, and C++ makes that first initialisation
// thread-safe.
DecoderSlot& Decoder() {
  static DecoderSlot slot;
  return slot;
}

// Little-endian reads with no bounds check: every caller checks the span's size first.
uint16_t Read16(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint16_t>(data[at] | (data[at + 1] << 8));
}
uint32_t Read32(std::span<const uint8_t> data, size_t at) {
  return data[at] | (static_cast<uint32_t>(data[at + 1]) << 8) |
         (static_cast<uint32_t>(data[at + 2]) << 16) | (static_cast<uint32_t>(data[at + 3]) << 24);
}

// Sets the error and returns null, so a caller can write `return Fail(...)` in one step.
std::unique_ptr<Icon> Fail(uint32_t error) {
  SetLastError(error);
  return nullptr;
}

// The header fields an icon image needs, from either header form.
struct ImageHeader {
  int32_t width = 0;
  int32_t height = 0;  // of the XOR and AND images together
  uint16_t bitsPerPixel = 0;
  uint32_t compression = BI_RGB;
  uint32_t colorsUsed = 0;
  // Offset just past the header, where a 40-byte header's masks or the colour table begin.
  size_t headerSize = 0;
  bool core = false;
};

// The core form needs only 12 bytes; the info form needs its declared size, at least 40, to fit in
// the image. A negative info height passes here and is refused by FromDib.
bool ParseHeader(std::span<const uint8_t> image, ImageHeader& header) {
  if (image.size() < 4) return false;
  const uint32_t size = Read32(image, 0);
  if (size == kCoreHeaderSize && image.size() >= kCoreHeaderSize) {
    header.width = Read16(image, 4);
    header.height = Read16(image, 6);
    header.bitsPerPixel = Read16(image, 10);
    header.core = true;
  } else if (size >= kInfoHeaderSize && size <= image.size()) {
    header.width = static_cast<int32_t>(Read32(image, 4));
    header.height = static_cast<int32_t>(Read32(image, 8));
    header.bitsPerPixel = Read16(image, 14);
    header.compression = Read32(image, 16);
    header.colorsUsed = Read32(image, 32);
  } else {
    return false;
  }
  header.headerSize = size;
  return true;
}

std::unique_ptr<Icon> FromDib(std::span<const uint8_t> image) {
  ImageHeader h;
  if (!ParseHeader(image, h)) return Fail(ERROR_INVALID_DATA);
  const uint16_t bpp = h.bitsPerPixel;
  const bool bitfields = h.compression == BI_BITFIELDS;
  // A height below 2 cannot hold one XOR row and one AND row; this also refuses negative
  // (top-down) heights.
  if (h.width <= 0 || h.height < 2 || (h.compression != BI_RGB && !bitfields) ||
      (bitfields && bpp != 16 && bpp != 32)) {
    return Fail(ERROR_INVALID_DATA);
  }
  // The header height covers both images: 32 x 64 gives a 32 x 32 icon, and an odd 65 gives 32.
  const int32_t height = h.height / 2;
  size_t pos = h.headerSize;

  std::array<uint32_t, 3> masks{};
  if (bitfields) {
    // The masks follow a 40-byte header and sit inside the longer headers.
    const size_t at = h.headerSize == kInfoHeaderSize ? pos : kInfoHeaderSize;
    if (h.headerSize == kInfoHeaderSize) pos += 12;
    if (h.headerSize != kInfoHeaderSize && h.headerSize < kHeaderWithMasksSize) {
      return Fail(ERROR_INVALID_DATA);
    }
    if (at + 12 > image.size()) return Fail(ERROR_INVALID_DATA);
    for (size_t c = 0; c < 3; ++c) masks[c] = Read32(image, at + 4 * c);
  }

  // Core tables hold 3-byte entries, info tables 4-byte entries.
  const size_t entrySize = h.core ? 3 : 4;
  size_t entries = h.colorsUsed;
  if (bpp <= 8) {
    const size_t full = size_t{1} << bpp;
    // Zero, an oversized count or a core header means the full table: 4 bpp gives 16 entries.
    // Above 8 bpp, colorsUsed entries are skipped but not read.
    if (entries == 0 || entries > full || h.core) entries = full;
  }
  // The min keeps the subtraction from wrapping when pos is already past the end, and dividing
  // instead of multiplying avoids overflow.
  if (entries > (image.size() - std::min(pos, image.size())) / entrySize) {
    return Fail(ERROR_INVALID_DATA);
  }
  std::vector<RGBQUAD> colors;
  if (bpp <= 8) {
    colors.reserve(entries);
    for (size_t i = 0; i < entries; ++i) {
      const size_t at = pos + i * entrySize;
      colors.push_back({image[at], image[at + 1], image[at + 2], 0});
    }
  }
  pos += entries * entrySize;

  BITMAPINFOHEADER info;
  info.biWidth = h.width;
  info.biHeight = height;
  info.biBitCount = bpp;
  info.biCompression = h.compression;
  auto color = CreateDIBSection(info, colors, masks);
  if (!color)
    return Fail(GetLastError() == ERROR_NOT_ENOUGH_MEMORY ? ERROR_NOT_ENOUGH_MEMORY
                                                          : ERROR_INVALID_DATA);
  // The colour data must be present in full; it is copied byte for byte.
  if (color->ByteSize() > image.size() - pos) return Fail(ERROR_INVALID_DATA);
  std::memcpy(color->bits.get(), image.data() + pos, color->ByteSize());
  pos += color->ByteSize();

  auto mask = CreateBitmap(h.width, height, 1);
  if (!mask) return nullptr;
  // A missing or short mask leaves every pixel opaque (all bits 0).
  if (mask->ByteSize() <= image.size() - pos) {
    // File rows are flipped into the bitmap: with height 32, file row 0 lands in Row(31). The
    // file's row stride is taken to equal mask->stride.
    for (int32_t r = 0; r < height; ++r) {
      std::memcpy(mask->Row(height - 1 - r),
                  image.data() + pos + mask->stride * static_cast<size_t>(r), mask->stride);
    }
  }

  auto icon = std::make_unique<Icon>();
  icon->width = h.width;
  icon->height = height;
  // Only 32-bit BGRA pixels can carry alpha. The scan starts at byte 3, each pixel's fourth byte,
  // and the first nonzero alpha sets hasAlpha.
  if (detail::FormatOf(*color) == detail::RowFormat::kBgra32) {
    const auto pixels = color->Bits();
    for (size_t i = 3; i < pixels.size(); i += 4) {
      if (pixels[i] != 0) {
        icon->hasAlpha = true;
        break;
      }
    }
  }
  icon->color = std::move(color);
  icon->mask = std::move(mask);
  return icon;
}

// The same bitmap at another size, nearest pixel, pixel values (indices, alpha) kept.
std::unique_ptr<Bitmap> Resized(const Bitmap& source, int32_t width, int32_t height) {
  // Depth, masks and colour table are copied, so sampled values need no conversion.
  auto bitmap = detail::AllocateBitmap(width, height, source.bitsPerPixel);
  if (!bitmap) return nullptr;
  bitmap->isDIB = source.isDIB;
  bitmap->topDown = source.topDown;
  bitmap->masks = source.masks;
  bitmap->colorTable = source.colorTable;
  // xs.first[x] is the source column that destination column x samples; ys does the same for rows.
  const detail::AxisMap xs = detail::MapAxis(0, width, width, 0, source.width, source.width, false);
  const detail::AxisMap ys =
      detail::MapAxis(0, height, height, 0, source.height, source.height, false);
  const detail::RowReader reader(source);
  detail::RowWriter writer(*bitmap);
  std::vector<uint32_t> line(static_cast<size_t>(source.width));
  std::vector<uint32_t> row(static_cast<size_t>(width));
  for (int32_t y = 0; y < ys.count; ++y) {
    // The whole source row is read, then only the sampled columns are picked out of it.
    reader.Values(source.Row(ys.first[static_cast<size_t>(y)]), 0, source.width, line.data());
    for (int32_t x = 0; x < xs.count; ++x) {
      row[static_cast<size_t>(x)] = line[static_cast<size_t>(xs.first[static_cast<size_t>(x)])];
    }
    writer.Values(bitmap->Row(y), 0, width, row.data());
  }
  return bitmap;
}

std::unique_ptr<Icon> SizedAs(std::unique_ptr<Icon> icon, int32_t width, int32_t height) {
  // A null icon, including a PNG decoder's null result, is reported as invalid data.
  if (!icon || !icon->color) return Fail(ERROR_INVALID_DATA);
  // A zero size keeps the image's own size on that axis.
  if (width <= 0) width = icon->width;
  if (height <= 0) height = icon->height;
  // At the image's own size nothing is resampled.
  if (width == icon->width && height == icon->height) return icon;
  auto color = Resized(*icon->color, width, height);
  if (!color) return nullptr;
  std::unique_ptr<Bitmap> mask;
  if (icon->mask) {
    mask = Resized(*icon->mask, width, height);
    // On failure the icon passed in is freed when it goes out of scope.
    if (!mask) return nullptr;
  }
  icon->color = std::move(color);
  icon->mask = std::move(mask);
  icon->width = width;
  icon->height = height;
  return icon;
}

}  // namespace

std::unique_ptr<Icon> CreateIconFromResourceEx(std::span<const uint8_t> image, int32_t width,
                                               int32_t height) {
  // Zero is allowed and means the image's own size.
  if (width < 0 || height < 0) return Fail(ERROR_INVALID_PARAMETER);
  if (image.size() >= kPngSignature.size() &&
      std::equal(kPngSignature.begin(), kPngSignature.end(), image.begin())) {
    // The copy lets the decoder run without holding the mutex, so a concurrent SetPngIconDecoder
    // does not affect a call already under way.
    PngIconDecoder decoder;
    {
      std::lock_guard lock(Decoder().mutex);
      decoder = Decoder().decoder;
    }
    // With no decoder registered, PNG images fail as invalid data.
    if (!decoder) return Fail(ERROR_INVALID_DATA);
    return SizedAs(decoder(image), width, height);
  }
  auto icon = FromDib(image);
  if (!icon) return nullptr;
  return SizedAs(std::move(icon), width, height);
}

// Passing an empty decoder makes later PNG images fail.
void SetPngIconDecoder(PngIconDecoder decoder) {
  std::lock_guard lock(Decoder().mutex);
  Decoder().decoder = std::move(decoder);
}

}  // namespace tessel::platform
