#pragma once
// Start-up and shut-down of the PNG module: the picture-format registration of TKAUPNG and the
// decoder for PNG images inside icon files.

namespace tessel {

void PNGStartup();
void PNGShutdown();

}  // namespace tessel
