#pragma once
// The runtime's Format: "%s", "%d", "%u", "%x", "%%", with an optional argument index ("%2:s"),
// left alignment, width and precision. Later plain specifiers continue after an indexed one.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <variant>

#include "tessel/Export.h"

namespace tessel {

using FormatArg = std::variant<int64_t, std::string_view>;

// Raises EConvertError when a specifier does not fit its argument or runs past the arguments.
TESSEL_API std::string Format(std::string_view format, std::initializer_list<FormatArg> args);

}  // namespace tessel
