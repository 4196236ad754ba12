/*
 * Reads the options given before the command into a GlobalOptions, whose used count tells the
 * caller where the command name begins, and applies the screen they describe by restarting the
 * library.
 */
#include "GlobalOptions.h"

#include <array>

#include "tessel/Tessel.h"

namespace tessel::tool {

namespace {

constexpr std::array<OptionInfo, 2> kGlobalOptions = {
    OptionInfo{"--screen-bpp", ""},
    OptionInfo{"--screen-size", ""},
};

}  // namespace

GlobalOptions ParseGlobalOptions(std::span<char* const> args) {
  GlobalOptions global;
  const ParsedArguments parsed = ParseArguments(args, kGlobalOptions, true, &global.used);
  global.help = parsed.help;
  // Options left out keep the ScreenInfo defaults. Only the listed depths pass: 12, for example,
  // parses as an integer but is rejected.
  if (const auto bpp = parsed.Find("--screen-bpp")) {
    const int32_t bits = ParseInt("--screen-bpp", *bpp);
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32)
      throw UsageError("--screen-bpp: " + *bpp + " is not one of 1, 4, 8, 16, 24, 32");
    global.screen.bitsPerPixel = bits;
  }
  if (const auto size = parsed.Find("--screen-size")) {
    const Size screen = ParseSize("--screen-size", *size);
    global.screen.width = screen.width;
    global.screen.height = screen.height;
  }
  return global;
}

void StartLibrary(const platform::ScreenInfo& screen) {
  // The screen is set first, then the library is shut down and started again, so that its start-up
  // reads the new screen.
  platform::SetScreen(screen);
  LibraryShutdown();
  LibraryStartup();
}

}  // namespace tessel::tool
