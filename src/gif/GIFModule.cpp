/*
 * Starts and stops the GIF module. Start-up builds the extension registries, registers TGIFPicture
 * as a picture format and under a newly registered clipboard format, and probes the palette
 * display. Shut-down frees the registries and removes the picture class.
 */
#include "gif/GIFModule.h"

#include "gif/GIFExtension.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "graphics/PaletteDisplay.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/platform/Clipboard.h"

namespace tessel {

namespace {

uint32_t& ClipboardFormat() {
  // Holds 0 until GIFStartup stores the registered value.
  static uint32_t format = 0;
  return format;
}

}  // namespace

void GIFStartup() {
  ExtensionRegistry();
  AppExtensionRegistry();
  RegisterPictureFormat("GIF", "GIF Image", TGIFPicture::StaticClass());
  // Truncated to 16 bits when handed to the picture registry.
  ClipboardFormat() = platform::RegisterClipboardFormatA("GIF Image");
  RegisterPictureClipboardFormat(static_cast<uint16_t>(ClipboardFormat()),
                                 TGIFPicture::StaticClass());
  ProbePaletteDisplay();
}

void GIFShutdown() {
  FreeExtensionRegistries();
  UnregisterPictureClass(TGIFPicture::StaticClass());
}

uint32_t GIFClipboardFormat() {
  return ClipboardFormat();
}

}  // namespace tessel
