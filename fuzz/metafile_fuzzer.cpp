// Metafiles from arbitrary bytes, both forms: whatever TMetafile::LoadStream accepts is played
// onto a white 24-bit bitmap as DrawGraphic does, then again into a rectangle far larger than any
// surface, so that scaling and coordinates meet their limits, and the bitmap is drawn as a host
// draws it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawLikeAHost.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TMetafile metafile;
  try {
    metafile.LoadStream(stream);
  } catch (const tessel::Exception&) {
    return 0;  // refusing a file is the loader's right; crashing is not
  }
  // A metafile may claim any size, whose cost is its size, not a fault: the bitmap is held to
  // 256 x 256 and the picture stretched into it.
  constexpr int32_t kSide = 256;
  const int32_t width = std::clamp(metafile.WidthOf(), 0, kSide);
  const int32_t height = std::clamp(metafile.HeightOf(), 0, kSide);
  tessel::TBitmap bitmap;
  bitmap.SetPixelFormat(tessel::TPixelFormat::pf24bit);
  bitmap.SetSize(width, height);
  if (bitmap.IsEmpty()) return 0;
  bitmap.Canvas().StretchDraw({0, 0, width, height}, &metafile);
  bitmap.Canvas().StretchDraw({-(1 << 30), -(1 << 30), 1 << 30, 1 << 30}, &metafile);
  DrawLikeAHost(bitmap);
  return 0;
}
