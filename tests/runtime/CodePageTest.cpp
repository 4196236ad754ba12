#include "tessel/runtime/CodePage.h"

#include <gtest/gtest.h>

namespace tessel {
namespace {

// Switches the ANSI code page for one test.
class CodePageScope {
 public:
  explicit CodePageScope(uint32_t codePage) : saved_(AnsiCodePage()) { SetAnsiCodePage(codePage); }
  ~CodePageScope() { SetAnsiCodePage(saved_); }

 private:
  uint32_t saved_;
};

TEST(CodePageTest, ExtensionRules) {
  const CodePageScope scope(CP_UTF8);
  const std::pair<const char*, const char*> cases[] = {
      {"picture.bmp", ".bmp"}, {"archive.tar.gz", ".gz"},
      {"C:\\dir.d\\file", ""}, {"dir.d/file", ""},
      {"C:name", ""},          {"noextension", ""},
      {"trailing.", "."},      {"", ""},
  };
  for (const auto& [name, extension] : cases) EXPECT_EQ(ExtractFileExt(name), extension) << name;
}

TEST(CodePageTest, DoubleByteTrailBytesAreNotDelimiters) {
  const CodePageScope scope(CP_SHIFT_JIS);
  // "表" is 0x95 0x5C in Shift-JIS: its trail byte has the value of "\".
  const std::string name = std::string("c:\\pic.") + "\x95\x5C";
  EXPECT_EQ(ExtractFileExt(name), std::string(".\x95\x5C"));
  // Under UTF-8 the same byte is a delimiter and the name has no extension.
  const CodePageScope utf8(CP_UTF8);
  EXPECT_EQ(ExtractFileExt(name), "");
}

TEST(CodePageTest, CaseRulesTouchAsciiLettersOnly) {
  const CodePageScope scope(CP_SHIFT_JIS);
  // A full-width "ｂ" (0x82 0x82) stays as it is; a double-byte character whose trail byte is an
  // ASCII capital ("ア" = 0x83 0x41) is not lowered.
  EXPECT_EQ(AsciiUpperCase(".bMp\x82\x82"), ".BMP\x82\x82");
  EXPECT_EQ(AnsiLowerCase("PNG\x83\x41Z"), "png\x83\x41z");
}

TEST(CodePageTest, TextRoundTripsThroughShiftJis) {
  const CodePageScope scope(CP_SHIFT_JIS);
  const std::string utf8 = "ビットマップイメージが不正です";
  const std::string ansi = Utf8ToAnsi(utf8);
  EXPECT_EQ(ansi.substr(0, 2), "\x83\x72");  // "ビ"
  EXPECT_EQ(AnsiToUtf8(ansi), utf8);
}

}  // namespace
}  // namespace tessel
