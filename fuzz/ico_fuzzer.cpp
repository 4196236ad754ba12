// Icon files from arbitrary bytes: TIcon::LoadStream, the icon handle of the chosen image, and
// drawing it at its own size and stretched.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Icon.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  tessel::TIcon icon;
  tessel::platform::HICON handle = nullptr;
  try {
    icon.LoadStream(stream);
    handle = icon.HandleOf();
  } catch (const tessel::Exception&) {
    return 0;  // refusing a file is the loader's right; crashing is not
  }
  if (!handle) return 0;
  tessel::TBitmap surface;
  surface.SetPixelFormat(tessel::TPixelFormat::pf32bit);
  surface.SetSize(24, 20);
  tessel::platform::DrawIconEx(surface.Canvas().Handle(), 2, 1, handle, 0, 0, 0, nullptr,
                               tessel::platform::DI_NORMAL);
  tessel::platform::DrawIconEx(surface.Canvas().Handle(), 0, 0, handle, 24, 20, 0, nullptr,
                               tessel::platform::DI_NORMAL);
  surface.Canvas().StretchDraw({20, 18, 3, 2}, &icon);
  return 0;
}
