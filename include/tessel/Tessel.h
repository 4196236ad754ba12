#pragma once
// The library's exported interface and the start-up and shut-down that loading and unloading the
// library run.

#include <cstdint>

#include "tessel/Export.h"
#include "tessel/graphics/Canvas.h"

extern "C" {
// Draws a picture file stretched into (left, top, right, bottom) of the canvas, with the colour of
// its top-left pixel transparent; icon files are drawn through their own mask.
TESSEL_API void DrawGraphic(tessel::TCanvas* canvas, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, const char* fileName);
// Picture file selection; `fileName` is a host buffer of at least 260 bytes.
TESSEL_API bool SelectPictureFile(char* fileName);
// Icon selection; `fileName` is a host buffer of at least 260 bytes.
TESSEL_API bool SelectIcon(char* fileName, int32_t* iconIndex);
}

namespace tessel {

// Run once when the library loads and unloads. A host that changes the virtual screen or the
// code page runs shut-down, makes its changes and runs start-up again, as if the library were
// loaded afresh.
TESSEL_API void LibraryStartup();
TESSEL_API void LibraryShutdown();
TESSEL_API bool LibraryStarted();

}  // namespace tessel
