/*
 * Checks Format on the forms the library uses: indexed arguments such as %2:s, width, left
 * alignment, zero-padded precision, upper-case hex and %%. It also checks that a wrong argument
 * type, too few arguments, an unknown specifier or a lone % raise EConvertError instead of
 * producing text.
 */
#include "tessel/runtime/Format.h"

#include <gtest/gtest.h>

#include "tessel/runtime/Exception.h"

namespace tessel {
namespace {

TEST(FormatTest, FormsTheLibraryUses) {
  struct Case {
    const char* format;
    std::initializer_list<FormatArg> args;
    const char* expected;
  };
  // An indexed specifier moves where plain ones continue: after %0:s the next %s takes index 1,
  // giving "b a b", and after %1:s the final %s takes index 2, giving "D".
  const Case cases[] = {
      {"%s%s (*.%s)|*.%2:s",
       {std::string_view("A|"), std::string_view("PNG Format"), std::string_view("png")},
       "A|PNG Format (*.png)|*.png"},
      {"%s (%s)|%1:s|%s",
       {std::string_view("all"), std::string_view("*.a;*.b"), std::string_view("D")},
       "all (*.a;*.b)|*.a;*.b|D"},
      {"JPEG error #%d", {int64_t{42}}, "JPEG error #42"},
      {"%d%%", {int64_t{-7}}, "-7%"},
      {"[%5s][%-4d][%.3d][%x]",
       {std::string_view("ab"), int64_t{7}, int64_t{5}, int64_t{255}},
       "[   ab][7   ][005][FF]"},
      {"%1:s %0:s %s", {std::string_view("a"), std::string_view("b")}, "b a b"},
  };
  for (const Case& c : cases) EXPECT_EQ(Format(c.format, c.args), c.expected) << c.format;
}

TEST(FormatTest, MismatchedArgumentsRaiseConvertError) {
  EXPECT_THROW(Format("%d", {std::string_view("x")}), EConvertError);
  EXPECT_THROW(Format("%s", {int64_t{1}}), EConvertError);
  // Two specifiers but one argument: too few arguments also raises.
  EXPECT_THROW(Format("%s %s", {std::string_view("x")}), EConvertError);
  EXPECT_THROW(Format("%q", {int64_t{1}}), EConvertError);
  EXPECT_THROW(Format("%", {}), EConvertError);
}

}  // namespace
}  // namespace tessel
