/*
 * Parses a command's arguments in one pass against its table of options, filling a ParsedArguments
 * whose option map is keyed by long name. It also turns option texts into sizes, rectangles,
 * colours and whole numbers. The value parsers share ParseFields, which splits text at a separator
 * and reads each field as a whole base-10 int32. Every failure is raised as a UsageError naming
 * the option, the text and the form that was expected.
 */
#include "Arguments.h"

#include <charconv>

namespace tessel::tool {

namespace {

const OptionInfo* FindOption(std::span<const OptionInfo> options, std::string_view word) {
  for (const OptionInfo& option : options)
    if (word == option.name || (!option.alias.empty() && word == option.alias)) return &option;
  return nullptr;
}

[[noreturn]] void BadValue(std::string_view option, std::string_view text,
                           std::string_view expected) {
  // Example: option --size, text 4x and the size wording give "--size: '4x' is not a size WxH of
  // at least 1x1".
  throw UsageError(std::string(option) + ": '" + std::string(text) + "' is not " +
                   std::string(expected));
}

// Splits at `separator` into exactly `count` integer fields, or nothing.
std::optional<std::vector<int32_t>> ParseFields(std::string_view text, char separator,
                                                size_t count) {
  std::vector<int32_t> fields;
  while (true) {
    // With no separator left, find gives npos and the field runs to the end; a '\0' separator thus
    // reads the whole text as one field.
    const size_t end = std::min(text.find(separator), text.size());
    int32_t value = 0;
    const char* first = text.data();
    const char* last = text.data() + end;
    // One leading '+' is skipped because from_chars accepts only '-': "+5" reads 5, but "++5"
    // fails.
    if (end > 0 && *first == '+') ++first;
    const auto [stop, error] = std::from_chars(first, last, value);
    // A field that is empty, outside int32 range or followed by other characters rejects the whole
    // text; "4x" fails on its empty second field.
    if (end == 0 || error != std::errc() || stop != last) return std::nullopt;
    fields.push_back(value);
    if (end == text.size()) break;
    text.remove_prefix(end + 1);
  }
  if (fields.size() != count) return std::nullopt;
  return fields;
}

}  // namespace

std::optional<std::string> ParsedArguments::Find(std::string_view name) const {
  const auto it = options.find(name);
  if (it == options.end()) return std::nullopt;
  return it->second;
}

const std::string& ParsedArguments::Require(std::string_view name) const {
  const auto it = options.find(name);
  if (it == options.end()) throw UsageError("missing " + std::string(name));
  return it->second;
}

ParsedArguments ParseArguments(std::span<char* const> args, std::span<const OptionInfo> options,
                               bool stopAtPositional, size_t* used) {
  ParsedArguments parsed;
  bool optionsEnded = false;
  size_t i = 0;
  for (; i < args.size(); ++i) {
    const std::string_view word = args[i];
    // A lone "-", any word not starting with '-', and every word after "--" counts as positional.
    if (optionsEnded || word.size() < 2 || word[0] != '-') {
      if (stopAtPositional) break;
      parsed.positionals.emplace_back(word);
      continue;
    }
    if (word == "--") {
      optionsEnded = true;
      continue;
    }
    // These are checked before the option table is searched, so they work for every command and
    // never enter the option map.
    if (word == "--help" || word == "-h") {
      parsed.help = true;
      continue;
    }
    const size_t equals = word.find('=');
    // For "--size=4x3" the key is "--size" and the value "4x3"; without '=' the whole word is the
    // key.
    const std::string_view key = word.substr(0, equals);
    const OptionInfo* option = FindOption(options, key);
    if (!option) throw UsageError("unknown option " + std::string(key));
    std::string value;
    if (option->flag) {
      if (equals != std::string_view::npos) throw UsageError(std::string(key) + " takes no value");
    } else if (equals != std::string_view::npos) {
      value = word.substr(equals + 1);
    } else {
      // A value option given as the last word has nothing to take; otherwise the next word is its
      // value, even when it starts with '-'.
      if (i + 1 == args.size()) throw UsageError(std::string(key) + " needs a value");
      value = args[++i];
    }
    // Entries are stored under the long name, so "-o a --output b" is reported as given twice; a
    // flag stores an empty value.
    if (!parsed.options.emplace(option->name, std::move(value)).second)
      throw UsageError(std::string(option->name) + " given twice");
  }
  // With stopAtPositional, i is the index of the first positional; otherwise it equals
  // args.size().
  if (used) *used = i;
  return parsed;
}

Size ParseSize(std::string_view option, std::string_view text) {
  // "4x3" gives width 4 and height 3; "0x3" and "4x3x2" are rejected.
  const auto fields = ParseFields(text, 'x', 2);
  if (!fields || (*fields)[0] < 1 || (*fields)[1] < 1)
    BadValue(option, text, "a size WxH of at least 1x1");
  return {(*fields)[0], (*fields)[1]};
}

platform::RECT ParseRect(std::string_view option, std::string_view text) {
  // Unlike ParseSize, the four values are returned as written, with no bounds applied.
  const auto fields = ParseFields(text, ',', 4);
  if (!fields) BadValue(option, text, "a rectangle L,T,R,B");
  return {(*fields)[0], (*fields)[1], (*fields)[2], (*fields)[3]};
}

platform::COLORREF ParseColor(std::string_view option, std::string_view text) {
  std::string_view digits = text;
  if (digits.starts_with('#')) digits.remove_prefix(1);
  uint32_t rgb = 0;
  // The digits are read as base 16 with no prefix, and the size check requires exactly six of
  // them. So "#FF8000" gives red 255, green 128, blue 0, while "FFF" and "0xFF8000" fail.
  const auto [stop, error] = std::from_chars(digits.data(), digits.data() + digits.size(), rgb, 16);
  if (digits.size() != 6 || error != std::errc() || stop != digits.data() + digits.size())
    BadValue(option, text, "a colour RRGGBB");
  return platform::RGB(static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8),
                       static_cast<uint8_t>(rgb));
}

int32_t ParseInt(std::string_view option, std::string_view text) {
  const auto fields = ParseFields(text, '\0', 1);
  if (!fields) BadValue(option, text, "a number");
  return (*fields)[0];
}

int32_t ParseIntIn(std::string_view option, std::string_view text, int32_t low, int32_t high) {
  const auto fields = ParseFields(text, '\0', 1);
  // Both bounds are inclusive: with low 0 and high 9, "9" passes and "10" fails as 'a number from
  // 0 to 9'.
  if (!fields || (*fields)[0] < low || (*fields)[0] > high)
    BadValue(option, text, "a number from " + std::to_string(low) + " to " + std::to_string(high));
  return (*fields)[0];
}

}  // namespace tessel::tool
