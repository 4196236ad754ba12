/*
 * Startup registers the PNG picture class under the name "PNG" and installs the PNG icon decoder.
 * Shutdown undoes both in reverse order.
 */
#include "png/PNGModule.h"

#include "png/PNGIcon.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/platform/Icon.h"
#include "tessel/png/KAUPNG.h"

namespace tessel {

void PNGStartup() {
  RegisterPictureFormat("PNG", "PNG Format", TKAUPNG::StaticClass());
  platform::SetPngIconDecoder(&png::DecodePngIcon);
}

void PNGShutdown() {
  platform::SetPngIconDecoder(nullptr);
  UnregisterPictureClass(TKAUPNG::StaticClass());
}

}  // namespace tessel
