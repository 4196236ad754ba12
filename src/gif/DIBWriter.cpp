#include "gif/DIBWriter.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "gif/GIFException.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

uint16_t BitsOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf24bit:
      return 24;
    default:
      RaiseGIFError(gifmsg::kUnsupportedPixelFormat);
  }
}

}  // namespace

TDIBWriter::TDIBWriter(TBitmap& bitmap, platform::HPALETTE palette, int32_t height, int32_t width,
                       TPixelFormat pixelFormat)
    : bitmap_(bitmap),
      palette_(palette),
      height_(height),
      width_(width),
      bitsPerPixel_(BitsOf(pixelFormat)) {
  if (width <= 0 || height <= 0) RaiseGIFError(gifmsg::kInvalidDimensions);
}

void TDIBWriter::AllocateImage() {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width_;
  header.biHeight = height_;  // positive: rows stored bottom-up
  header.biBitCount = bitsPerPixel_;
  std::vector<platform::RGBQUAD> colors;
  if (bitsPerPixel_ == 8) {
    std::array<platform::PALETTEENTRY, 256> entries{};
    const uint32_t count = palette_ ? platform::GetPaletteEntries(palette_, 0, entries) : 0;
    colors.resize(256);
    for (uint32_t i = 0; i < count; ++i)
      colors[i] = {entries[i].peBlue, entries[i].peGreen, entries[i].peRed, 0};
    header.biClrUsed = 256;
    header.biClrImportant = count;
  }
  // Every row is written before the image is delivered, so the memory need not start zeroed.
  image_ = platform::CreateDIBSection(header, colors, {}, platform::DibContents::kOverwritten);
  if (!image_) throw EOutOfMemory(gifmsg::kDIBOutOfMemory);
  platform::ExpectFullWrite(*image_);
  rowBytes_ = static_cast<size_t>(width_) * (bitsPerPixel_ / 8);
}

std::span<uint8_t> TDIBWriter::ScanLineOf(int32_t row) {
  if (row < 0 || row >= height_)
    throw EInvalidGraphicOperation(LoadResString(StringId::ScanLineOutOfRange));
  if (!image_ && !flushed_) AllocateImage();
  if (!image_) RaiseGIFError(gifmsg::kNoDIB);
  uint8_t* line = image_->Row(row);
  std::memset(line + rowBytes_, 0, image_->stride - rowBytes_);
  return {line, rowBytes_};
}

void TDIBWriter::FlushToBitmap() {
  flushed_ = true;
  if (image_) bitmap_.AssignHandle(std::move(image_));
}

}  // namespace tessel
