#include <array>

#include "gif/GIFModule.h"
#include "graphics/JPEGModule.h"
#include "png/PNGModule.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/FileFormats.h"
#include "ui/Application.h"

namespace tessel {

namespace {

struct Module {
  void (*startup)();
  void (*shutdown)();
};

// The picture model's registries come first so that every later module registers into them
// after the four system entries, and are freed last.
void GraphicsStartup() {
  EnsureFormatRegistries();
}
void GraphicsShutdown() {
  FreeFormatRegistries();
}

// Start-up runs in this order and shut-down in the reverse one.
constexpr std::array kModules{
    Module{&ui::Startup, &ui::Shutdown},          // screen and application objects
    Module{&GraphicsStartup, &GraphicsShutdown},  // the registries and their system entries
    Module{&JPEGStartup, &JPEGShutdown},          // JPEG output depth, "jpeg" and "jpg"
    Module{&PNGStartup, &PNGShutdown},            // "png"
    Module{&GIFStartup, &GIFShutdown},            // "gif", its clipboard format and probe
};

bool& Started() {
  static bool started = false;
  return started;
}

// Loading the shared library runs start-up; unloading it runs shut-down.
struct LoadedLibrary {
  LoadedLibrary() { LibraryStartup(); }
  ~LoadedLibrary() { LibraryShutdown(); }
} loadedLibrary;

}  // namespace

void LibraryStartup() {
  if (Started()) return;
  for (const Module& module : kModules) module.startup();
  Started() = true;
}

void LibraryShutdown() {
  if (!Started()) return;
  for (auto it = kModules.rbegin(); it != kModules.rend(); ++it) it->shutdown();
  Started() = false;
}

bool LibraryStarted() {
  return Started();
}

}  // namespace tessel
