/*
 * Looks up a resource string by id in a table filled from an included list; at() checks the
 * bounds. LoadResString converts the string from UTF-8 to the ANSI code page.
 */
#include "tessel/runtime/StringTable.h"

#include <array>

#include "tessel/runtime/CodePage.h"

namespace tessel {

namespace {
constexpr std::array<const char*, static_cast<size_t>(StringId::Count)> kStrings = {
#include "../../resources/StringTable.inc"
};
}  // namespace

const char* ResStringUtf8(StringId id) {
  return kStrings.at(static_cast<size_t>(id));
}

std::string LoadResString(StringId id) {
  return Utf8ToAnsi(ResStringUtf8(id));
}

}  // namespace tessel
