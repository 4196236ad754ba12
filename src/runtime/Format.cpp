/*
 * Formats text with %-specifiers: an optional index followed by ':', then '-' for left alignment,
 * a width, '.' with a precision, and one of s, d, u or x in either case. Arguments are taken in
 * order, and an index resets that order. A malformed specifier, a missing argument or the wrong
 * kind of argument throws EConvertError with the format string.
 */
#include "tessel/runtime/Format.h"

#include <charconv>
#include <vector>

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

[[noreturn]] void FormatError(std::string_view format) {
  const std::string pattern = LoadResString(StringId::InvalidFormat);
  // The pattern has one "%s"; substitute it by hand, as Format itself is what failed.
  const size_t at = pattern.find("%s");
  throw EConvertError(pattern.substr(0, at) + std::string(format) + pattern.substr(at + 2));
}

// Reads a decimal number at `i`, advancing it; -1 when there is none.
int ReadNumber(std::string_view format, size_t& i) {
  int value = -1;
  while (i < format.size() && format[i] >= '0' && format[i] <= '9') {
    value = (value < 0 ? 0 : value) * 10 + (format[i] - '0');
    // Values above 2^20 are rejected so that a long run of digits cannot overflow int.
    if (value > 1 << 20) FormatError(format);
    ++i;
  }
  return value;
}

std::string Pad(std::string text, int width, bool left) {
  // Width -1 means no width; text longer than the width is never cut.
  if (width < 0 || static_cast<size_t>(width) <= text.size()) return text;
  const std::string fill(static_cast<size_t>(width) - text.size(), ' ');
  return left ? text + fill : fill + text;
}

std::string Integer(int64_t value, char type, int precision) {
  char buffer[32];
  std::to_chars_result result{};
  bool negative = false;
  if (type == 'd') {
    negative = value < 0;
    const uint64_t magnitude = negative ? 0 - static_cast<uint64_t>(value) : value;
    result = std::to_chars(buffer, buffer + sizeof buffer, magnitude);
  } else if (type == 'u') {
    // 'u' keeps only the low 32 bits, so -1 prints 4294967295.
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint32_t>(value));
  } else {
    // Hex prints the 64-bit two's complement in upper case: -1 gives FFFFFFFFFFFFFFFF.
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<uint64_t>(value), 16);
    for (char* p = buffer; p < result.ptr; ++p) *p = static_cast<char>(std::toupper(*p));
  }
  std::string digits(buffer, result.ptr);
  // Precision zero-pads the digits before the sign is added: -7 with precision 3 gives "-007".
  if (precision > 0 && digits.size() < static_cast<size_t>(precision))
    digits.insert(0, static_cast<size_t>(precision) - digits.size(), '0');
  return negative ? "-" + digits : digits;
}

}  // namespace

std::string Format(std::string_view format, std::initializer_list<FormatArg> args) {
  const std::vector<FormatArg> arguments(args);
  std::string out;
  size_t next = 0;
  for (size_t i = 0; i < format.size();) {
    const char c = format[i++];
    if (c != '%') {
      out += c;
      continue;
    }
    if (i < format.size() && format[i] == '%') {
      out += '%';
      ++i;
      continue;
    }
    size_t cursor = i;
    // Digits are taken as an index only when ':' follows; otherwise cursor is dropped and the same
    // digits are read again as the width, as in "%5d".
    int index = ReadNumber(format, cursor);
    if (cursor < format.size() && format[cursor] == ':' && index >= 0) {
      // After "%1:s", the next plain specifier takes argument 2.
      next = static_cast<size_t>(index);
      i = cursor + 1;
    }
    const bool left = i < format.size() && format[i] == '-';
    if (left) ++i;
    const int width = ReadNumber(format, i);
    int precision = -1;
    if (i < format.size() && format[i] == '.') {
      ++i;
      precision = ReadNumber(format, i);
    }
    if (i >= format.size() || next >= arguments.size()) FormatError(format);
    const char type = static_cast<char>(std::tolower(format[i++]));
    const FormatArg& argument = arguments[next++];
    std::string text;
    if (type == 's') {
      const auto* value = std::get_if<std::string_view>(&argument);
      if (!value) FormatError(format);
      // For 's', the precision cuts the string to that many bytes.
      text =
          std::string(precision >= 0 ? value->substr(0, static_cast<size_t>(precision)) : *value);
    } else if (type == 'd' || type == 'u' || type == 'x') {
      const auto* value = std::get_if<int64_t>(&argument);
      if (!value) FormatError(format);
      text = Integer(*value, type, precision);
    } else {
      FormatError(format);
    }
    out += Pad(std::move(text), width, left);
  }
  return out;
}

}  // namespace tessel
