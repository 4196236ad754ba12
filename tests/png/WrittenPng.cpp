/*
 * Builds test bitmaps through a picture builder, reads back the colours a bitmap shows, and
 * captures what a PNG save writes. MakeBitmap sets the palette and fills every row by the callback
 * before assigning the picture to the bitmap. BitmapColors converts each surface row to colour
 * values, top row first. SaveToMemory saves into a memory stream and returns its bytes.
 */
#include "png/WrittenPng.h"

#include "platform/RowFormats.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {

void MakeBitmap(TBitmap& bitmap, TPixelFormat format, int32_t width, int32_t height,
                std::span<const platform::RGBQUAD> colors,
                const std::function<void(int32_t y, std::span<uint8_t> row)>& fill) {
  TPictureBuilder picture(format, width, height);
  picture.SetPalette(colors);
  // The callback gets the builder's full row, so it also writes the padding bytes at the row's
  // end.
  for (int32_t y = 0; y < height; ++y) fill(y, picture.Row(y));
  picture.AssignTo(bitmap);
}

std::vector<platform::COLORREF> BitmapColors(TBitmap& bitmap) {
  const platform::Bitmap& surface = *bitmap.HandleOf();
  const platform::detail::RowReader reader(surface);
  std::vector<platform::COLORREF> colors;
  std::vector<platform::detail::Bgra> row(static_cast<size_t>(surface.width));
  for (int32_t y = 0; y < surface.height; ++y) {
    // One scratch row of width entries is reused for every y; the reader converts pixels 0 to
    // width of the row into it.
    reader.Colors(surface.Row(y), 0, surface.width, row.data());
    for (platform::detail::Bgra c : row) colors.push_back(platform::detail::ToColorRef(c));
  }
  return colors;
}

std::vector<uint8_t> SaveToMemory(TKAUPNG& png) {
  TMemoryStream stream;
  png.SaveStream(stream);
  return stream.TakeMemory();
}

}  // namespace tessel::test
