// PNG files from arbitrary bytes: whatever TKAUPNG::LoadStream makes of them (also after it
// fails part way) must be safe to copy into a bitmap, to read and to draw, stretched and with a
// transparent colour, and so must its alpha mask.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawLikeAHost.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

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
  DrawLikeAHost(bitmap);
  DrawLikeAHost(png.AlphaBitmap());
  return 0;
}
