#pragma once
// The user-interface layer's library-wide objects: the screen and the application.

namespace tessel::ui {

struct TApplication {
  // Whether the system has the new-style controls (the explorer-style open dialog among them).
  bool newStyleControls = false;
  // The library's application has no main form and no window handle.
  bool hasMainForm = false;
};

// Made at start-up, freed at shut-down; null in between.
TApplication* Application();

void Startup();
void Shutdown();

}  // namespace tessel::ui
