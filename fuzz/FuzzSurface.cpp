/*
 * Makes a 32-bit platform bitmap, selects it into a new memory DC and gives that DC to the canvas;
 * the destructor deselects the bitmap before the members that own both are freed.
 */
#include "FuzzSurface.h"

#include <cstdlib>

#include "tessel/Tessel.h"

namespace tessel::fuzz {

FuzzSurface::FuzzSurface(int32_t width, int32_t height) {
  platform::BITMAPINFOHEADER header;
  header.biWidth = width;
  header.biHeight = height;
  header.biBitCount = 32;
  bitmap_ = platform::CreateDIBSection(header, {});
  dc_ = platform::CreateCompatibleDC(nullptr);
  if (!bitmap_ || !dc_) std::abort();
  platform::SelectObject(dc_.get(), bitmap_.get());
  canvas_.SetHandle(dc_.get());
}

FuzzSurface::~FuzzSurface() {
  platform::SelectObject(dc_.get(), nullptr);
}

void StartLibrary() {
  if (!LibraryStarted()) LibraryStartup();
}

}  // namespace tessel::fuzz
