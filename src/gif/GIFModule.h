#pragma once
// The GIF module's start-up and shut-down: its registrations and the palette-display probe.

#include <cstdint>

namespace tessel {

// Registers "gif" and the clipboard format "GIF Image" for TGIFPicture and probes the screen.
void GIFStartup();
// Frees the extension registries and removes TGIFPicture's registrations.
void GIFShutdown();
// The clipboard format registered at start-up (0 before).
uint32_t GIFClipboardFormat();

}  // namespace tessel
