/*
 * Creates, copies and reads the platform's bitmaps. AllocateBitmap checks size and depth and takes
 * pixel storage, which FreeDeleter later returns together with its byte count. CreateDIBSection
 * and CreateBitmap build on AllocateBitmap: a DIB takes its orientation, masks and colour table
 * from the caller, while a device-dependent bitmap gets the fixed top-down format of
 * SetDeviceFormat. Failures return null with the last error set. PixelColor decodes one pixel
 * through the shared row readers.
 */
#include "tessel/platform/Bitmap.h"

#include <sys/mman.h>

#include <algorithm>
#include <bit>
#include <cstdlib>
#include <cstring>

#include "platform/BitmapAllocation.h"
#include "platform/PixelMemory.h"
#include "platform/RowFormats.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {

namespace {

// The 5-5-5 set is the default for 16-bit DIBs, 5-6-5 is used for device-dependent 16-bit bitmaps,
// and 8-8-8 is used for 32 bits.
constexpr std::array<uint32_t, 3> kMasks555 = {0x7C00, 0x03E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks565 = {0xF800, 0x07E0, 0x001F};
constexpr std::array<uint32_t, 3> kMasks888 = {0xFF0000, 0x00FF00, 0x0000FF};

bool IsValidDepth(uint16_t bitsPerPixel) {
  switch (bitsPerPixel) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      return true;
    default:
      return false;
  }
}

// Masks must be non-empty runs of bits inside the pixel that do not overlap.
bool AreUsableMasks(std::span<const uint32_t> masks, uint16_t bitsPerPixel) {
  if (masks.size() < 3) return false;
  uint32_t seen = 0;
  // Shifting by 32 would be undefined, so 32 bits gets its own all-ones limit. For example, 16
  // bits gives 0xFFFF.
  uint32_t limit = bitsPerPixel == 32 ? 0xFFFFFFFFu : (1u << bitsPerPixel) - 1;
  for (size_t i = 0; i < 3; ++i) {
    uint32_t mask = masks[i];
    if (mask == 0 || (mask & ~limit) != 0 || (mask & seen) != 0) return false;
    // The mask is shifted down to bit 0; it is contiguous when adding 1 leaves no shared bit. For
    // example, 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0, so it passes; 0x5 & 0x6 is 4, so it is
    // rejected. A channel may have at most 16 bits.
    uint32_t run = mask >> std::countr_zero(mask);
    if ((run & (run + 1)) != 0 || std::popcount(run) > 16) return false;
    seen |= mask;
  }
  return true;
}

// Reorders red, green, blue into the table's blue, green, red order, with the reserved byte 0;
// palette flags are dropped.
std::vector<RGBQUAD> TableOf(std::span<const PALETTEENTRY> entries) {
  std::vector<RGBQUAD> table;
  table.reserve(entries.size());
  for (const PALETTEENTRY& e : entries) table.push_back({e.peBlue, e.peGreen, e.peRed, 0});
  return table;
}

}  // namespace

void FreeDeleter::operator()(uint8_t* p) const {
  detail::ReleasePixels({p, bytes});
}

// Rows are padded to whole 32-bit words, and the product is taken in 64 bits. For example, width 3
// at 24 bits is 72 bits, giving 3 words or 12 bytes; width 10 at 1 bit gives 4 bytes. A return of
// 0 means invalid or too large.
size_t DibStride(int32_t width, uint16_t bitsPerPixel) {
  if (width <= 0 || bitsPerPixel == 0) return 0;
  uint64_t bitsPerRow = static_cast<uint64_t>(width) * bitsPerPixel;
  uint64_t stride = (bitsPerRow + 31) / 32 * 4;
  if (stride > SIZE_MAX) return 0;
  return static_cast<size_t>(stride);
}

