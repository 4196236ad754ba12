/*
 * Keeps the command registry in help order (draw, decode, convert, info) and looks a command up by
 * its exact name, giving null when none matches.
 */
#include "Commands.h"

#include <array>

namespace tessel::tool {

std::span<const Command* const> AllCommands() {
  static constexpr std::array<const Command*, 4> kCommands = {&kDrawCommand, &kDecodeCommand,
                                                              &kConvertCommand, &kInfoCommand};
  return kCommands;
}

const Command* FindCommand(std::string_view name) {
  for (const Command* command : AllCommands())
    if (command->name == name) return command;
  return nullptr;
}

}  // namespace tessel::tool
