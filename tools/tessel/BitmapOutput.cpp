#include "BitmapOutput.h"

#include <array>
#include <cstring>

#include "Arguments.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::tool {

namespace {

std::unique_ptr<platform::Bitmap> NewSurface(int32_t width, int32_t height, uint16_t bits,
                                             std::span<const platform::RGBQUAD> colors) {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = bits;
  auto surface = platform::CreateDIBSection(header, colors);
  if (!surface) OutOfResources();
  return surface;
}

}  // namespace

void CheckOutputName(std::string_view option, std::string_view fileName) {
  if (AsciiUpperCase(ExtractFileExt(fileName)) == ".PNG")
    throw UsageError(std::string(option) + ": PNG output is not available yet; write a .bmp file");
}

void SaveBitmapFile(TBitmap& bitmap, const std::string& fileName) {
  TMemoryStream file;
  bitmap.SaveStream(file);
  file.SaveToFile(fileName);
}

void AssignBgra(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> bgra) {
  auto surface = NewSurface(width, height, 32, {});
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(surface->Row(y), bgra.data() + rowBytes * static_cast<size_t>(y), rowBytes);
  bitmap.AssignHandle(std::move(surface));
}

void AssignGrey(TBitmap& bitmap, int32_t width, int32_t height, std::span<const uint8_t> grey) {
  std::array<platform::RGBQUAD, 256> levels;
  for (size_t i = 0; i < levels.size(); ++i) {
    const auto level = static_cast<uint8_t>(i);
    levels[i] = {level, level, level, 0};
  }
  auto surface = NewSurface(width, height, 8, levels);
  const auto rowBytes = static_cast<size_t>(width);
  for (int32_t y = 0; y < height; ++y)
    std::memcpy(surface->Row(y), grey.data() + rowBytes * static_cast<size_t>(y), rowBytes);
  bitmap.AssignHandle(std::move(surface));
}

}  // namespace tessel::tool
