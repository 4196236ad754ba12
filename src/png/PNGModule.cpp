#include "png/PNGModule.h"

#include "png/PNGIcon.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/platform/Icon.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::png {

void Startup() {
  RegisterPictureFormat("PNG", "PNG Format", TKAUPNG::StaticClass());
  platform::SetPngIconDecoder(&DecodePngIcon);
}

void Shutdown() {
  platform::SetPngIconDecoder(nullptr);
  UnregisterPictureClass(TKAUPNG::StaticClass());
}

}  // namespace tessel::png
