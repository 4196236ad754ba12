// JPEG files from arbitrary bytes: TJPEGImage reads the header at load and decodes when a bitmap
// copies from it, at 24 bits and again through the 8-bit quantiser; whatever it delivers must be
// safe to read and to draw, stretched and with a transparent colour.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "DrawLikeAHost.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/JPEGImage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

// A header may claim up to 65500 x 65500 pixels, which libjpeg then fills from a few bytes: a
// cost in proportion to the claimed size, not a fault. Larger pictures are loaded, not decoded.
constexpr int64_t kMaxDecodedPixels = 1 << 20;

void CopyAndDraw(tessel::TJPEGImage& jpeg) {
  tessel::TBitmap bitmap;
  try {
    bitmap.CopyFrom(&jpeg);
  } catch (const tessel::Exception&) {
    return;  // corrupt image data: the copy leaves the bitmap as it was
  }
  DrawLikeAHost(bitmap);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TJPEGImage jpeg;
  try {
    jpeg.LoadStream(stream);
  } catch (const tessel::Exception&) {
    return 0;  // a refused header leaves an empty picture
  }
  if (int64_t{jpeg.WidthOf()} * jpeg.HeightOf() > kMaxDecodedPixels) return 0;
  CopyAndDraw(jpeg);
  jpeg.SetPixelFormat(tessel::TJPEGPixelFormat::jf8Bit);
  CopyAndDraw(jpeg);
  return 0;
}
