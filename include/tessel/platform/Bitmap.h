#pragma once
// Raster surfaces: the stand-in for device-dependent bitmaps and DIB sections.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "tessel/Export.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

// Pixel memory of a surface. Large surfaces come zeroed from calloc so that untouched pages cost
// nothing; the deleter gives the block back (it knows the block's size).
struct TESSEL_API FreeDeleter {
  size_t bytes = 0;
  void operator()(uint8_t* p) const;
};

// One bitmap. Rows are stored bottom-up (as a DIB with positive height) or top-down; Row(y) always
// addresses row y counted from the top, so callers never care which.
struct TESSEL_API Bitmap {
  int32_t width = 0;
  int32_t height = 0;
  uint16_t bitsPerPixel = 0;  // 1, 4, 8, 16, 24 or 32
  bool isDIB = false;         // a device-independent section; false: device-dependent
  bool topDown = false;
  // Channel masks (red, green, blue) of 16 and 32-bit surfaces: 0x7C00/0x03E0/0x001F for 555,
  // 0xF800/0x07E0/0x001F for 565, 0xFF0000/0xFF00/0xFF for 32 bits.
  std::array<uint32_t, 3> masks{};
  std::vector<RGBQUAD> colorTable;  // 2, 16 or 256 entries (or fewer) for 1, 4 and 8 bits
  size_t stride = 0;                // bytes per row, a multiple of 4
  std::unique_ptr<uint8_t[], FreeDeleter> bits;

  size_t ByteSize() const { return stride * static_cast<size_t>(height); }
  uint8_t* Row(int32_t y) {
    return bits.get() + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
  }
  const uint8_t* Row(int32_t y) const {
    return bits.get() + stride * static_cast<size_t>(topDown ? y : height - 1 - y);
  }
  // The pixel memory in storage order (bottom row first unless topDown).
  std::span<uint8_t> Bits() { return {bits.get(), ByteSize()}; }
};
using HBITMAP = Bitmap*;

// Bytes per row for a width and depth, rounded up to 4 bytes; 0 when it overflows.
TESSEL_API size_t DibStride(int32_t width, uint16_t bitsPerPixel);

// What a new DIB section's pixels hold: zeros, or anything, for a maker that overwrites every
// byte before any is read (it may then get recycled memory, which is faster than fresh pages).
enum class DibContents { kZeroed, kOverwritten };

// A DIB section for the header (1, 4, 8, 16, 24, 32 bits; BI_RGB or BI_BITFIELDS) with the given
// colour table and, for BI_BITFIELDS, masks. Returns null with the last error set when the size is
// invalid or the memory cannot be had (more than 2^31 - 1 bytes of pixels is refused, as the
// system refuses it).
TESSEL_API std::unique_ptr<Bitmap> CreateDIBSection(const BITMAPINFOHEADER& header,
                                                    std::span<const RGBQUAD> colors,
                                                    std::span<const uint32_t> masks = {},
                                                    DibContents contents = DibContents::kZeroed);

// A device-dependent bitmap of the given depth (1 gives a monochrome bitmap, black and white).
TESSEL_API std::unique_ptr<Bitmap> CreateBitmap(int32_t width, int32_t height,
                                                uint16_t bitsPerPixel);

// A device-dependent bitmap in the virtual screen's format (see Screen.h), zeroed.
TESSEL_API std::unique_ptr<Bitmap> CreateScreenCompatibleBitmap(int32_t width, int32_t height);

// The system's conversion of a run-length encoded DIB (BI_RLE8 with 8 bits, BI_RLE4 with 4) into
// a device-dependent bitmap of the file's own depth whose pixels are colour-table indices; its
// colour table is `colors` cut or padded with black to 256 or 16 entries. Pixels the data never
// reaches (skipped by a delta, end-of-line or end-of-bitmap code, or cut-short data) are index 0;
// the work and the memory touched follow the data, not the size the header claims. Returns null
// with the last error set when the header is invalid or the pixels would be too large.
TESSEL_API std::unique_ptr<Bitmap> CreateDIBitmapFromRLE(const BITMAPINFOHEADER& header,
                                                         std::span<const RGBQUAD> colors,
                                                         std::span<const uint8_t> data);

// Tells the system that every row of the bitmap is about to be written: a large one then takes
// 2 MiB pages, one fault per 2 MiB instead of one per 4 KiB. Bitmaps written here and there (run-
// length data, files cut short) are better without, which is why it is not the default.
TESSEL_API void ExpectFullWrite(Bitmap& bitmap);

// The pixel memory of the last large bitmap freed (1 MiB to 128 MiB) is kept for the next bitmap
// a decoder fills whole, which then skips the cost of fresh pages. A host that wants that memory
// back, say after a batch of pictures or before going idle, calls ReleaseKeptPixels: the block is
// freed and the next large picture takes fresh memory. Answers the bytes freed, 0 when no block
// was kept. Safe from any thread.
TESSEL_API size_t ReleaseKeptPixels();

// A deep copy (same format, colour table and pixels); null when memory runs out.
TESSEL_API std::unique_ptr<Bitmap> CopyBitmap(const Bitmap& source);

// Colour tables: GetDIBColorTable for a bitmap (empty above 8 bits).
TESSEL_API std::span<const RGBQUAD> ColorTableOf(const Bitmap& bitmap);

// The colour of one pixel as RGB, CLR_INVALID outside the bitmap.
TESSEL_API COLORREF PixelColor(const Bitmap& bitmap, int32_t x, int32_t y);

}  // namespace tessel::platform
