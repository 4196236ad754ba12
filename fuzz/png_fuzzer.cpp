// PNG files from arbitrary bytes: whatever TKAUPNG::LoadStream makes of them (also after it
// fails part way) must be safe to copy into a bitmap, to read and to draw, stretched and with a
// transparent colour, and so must its alpha mask. A file that loads is also saved and read back:
// the colours and the mask must come back as they were.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DrawLikeAHost.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

namespace {

// Pictures up to this size are saved and read back: the check reads every pixel's colour.
constexpr int64_t kRoundTripPixels = 1 << 20;

// 255 minus the mask byte, or 0 for the bitmap's transparent colour, else 255.
uint8_t AlphaAt(tessel::TKAUPNG& png, int32_t x, int32_t y) {
  if (png.HasAlpha) return static_cast<uint8_t>(255 - png.AlphaBitmap().HandleOf()->Row(y)[x]);
  tessel::TBitmap& main = png.MainBitmap();
  if (!main.IsTransparent()) return 255;
  return tessel::platform::PixelColor(*main.HandleOf(), x, y) == main.TransparentColor() ? 0 : 255;
}

// Saving aborts on any fault; a picture that does not come back the same aborts too.
void SaveAndReadBack(tessel::TKAUPNG& png) {
  tessel::TMemoryStream saved;
  png.SaveStream(saved);
  saved.SetPosition(0);
  tessel::TKAUPNG back;
  back.LoadStream(saved);
  const tessel::platform::Bitmap& was = *png.MainBitmap().HandleOf();
  const tessel::platform::Bitmap& is = *back.MainBitmap().HandleOf();
  if (is.width != was.width || is.height != was.height) std::abort();
  // An indexed picture without colours shows black everywhere; it is saved with a grey ramp as its
  // palette and its values come back as they were (a transparent colour of it means nothing).
  const bool colorless = was.bitsPerPixel <= 8 && tessel::platform::ColorTableOf(was).empty();
  if (colorless) {
    if (is.bitsPerPixel != was.bitsPerPixel) std::abort();
    const int64_t bits = static_cast<int64_t>(was.width) * was.bitsPerPixel;
    const auto whole = static_cast<size_t>(bits / 8);
    const auto tail = static_cast<uint8_t>(0xFF00 >> (bits % 8));
    for (int32_t y = 0; y < was.height; ++y)
      if (std::memcmp(is.Row(y), was.Row(y), whole) != 0 ||
          (tail && ((is.Row(y)[whole] ^ was.Row(y)[whole]) & tail) != 0))
        std::abort();
  } else {
    for (int32_t y = 0; y < was.height; ++y)
      for (int32_t x = 0; x < was.width; ++x)
        if (tessel::platform::PixelColor(is, x, y) != tessel::platform::PixelColor(was, x, y))
          std::abort();
  }
  // A mask that holds only fully transparent and opaque pixels of one index may come back as a
  // transparent colour: what counts is each pixel's alpha.
  if (colorless && !png.HasAlpha) return;
  // A kept transparent colour that the load did not apply (the file ended early) is written back
  // and applies on the next load.
  if (!png.HasAlpha && png.TransparentColor != -1 && !png.MainBitmap().IsTransparent()) return;
  for (int32_t y = 0; y < was.height; ++y)
    for (int32_t x = 0; x < was.width; ++x)
      if (AlphaAt(back, x, y) != AlphaAt(png, x, y)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TKAUPNG png;
  bool loaded = false;
  try {
    png.LoadStream(stream);
    loaded = true;
  } catch (const tessel::Exception&) {
    // Refusing a file is the loader's right; what it decoded before stays and must be sound.
  }
  if (loaded && !png.IsEmpty() &&
      static_cast<int64_t>(png.WidthOf()) * png.HeightOf() <= kRoundTripPixels)
    SaveAndReadBack(png);
  tessel::TBitmap bitmap;
  bitmap.CopyFrom(&png);
  DrawLikeAHost(bitmap);
  DrawLikeAHost(png.AlphaBitmap());
  return 0;
}
