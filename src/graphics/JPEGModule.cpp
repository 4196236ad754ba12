/*
 * Sets the default JPEG depth from the screen and registers TJPEGImage under both extensions.
 * Shutdown removes the registration.
 */
#include "graphics/JPEGModule.h"

#include "tessel/graphics/FileFormats.h"
#include "tessel/graphics/JPEGImage.h"
#include "tessel/platform/DC.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

void JPEGStartup() {
  const platform::HDC screen = platform::GetScreenDC();
  const int depth = platform::GetDeviceCaps(screen, platform::BITSPIXEL) *
                    platform::GetDeviceCaps(screen, platform::PLANES);
  // The depth is bits times planes: 8 × 1 = 8 gives jf8Bit, and 32 × 1 gives jf24Bit.
  TJPEGImage::SetDefaultPixelFormat(depth <= 8 ? TJPEGPixelFormat::jf8Bit
                                               : TJPEGPixelFormat::jf24Bit);
  RegisterPictureFormatRes("jpeg", StringId::JPEGDescription, TJPEGImage::StaticClass());
  RegisterPictureFormatRes("jpg", StringId::JPEGDescription, TJPEGImage::StaticClass());
}

void JPEGShutdown() {
  UnregisterPictureClass(TJPEGImage::StaticClass());
}

}  // namespace tessel
