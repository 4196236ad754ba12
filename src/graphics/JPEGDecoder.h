#pragma once
// The libjpeg glue of TJPEGImage. libjpeg's errors come back as EJPEG after libjpeg has freed
// what it held; no C++ exception ever passes through libjpeg's frames.

#include <cstdint>
#include <span>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/JPEGImage.h"

namespace tessel::jpeg {

// The header up to the first scan; EJPEG when libjpeg refuses it.
TJPEGDescription ReadHeader(std::span<const uint8_t> data);

// The bitmap format decoding gives for the requested depth: greyscale data always take 8 bits,
// CMYK and YCCK data 24 bits (libjpeg gives them as CMYK, converted to RGB here).
TPixelFormat OutputFormatOf(TJPEGColorSpace space, TJPEGPixelFormat requested);

// Decodes the whole picture into the bitmap in OutputFormatOf's format. EJPEG for corrupt image
// data; EOutOfMemory for a size the library does not make. Data cut short give libjpeg's partial
// picture.
void Decode(std::span<const uint8_t> data, TJPEGPixelFormat requested, TBitmap& target);

}  // namespace tessel::jpeg
