// Conversion of run-length encoded DIBs (BI_RLE8, BI_RLE4) into device-dependent bitmaps.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <new>
#include <span>

#include "platform/BitmapAllocation.h"
#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

// Writes decoded runs of colour-table indices straight into an indexed bitmap whose pixels start
// as index 0, so only the pixels the data reaches cost anything.
class RleCanvas {
 public:
  explicit RleCanvas(Bitmap& bitmap) : bitmap_(bitmap), writer_(bitmap) {}

  // Pixels [x, x + indices.size()) of the current row; those past the row's end are dropped.
  void Put(int64_t x, std::span<const uint32_t> indices) {
    if (x >= bitmap_.width) return;
    const auto count = static_cast<int32_t>(
        std::min<int64_t>(static_cast<int64_t>(indices.size()), int64_t{bitmap_.width} - x));
    // The data runs bottom-up.
    writer_.Values(bitmap_.Row(static_cast<int32_t>(bitmap_.height - 1 - line_)),
                   static_cast<int32_t>(x), count, indices.data());
  }

  // Moves `rows` rows up the picture.
  void Advance(int64_t rows) { line_ += rows; }

  bool Done() const { return line_ >= bitmap_.height; }

 private:
  Bitmap& bitmap_;
  detail::RowWriter writer_;
  int64_t line_ = 0;
};

void Decode(std::span<const uint8_t> data, bool fourBit, RleCanvas& canvas) {
  auto pixelOf = [fourBit](uint8_t byte, size_t k) -> uint32_t {
    if (!fourBit) return byte;
    return (k & 1) ? byte & 0x0F : byte >> 4;
  };
  std::array<uint32_t, 255> run{};  // one run's indices; a count byte allows at most 255
  const size_t size = data.size();
  size_t pos = 0;
  int64_t x = 0;
  while (pos + 2 <= size && !canvas.Done()) {
    const uint8_t count = data[pos];
    const uint8_t code = data[pos + 1];
    pos += 2;
    if (count > 0) {  // encoded run: `count` pixels of `code` (alternating nibbles for RLE4)
      for (size_t k = 0; k < count; ++k) run[k] = pixelOf(code, k);
      canvas.Put(x, std::span(run).first(count));
      x += count;
    } else if (code == 0) {  // end of line
      canvas.Advance(1);
      x = 0;
    } else if (code == 1) {  // end of bitmap
      break;
    } else if (code == 2) {  // delta
      if (pos + 2 > size) break;
      x += data[pos];
      canvas.Advance(data[pos + 1]);
      pos += 2;
    } else {  // absolute run of `code` pixels, padded to a 16-bit boundary
      const size_t bytes = fourBit ? (code + 1u) / 2u : code;
      const size_t available = std::min(bytes, size - pos);
      const size_t pixels = std::min<size_t>(code, fourBit ? available * 2 : available);
      for (size_t k = 0; k < pixels; ++k) {
        run[k] = pixelOf(data[pos + (fourBit ? k / 2 : k)], k);
      }
      canvas.Put(x, std::span(run).first(pixels));
      x += code;
      pos += std::min(size - pos, bytes + (bytes & 1));
    }
  }
}

}  // namespace

std::unique_ptr<Bitmap> CreateDIBitmapFromRLE(const BITMAPINFOHEADER& header,
                                              std::span<const RGBQUAD> colors,
                                              std::span<const uint8_t> data) {
  const bool rle8 = header.biCompression == BI_RLE8 && header.biBitCount == 8;
  const bool rle4 = header.biCompression == BI_RLE4 && header.biBitCount == 4;
  if ((!rle8 && !rle4) || header.biWidth <= 0 || header.biHeight <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto bitmap = detail::AllocateBitmap(header.biWidth, header.biHeight, header.biBitCount);
  if (!bitmap) return nullptr;
  bitmap->isDIB = false;
  bitmap->topDown = true;
  const size_t entries = size_t{1} << header.biBitCount;
  // Running out of memory is reported as the system reports it, with the last error.
  try {
    bitmap->colorTable.assign(
        colors.begin(), colors.begin() + static_cast<ptrdiff_t>(std::min(colors.size(), entries)));
    bitmap->colorTable.resize(entries, RGBQUAD{0, 0, 0, 0});
    RleCanvas canvas(*bitmap);
    Decode(data, rle4, canvas);
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  return bitmap;
}

}  // namespace tessel::platform