namespace detail {

std::unique_ptr<Bitmap> AllocateBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel,
                                       bool zeroed) {
  if (width <= 0 || height <= 0 || !IsValidDepth(bitsPerPixel)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  size_t stride = DibStride(width, bitsPerPixel);
  // Dividing the limit by the height checks that height * stride fits under kMaxBitmapBytes
  // without computing a product that could overflow.
  if (stride == 0 || stride > kMaxBitmapBytes / static_cast<size_t>(height)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  const PixelBlock block = AcquirePixels(static_cast<size_t>(height) * stride, zeroed);
  if (block.memory == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  auto bitmap = std::make_unique<Bitmap>();
  bitmap->width = width;
  bitmap->height = height;
  bitmap->bitsPerPixel = bitsPerPixel;
  bitmap->stride = stride;
  bitmap->bits = std::unique_ptr<uint8_t[], FreeDeleter>(block.memory, FreeDeleter{block.bytes});
  return bitmap;
}

// Device-dependent bitmaps are always top-down. 24 bits gets neither a colour table nor masks, and
// the other depths keep whatever masks and table they had.
void SetDeviceFormat(Bitmap& bitmap) {
  bitmap.isDIB = false;
  bitmap.topDown = true;
  switch (bitmap.bitsPerPixel) {
    case 1:
      bitmap.colorTable = {{0, 0, 0, 0}, {255, 255, 255, 0}};
      break;
    case 4:
      bitmap.colorTable = TableOf(SystemPalette16()->entries);
      break;
    case 8:
      bitmap.colorTable = TableOf(CreateHalftonePalette()->entries);
      break;
    case 16:
      bitmap.masks = kMasks565;
      break;
    case 32:
      bitmap.masks = kMasks888;
      break;
    default:
      break;
  }
}

}  // namespace detail

void ExpectFullWrite(Bitmap& bitmap) {
  // Only whole 2 MiB pages inside the buffer are advised: the start is rounded up, the end is
  // rounded down, and a buffer that spans no aligned page gets no call. The result of madvise is
  // not checked.
  constexpr uintptr_t kLargePage = 2u << 20;
  const auto start = reinterpret_cast<uintptr_t>(bitmap.bits.get());
  const auto begin = (start + kLargePage - 1) & ~(kLargePage - 1);
  const auto end = (start + bitmap.ByteSize()) & ~(kLargePage - 1);
  if (end > begin) ::madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

std::unique_ptr<Bitmap> CreateDIBSection(const BITMAPINFOHEADER& header,
                                         std::span<const RGBQUAD> colors,
                                         std::span<const uint32_t> masks, DibContents contents) {
  const uint16_t depth = header.biBitCount;
  bool bitfields = header.biCompression == BI_BITFIELDS;
  // A height of INT32_MIN is refused because std::abs cannot negate it. BI_BITFIELDS is accepted
  // only at 16 or 32 bits with masks that AreUsableMasks allows.
  if (header.biWidth <= 0 || header.biHeight == 0 || header.biHeight == INT32_MIN ||
      !IsValidDepth(depth) || (header.biCompression != BI_RGB && !bitfields) ||
      (bitfields && ((depth != 16 && depth != 32) || !AreUsableMasks(masks, depth)))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = detail::AllocateBitmap(header.biWidth, std::abs(header.biHeight), depth,
                                       contents == DibContents::kZeroed);
  if (!bitmap) return nullptr;
  bitmap->isDIB = true;
  // A negative height means a top-down DIB, as the header's sign convention sets it.
  bitmap->topDown = header.biHeight < 0;
  if (bitfields) {
    std::copy_n(masks.begin(), 3, bitmap->masks.begin());
  } else if (depth == 16) {
    bitmap->masks = kMasks555;
  } else if (depth == 32) {
    bitmap->masks = kMasks888;
  }
  if (depth <= 8) {
    // The table is cut to 2^depth entries. For example, 20 colours at 4 bits keep 16; fewer
    // colours are kept as given, and an empty span leaves no table.
    size_t count = std::min(colors.size(), size_t{1} << depth);
    bitmap->colorTable.assign(colors.begin(), colors.begin() + static_cast<ptrdiff_t>(count));
  }
  return bitmap;
}

std::unique_ptr<Bitmap> CreateBitmap(int32_t width, int32_t height, uint16_t bitsPerPixel) {
  auto bitmap = detail::AllocateBitmap(width, height, bitsPerPixel);
  if (bitmap) detail::SetDeviceFormat(*bitmap);
  return bitmap;
}

std::unique_ptr<Bitmap> CreateScreenCompatibleBitmap(int32_t width, int32_t height) {
  int32_t depth = Screen().bitsPerPixel;
  // Screens of 8 bits or fewer get 8-bit bitmaps, so a 4-bit screen gives an 8-bit bitmap. Deeper
  // screens pass their depth on, and AllocateBitmap refuses any depth it does not list.
  return CreateBitmap(width, height, depth <= 8 ? 8 : static_cast<uint16_t>(depth));
}

std::unique_ptr<Bitmap> CopyBitmap(const Bitmap& source) {
  // At least one byte is requested, so a zero-size source still yields a pointer and only a real
  // allocation failure reports an error.
  auto* memory = static_cast<uint8_t*>(std::malloc(std::max<size_t>(source.ByteSize(), 1)));
  if (memory == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  if (source.ByteSize() != 0) std::memcpy(memory, source.bits.get(), source.ByteSize());
  auto copy = std::make_unique<Bitmap>();
  copy->width = source.width;
  copy->height = source.height;
  copy->bitsPerPixel = source.bitsPerPixel;
  copy->isDIB = source.isDIB;
  copy->topDown = source.topDown;
  copy->masks = source.masks;
  copy->colorTable = source.colorTable;
  copy->stride = source.stride;
  copy->bits.reset(memory);
  return copy;
}

std::span<const RGBQUAD> ColorTableOf(const Bitmap& bitmap) {
  // Only indexed depths (8 bits and below) expose a colour table; deeper bitmaps give an empty
  // span.
  if (bitmap.bitsPerPixel > 8) return {};
  return bitmap.colorTable;
}

COLORREF PixelColor(const Bitmap& bitmap, int32_t x, int32_t y) {
  // Coordinates outside the bitmap, or a bitmap without pixels, give CLR_INVALID instead of a
  // colour.
  if (x < 0 || y < 0 || x >= bitmap.width || y >= bitmap.height || !bitmap.bits) {
    return CLR_INVALID;
  }
  detail::RowReader reader(bitmap);
  detail::Bgra pixel = 0;
  reader.Colors(bitmap.Row(y), x, 1, &pixel);
  return detail::ToColorRef(pixel);
}

}  // namespace tessel::platform
