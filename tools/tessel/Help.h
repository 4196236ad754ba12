#pragma once
// Help and usage texts.

#include <ostream>

#include "Commands.h"

namespace tessel::tool {

// "tessel --help".
void PrintToolHelp(std::ostream& out);
// "tessel COMMAND --help".
void PrintCommandHelp(std::ostream& out, const Command& command);
// The short reminder after a usage error; `command` is null before a command was found.
void PrintShortUsage(std::ostream& out, const Command* command);

}  // namespace tessel::tool
