#pragma once
// The options before the command: the virtual screen the library starts with.

#include <span>

#include "Arguments.h"
#include "tessel/platform/Screen.h"

namespace tessel::tool {

struct GlobalOptions {
  platform::ScreenInfo screen;
  bool help = false;
  size_t used = 0;  // arguments taken, the command name is next
};

GlobalOptions ParseGlobalOptions(std::span<char* const> args);

// Sets the virtual screen and restarts the library so that start-up sees it.
void StartLibrary(const platform::ScreenInfo& screen);

}  // namespace tessel::tool
