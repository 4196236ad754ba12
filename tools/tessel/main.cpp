// The tessel command-line host: parses the call, starts the library on the requested virtual
// screen and reports the library's exceptions as "CLASS: MESSAGE".

#include <iostream>
#include <span>

#include "Commands.h"
#include "GlobalOptions.h"
#include "Help.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"

namespace {

constexpr int kSuccess = 0;
constexpr int kLibraryError = 1;
constexpr int kUsageError = 2;

}  // namespace

int main(int argc, char** argv) {
  using namespace tessel::tool;
  // The span skips the program name and holds only the arguments after it.
  const std::span<char* const> args(argv + 1, static_cast<size_t>(argc - 1));
  // Declared outside the try block so the UsageError handler can pass the command found so far to
  // PrintShortUsage. It is still null when the error comes before a command is known.
  const Command* command = nullptr;
  try {
    const GlobalOptions global = ParseGlobalOptions(args);
    if (global.help) {
      PrintToolHelp(std::cout);
      return kSuccess;
    }
    // The global options used up every argument, leaving no command name.
    if (global.used == args.size()) throw UsageError("no command given");
    const std::string_view name = args[global.used];
    command = FindCommand(name);
    if (!command) throw UsageError("unknown command '" + std::string(name) + "'");
    const ParsedArguments parsed =
        ParseArguments(args.subspan(global.used + 1), command->options, false);
    if (parsed.help) {
      PrintCommandHelp(std::cout, *command);
      return kSuccess;
    }
    const size_t given = parsed.positionals.size();
    // With too few positionals, the message names the first missing one: two expected and one
    // given reports positionals[1].
    if (given < command->positionals.size())
      throw UsageError("missing " + std::string(command->positionals[given]));
    // Extra positionals are accepted only when the command's last one repeats.
    if (given > command->positionals.size() && !command->lastRepeats)
      throw UsageError("unexpected argument '" + parsed.positionals.back() + "'");
    // The library starts only after parsing and help succeed, so usage errors and help never start
    // it.
    StartLibrary(global.screen);
    return command->run(parsed);
  } catch (const UsageError& error) {
    std::cerr << "tessel: " << error.what() << '\n';
    PrintShortUsage(std::cerr, command);
    return kUsageError;
  } catch (const tessel::EAbort&) {
    return kLibraryError;
  } catch (const tessel::Exception& error) {
    std::cerr << error.ClassName() << ": " << tessel::AnsiToUtf8(error.Message()) << '\n';
    return kLibraryError;
  } catch (const std::exception& error) {
    // Not the library's own kind (std::bad_alloc, say), still a failure of the work asked for.
    std::cerr << "tessel: " << error.what() << '\n';
    return kLibraryError;
  }
}
