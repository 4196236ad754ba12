#pragma once
// Pixel memory of bitmaps. The most recently released large block is kept for the next bitmap
// whose every byte its maker is about to overwrite (a picture read from a file): that bitmap then
// skips the kernel's zeroing and faulting-in of fresh pages, which cost about as much as reading
// the file itself. A host gives the kept block back with ReleaseKeptPixels
// (tessel/platform/Bitmap.h).

#include <cstddef>
#include <cstdint>

namespace tessel::platform::detail {

struct PixelBlock {
  uint8_t* memory = nullptr;
  size_t bytes = 0;  // the block's own size, at least the size asked for
};

// A block of at least `bytes`: zeroed, or with `zeroed` false possibly holding old pixels. An
// empty block when memory runs out.
PixelBlock AcquirePixels(size_t bytes, bool zeroed);
void ReleasePixels(PixelBlock block);

}  // namespace tessel::platform::detail
