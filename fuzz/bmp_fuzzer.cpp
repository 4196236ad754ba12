// Bitmap files from arbitrary bytes: whatever TBitmap::LoadStream accepts must also be safe to
// read and to draw, stretched and with a transparent colour.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawLikeAHost.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TBitmap bitmap;
  try {
    bitmap.LoadStream(stream);
  } catch (const tessel::Exception&) {
    return 0;  // refusing a file is the loader's right; crashing is not
  }
  DrawLikeAHost(bitmap);
  return 0;
}
