#pragma once
// Command-line parsing: options with values ("--size 4x3", "--size=4x3", "-o out.bmp"), flags
// ("--interlace"), a help flag and positional arguments, plus the value forms the commands share.

#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tessel/platform/Types.h"

namespace tessel::tool {

// A mistake in how the tool was called; reported with the usage and exit status 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

struct OptionInfo {
  std::string_view name;   // "--output"
  std::string_view alias;  // "-o", or empty
  bool flag = false;       // takes no value
};

struct ParsedArguments {
  std::vector<std::string> positionals;
  std::map<std::string, std::string, std::less<>> options;  // by the option's long name; flags ""
  bool help = false;

  std::optional<std::string> Find(std::string_view name) const;
  bool Has(std::string_view name) const { return options.contains(name); }
  // UsageError "missing NAME" when the option was not given.
  const std::string& Require(std::string_view name) const;
};

// Parses `args` against the options a command knows. With `stopAtPositional` the first positional
// argument and everything after it are left unparsed; the returned count says how many were used.
ParsedArguments ParseArguments(std::span<char* const> args, std::span<const OptionInfo> options,
                               bool stopAtPositional, size_t* used = nullptr);

struct Size {
  int32_t width = 0;
  int32_t height = 0;
};

// "WxH" with both at least 1.
Size ParseSize(std::string_view option, std::string_view text);
// "L,T,R,B", any signs.
platform::RECT ParseRect(std::string_view option, std::string_view text);
// "RRGGBB" in hex, an optional leading "#".
platform::COLORREF ParseColor(std::string_view option, std::string_view text);
int32_t ParseInt(std::string_view option, std::string_view text);
// A whole number from `low` to `high`.
int32_t ParseIntIn(std::string_view option, std::string_view text, int32_t low, int32_t high);

}  // namespace tessel::tool
