// Conversion of run-length encoded DIBs (BI_RLE8, BI_RLE4) into device-dependent bitmaps.

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

// Decodes into one bitmap row of colour-table indices at a time; a row is written out when the
// data leaves it, so rows the data never reaches keep the fill of index 0.
class RleCanvas {
 public:
  RleCanvas(Bitmap& bitmap, std::span<const uint32_t> values)
      : bitmap_(bitmap),
        writer_(bitmap),
        values_(values),
        indices_(static_cast<size_t>(bitmap.width)),
        row_(static_cast<size_t>(bitmap.width)) {}

  void Fill() {
    std::fill(row_.begin(), row_.end(), values_[0]);
    writer_.Values(bitmap_.Row(0), 0, bitmap_.width, row_.data());
    for (int32_t y = 1; y < bitmap_.height; ++y) {
      std::memcpy(bitmap_.Row(y), bitmap_.Row(0), bitmap_.stride);
    }
  }

  // Index for pixel x of the current row; pixels past the row's end are dropped.
  void Put(int64_t x, uint8_t index) {
    if (x >= bitmap_.width) return;
    indices_[static_cast<size_t>(x)] = index;
    dirty_ = true;
  }

  // Moves `rows` rows up the picture (the data runs bottom-up).
  void Advance(int64_t rows) {
    if (rows == 0) return;
    Flush();
    line_ += rows;
  }

  bool Done() const { return line_ >= bitmap_.height; }

  void Flush() {
    if (!dirty_ || Done()) return;
    for (size_t i = 0; i < indices_.size(); ++i) row_[i] = values_[indices_[i]];
    writer_.Values(bitmap_.Row(static_cast<int32_t>(bitmap_.height - 1 - line_)), 0, bitmap_.width,
                   row_.data());
    std::fill(indices_.begin(), indices_.end(), 0);
    dirty_ = false;
  }

 private:
  Bitmap& bitmap_;
  detail::RowWriter writer_;
  std::span<const uint32_t> values_;
  std::vector<uint8_t> indices_;
  std::vector<uint32_t> row_;
  int64_t line_ = 0;
  bool dirty_ = false;
};

void Decode(std::span<const uint8_t> data, bool fourBit, RleCanvas& canvas) {
  auto pixelOf = [fourBit](uint8_t byte, int64_t k) -> uint8_t {
    if (!fourBit) return byte;
    return (k & 1) ? byte & 0x0F : byte >> 4;
  };
  const size_t size = data.size();
  size_t pos = 0;
  int64_t x = 0;
  while (pos + 2 <= size && !canvas.Done()) {
    const uint8_t count = data[pos];
    const uint8_t code = data[pos + 1];
    pos += 2;
    if (count > 0) {  // encoded run: `count` pixels of `code` (alternating nibbles for RLE4)
      for (int64_t k = 0; k < count; ++k) canvas.Put(x + k, pixelOf(code, k));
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
      for (int64_t k = 0; k < code; ++k) {
        const size_t byte = fourBit ? static_cast<size_t>(k / 2) : static_cast<size_t>(k);
        if (byte >= available) break;
        canvas.Put(x + k, pixelOf(data[pos + byte], k));
      }
      x += code;
      pos += std::min(size - pos, bytes + (bytes & 1));
    }
  }
  canvas.Flush();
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
  auto bitmap = CreateScreenCompatibleBitmap(header.biWidth, header.biHeight);
  if (!bitmap) return nullptr;

  detail::RowWriter writer(*bitmap);
  std::array<uint32_t, 256> values{};
  const size_t entries = std::min(colors.size(), size_t{1} << header.biBitCount);
  for (size_t i = 0; i < values.size(); ++i) {
    values[i] = writer.ToValue(i < entries ? detail::ToBgra(colors[i]) : detail::kBlack);
  }
  RleCanvas canvas(*bitmap, values);
  canvas.Fill();
  Decode(data, rle4, canvas);
  return bitmap;
}

}  // namespace tessel::platform
