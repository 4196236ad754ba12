// PNG files from arbitrary bytes: whatever TKAUPNG::LoadStream makes of them (also after it
// fails part way) must be safe to copy into a bitmap, to read and to draw, stretched and with a
// transparent colour, and so must its alpha mask.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

void Exercise(tessel::TBitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  const int32_t width = bitmap.WidthOf();
  const int32_t height = bitmap.HeightOf();
  const std::pair<int32_t, int32_t> points[] = {
      {0, 0}, {width - 1, 0}, {0, height - 1}, {width - 1, height - 1}, {width / 2, height / 2}};
  for (auto [x, y] : points) bitmap.Canvas().Pixel(x, y);
  tessel::TBitmap surface;
  surface.SetPixelFormat(tessel::TPixelFormat::pf32bit);
  surface.SetSize(16, 12);
  surface.Canvas().StretchDraw({0, 0, 16, 12}, &bitmap);
  bitmap.SetTransparent(true);
  surface.Canvas().StretchDraw({15, 1, 2, 11}, &bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TKAUPNG png;
  try {
    png.LoadStream(stream);
  } catch (const tessel::Exception&) {
    // Refusing a file is the loader's right; what it decoded before stays and must be sound.
  }
  tessel::TBitmap bitmap;
  bitmap.CopyFrom(&png);
  Exercise(bitmap);
  Exercise(png.AlphaBitmap());
  return 0;
}
