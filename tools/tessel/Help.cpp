/*
 * Writes the help and usage texts. The tool help lists every command from AllCommands, while the
 * command help and the short usage are built from a Command's usage line and help text.
 */
#include "Help.h"

namespace tessel::tool {

namespace {

constexpr std::string_view kToolUsage = "tessel [--screen-bpp N] [--screen-size WxH] COMMAND ...";

}  // namespace

void PrintToolHelp(std::ostream& out) {
  out << "usage: " << kToolUsage << "\n\n"
      << "Draws, converts and inspects picture files with the Tessel library.\n\ncommands:\n";
  for (const Command* command : AllCommands()) {
    // Names are padded to ten characters after a two-space indent, so every summary starts in the
    // same column; info, with four letters, gets six spaces.
    out << "  " << command->name << std::string(10 - command->name.size(), ' ') << command->summary
        << '\n';
  }
  out << "\nglobal options (before the command):\n"
         "  --screen-bpp N      colour depth of the virtual screen: 1, 4, 8, 16, 24 or 32\n"
         "                      (default 32)\n"
         "  --screen-size WxH   size of the virtual screen in pixels (default 1280x1024)\n"
         "  -h, --help          show this help\n\n"
         "Run 'tessel COMMAND --help' for a command's options.\n"
         "Exit status: 0 on success, 1 when the library raised an error (reported as\n"
         "\"CLASS: MESSAGE\" on the last line of stderr), 2 for a usage error.\n";
}

void PrintCommandHelp(std::ostream& out, const Command& command) {
  out << "usage: tessel [GLOBAL OPTIONS] " << command.usage << "\n\n" << command.help;
}

void PrintShortUsage(std::ostream& out, const Command* command) {
  // A null command, when the failure came before a command was identified, gets the tool's own
  // usage line and a pointer to tessel --help.
  if (command) {
    out << "usage: tessel [GLOBAL OPTIONS] " << command->usage << '\n'
        << "Try 'tessel " << command->name << " --help'.\n";
  } else {
    out << "usage: " << kToolUsage << '\n' << "Try 'tessel --help'.\n";
  }
}

}  // namespace tessel::tool
