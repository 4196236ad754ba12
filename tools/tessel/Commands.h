#pragma once
// The tool's commands: what each is called, how it is used and the function that runs it.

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
  size_t positionals;  // how many positional arguments it takes
  // Runs with the library started; returns the exit status.
  int (*run)(const ParsedArguments& arguments);
};

extern const Command kDrawCommand;
extern const Command kDecodeCommand;
extern const Command kInfoCommand;
extern const Command kConvertCommand;

// Every command, in the order help lists them.
std::span<const Command* const> AllCommands();
const Command* FindCommand(std::string_view name);

}  // namespace tessel::tool
