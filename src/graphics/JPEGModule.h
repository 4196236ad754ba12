#pragma once
// Start-up and shut-down of the JPEG module: the output depth of JPEG pictures, decided from the
// screen, and the registration of "jpeg" and "jpg" for TJPEGImage.

namespace tessel {

void JPEGStartup();
void JPEGShutdown();

}  // namespace tessel
