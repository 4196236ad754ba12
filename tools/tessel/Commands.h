#pragma once
// The tool's commands: what each is called, how it is used and the function that runs it.

#include <array>
#include <span>
#include <string_view>

#include "Arguments.h"

namespace tessel::tool {

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for the command list
  std::string_view usage;    // the synopsis after "tessel "
  std::string_view help;     // what the command does and its options
  std::span<const OptionInfo> options;
  std::span<const std::string_view> positionals;  // the names of the arguments it takes, in order
  // Runs with the library started; returns the exit status.
  int (*run)(const ParsedArguments& arguments);
  bool lastRepeats = false;  // the last argument may be given more than once
};

// The one argument most commands take.
inline constexpr std::array<std::string_view, 1> kFileArgument = {"FILE"};

extern const Command kDrawCommand;
extern const Command kDecodeCommand;
extern const Command kInfoCommand;
extern const Command kConvertCommand;

// Every command, in the order help lists them.
std::span<const Command* const> AllCommands();
const Command* FindCommand(std::string_view name);

}  // namespace tessel::tool
