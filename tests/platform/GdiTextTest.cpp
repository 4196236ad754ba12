/*
 * Tests text output of the platform GDI layer with real font files: each test builds a LOGFONTW
 * with Font, creates and selects it with Use, draws into a white surface and measures the ink with
 * Inked. Checks cover alignment flags against the measured extent and ascent, height conventions
 * and mapping, which font file a face name and character set choose, Shift-JIS bytes,
 * per-character spacing, escapement, underline, background fills, XOR drawing, and font
 * directories that hold no font or a single one. SetFontDirectories changes what later lookups
 * see, so the last test puts the defaults back.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>

#include "platform/FontFiles.h"
#include "platform/PlatformFixtures.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Text.h"

namespace tessel::platform {
namespace {

using testing::kBlack;
using testing::kRed;
using testing::kWhite;
using testing::MakeSurface;
using testing::Surface;
using testing::White;

LOGFONTW Font(const char16_t* face, int32_t height, uint8_t charset = DEFAULT_CHARSET) {
  LOGFONTW lf;
  lf.lfHeight = height;
  lf.lfCharSet = charset;
  // Copies until the face's terminator or LF_FACESIZE − 1 characters, whichever comes first.
  for (size_t i = 0; face[i] != 0 && i + 1 < LF_FACESIZE; ++i) lf.lfFaceName[i] = face[i];
  return lf;
}

// The bounding box of pixels that are not `background`; empty when there are none.
RECT Inked(const Surface& s, COLORREF background = kWhite) {
  // Starts inverted so the first inked pixel sets all four edges; with no ink the empty RECT{} is
  // returned.
  RECT box{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (int32_t y = 0; y < s.bitmap->height; ++y) {
    for (int32_t x = 0; x < s.bitmap->width; ++x) {
      if (s.At(x, y) == background) continue;
      box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
             std::max(box.bottom, y + 1)};
    }
  }
  return box.left == INT32_MAX ? RECT{} : box;
}

bool Within(const RECT& inner, const RECT& outer) {
  return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
         inner.bottom <= outer.bottom;
}

// Holds the created font so it lives as long as it stays selected.
struct Selected {
  std::unique_ptr<tessel::platform::Font> font;
};

Selected Use(const Surface& s, const LOGFONTW& lf) {
  Selected out{CreateFontIndirectW(lf)};
  SelectObject(s.hdc(), out.font.get());
  // A transparent background means only glyph pixels differ from white, so Inked measures the
  // glyphs alone.
  SetBkMode(s.hdc(), TRANSPARENT);
  return out;
}

TEST(GdiText, AlignmentFlagsPlaceTheTextAroundTheReferencePoint) {
  struct Case {
    uint32_t align;
    // The box the text must lie in, from the reference point (100, 60), its extent and ascent.
    std::function<RECT(SIZE, int32_t)> box;
  };
  const std::vector<Case> cases = {
      {TA_LEFT | TA_TOP,
       [](SIZE e, int32_t) {
         return RECT{100, 60, 100 + e.cx + 1, 60 + e.cy};
       }},
      {TA_RIGHT | TA_BOTTOM,
       [](SIZE e, int32_t) {
         return RECT{100 - e.cx - 1, 60 - e.cy, 100, 60};
       }},
      {TA_CENTER | TA_BASELINE,
       [](SIZE e, int32_t a) {
         // Centred on x 100 with a pixel of slack each side; the top is the baseline, 60, minus
         // the ascent.
         return RECT{100 - e.cx / 2 - 1, 60 - a, 100 + e.cx / 2 + 1, 60 - a + e.cy};
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    Surface s = White(200, 120);
    Selected f = Use(s, Font(u"Arial", -20));
    SetTextAlign(s.hdc(), c.align);
    ASSERT_TRUE(TextOutW(s.hdc(), 100, 60, u"Hxg"));
    SIZE extent;
    ASSERT_TRUE(GetTextExtentPoint32W(s.hdc(), u"Hxg", &extent));
    TEXTMETRICW tm;
    ASSERT_TRUE(GetTextMetricsW(s.hdc(), &tm));
    const RECT ink = Inked(s);
    const RECT limit = c.box(extent, tm.tmAscent);
    EXPECT_TRUE(Within(ink, limit))
        << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom << " not in "
        << limit.left << "," << limit.top << "," << limit.right << "," << limit.bottom;
    EXPECT_GT(ink.right - ink.left, extent.cx * 3 / 4);  // the text, not a speck
  }
}

TEST(GdiText, HeightRulesOfLogicalFonts) {
  Surface s = White(10, 10);
  TEXTMETRICW tm;
  Selected em = Use(s, Font(u"Times New Roman", -40));
  GetTextMetricsW(s.hdc(), &tm);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 40, 1);  // character height
  Selected cell = Use(s, Font(u"Times New Roman", 40));
  GetTextMetricsW(s.hdc(), &tm);
  EXPECT_NEAR(tm.tmHeight, 40, 1);  // cell height
  EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
  EXPECT_GT(tm.tmAveCharWidth, 5);
  // Height 0 picks a default size, checked only to be over 10 pixels.
  Selected zero = Use(s, Font(u"Times New Roman", 0));
  GetTextMetricsW(s.hdc(), &tm);
  EXPECT_GT(tm.tmHeight, 10);
  // Logical units: twice the height under a mapping that halves them.
  SetMapMode(s.hdc(), MM_ANISOTROPIC);
  // Metrics and extents come back in logical units, so the character height still reads about 40
  // and the extent's height matches the cell.
  SetWindowExtEx(s.hdc(), 2, 2);
  Selected mapped = Use(s, Font(u"Times New Roman", -40));
  GetTextMetricsW(s.hdc(), &tm);
  EXPECT_NEAR(tm.tmHeight - tm.tmInternalLeading, 40, 2);
  SIZE extent;
  GetTextExtentPoint32W(s.hdc(), u"MMMM", &extent);
  EXPECT_NEAR(extent.cy, tm.tmHeight, 2);
}

TEST(GdiText, FacesFollowNameAndCharacterSet) {
  struct Case {
    const char16_t* face;
    uint8_t charset;
    const char* file;
  };
  const std::vector<Case> cases = {
      {u"ＭＳ ゴシック", SHIFTJIS_CHARSET, "ipag.ttf"},
      {u"MS PGothic", SHIFTJIS_CHARSET, "ipagp.ttf"},
      {u"ＭＳ Ｐ明朝", SHIFTJIS_CHARSET, "ipamp.ttf"},
      {u"MS Mincho", DEFAULT_CHARSET, "ipam.ttf"},
      {u"Some Unknown Face", SHIFTJIS_CHARSET, "ipag.ttf"},
      {u"Arial", ANSI_CHARSET, "LiberationSans-Regular.ttf"},
      {u"times new roman", ANSI_CHARSET, "LiberationSerif-Regular.ttf"},
      {u"Courier New", ANSI_CHARSET, "LiberationMono-Regular.ttf"},
      {u"Wingdings", SYMBOL_CHARSET, "LiberationSans-Regular.ttf"},
  };
  for (const Case& c : cases) {
    // Only the chosen file path is compared, by its last component.
    const detail::FaceChoice choice = detail::ChooseFace(Font(c.face, 0, c.charset));
    EXPECT_TRUE(choice.path.ends_with(std::string("/") + c.file)) << choice.path;
  }
  LOGFONTW fixed = Font(u"Nothing Like It", 0);
  fixed.lfPitchAndFamily = FIXED_PITCH | FF_MODERN;
  // An unknown face with fixed pitch and the modern family falls to the monospaced file.
  EXPECT_TRUE(detail::ChooseFace(fixed).path.ends_with("/LiberationMono-Regular.ttf"));
  LOGFONTW bold = Font(u"Arial", 0);
  bold.lfWeight = FW_BOLD;
  bold.lfItalic = 1;
  EXPECT_TRUE(detail::ChooseFace(bold).path.ends_with("/LiberationSans-BoldItalic.ttf"));
  LOGFONTW boldJapanese = Font(u"MS Gothic", 0);
  boldJapanese.lfWeight = FW_BOLD;
  const detail::FaceChoice made = detail::ChooseFace(boldJapanese);
  EXPECT_TRUE(made.embolden);  // the IPA fonts have no bold style
}

TEST(GdiText, JapaneseBytesDrawWithAnIpaFont) {
  Surface s = White(160, 60);
  Selected f = Use(s, Font(u"ＭＳ ゴシック", -24, SHIFTJIS_CHARSET));
  // "日本語" in Shift-JIS.
  const std::string text = "\x93\xfa\x96\x7b\x8c\xea";
  const int32_t dx[] = {14, 14, 14, 14, 14, 14};  // one entry a byte, two a character
  // Six bytes are three double-byte characters; each character advances by its two entries, 14 +
  // 14 = 28 pixels.
  ASSERT_TRUE(ExtTextOutA(s.hdc(), 10, 10, 0, nullptr, text, dx));
  const RECT ink = Inked(s);
  // Three 28-pixel advances from x 10 end at 94.
  EXPECT_TRUE(Within(ink, RECT{10, 10, 10 + 3 * 28, 10 + 40})) << ink.right;
  EXPECT_GT(ink.right - ink.left, 60);  // three characters at 28 pixels each
  EXPECT_EQ(DecodeCharsetText(SHIFTJIS_CHARSET, text), u"日本語");

  // A double-byte character's two spacing entries add up without overflowing.
  SetTextAlign(s.hdc(), TA_UPDATECP);
  MoveToEx(s.hdc(), 0, 0);
  const int32_t huge[] = {INT32_MAX, 1};
  // With TA_UPDATECP the current position moves by the character's advance; INT32_MAX + 1 is
  // clamped at INT32_MAX rather than wrapping.
  ASSERT_TRUE(ExtTextOutA(s.hdc(), 0, 0, 0, nullptr, text.substr(0, 2), huge));
  POINT at;
  GetCurrentPositionEx(s.hdc(), &at);
  EXPECT_EQ(at.x, INT32_MAX);
  EXPECT_EQ(DecodeCharsetText(ANSI_CHARSET, "\xe9"), u"é");
}

TEST(GdiText, SpacingEscapementUnderlineAndBackground) {
  Surface spaced = White(200, 40);
  Selected f = Use(spaced, Font(u"Arial", -16));
  const int32_t dx[] = {60, 60, 60};
  ExtTextOutW(spaced.hdc(), 5, 5, 0, nullptr, u"iii", dx);
  // Each i advances 60 pixels from x 5, so the third starts at 125 and its ink lies past that.
  EXPECT_GT(Inked(spaced).right, 125);

  // Glyph indices of some other font draw no glyphs.
  Surface indexed = White(100, 30);
  Selected q = Use(indexed, Font(u"Arial", -16));
  const char16_t glyphs[] = {36, 37, 38};
  EXPECT_TRUE(ExtTextOutW(indexed.hdc(), 5, 5, ETO_GLYPH_INDEX, nullptr, {glyphs, 3}));
  EXPECT_EQ(Inked(indexed), RECT{});

  // ETO_PDY: (dx, dy) pairs; here every character moves down instead of right.
  Surface stacked = White(60, 120);
  Selected p = Use(stacked, Font(u"Arial", -16));
  // Each pair is dx 0, dy 30: the three letters stack 30 pixels apart, making the ink taller than
  // 60 and narrower than 25.
  const int32_t pairs[] = {0, 30, 0, 30, 0, 30};
  ExtTextOutW(stacked.hdc(), 10, 5, ETO_PDY, nullptr, u"MMM", pairs);
  const RECT column = Inked(stacked);
  EXPECT_GT(column.bottom - column.top, 60);
  EXPECT_LT(column.right - column.left, 25);

  Surface turned = White(80, 200);
  LOGFONTW up = Font(u"Arial", -20);
  // Escapement is in tenths of a degree, so 900 is a quarter turn.
  up.lfEscapement = 900;  // reads upwards
  Selected g = Use(turned, up);
  SetTextAlign(turned.hdc(), TA_BASELINE);
  TextOutW(turned.hdc(), 40, 180, u"Tessel text");
  const RECT tall = Inked(turned);
  EXPECT_GT(tall.bottom - tall.top, 3 * (tall.right - tall.left));
  EXPECT_LE(tall.bottom, 181);
  EXPECT_LE(tall.right, 41);  // above the baseline means left of it

  Surface lined = White(100, 40);
  LOGFONTW underline = Font(u"Arial", -20);
  underline.lfUnderline = 1;
  Selected h = Use(lined, underline);
  SetTextAlign(lined.hdc(), TA_BASELINE);
  TextOutW(lined.hdc(), 10, 20, u"a b");
  // The line runs under the gap between the letters too.
  bool found = false;
  // Column 25 falls in the space between a and b; some row from the baseline, 20, to 25 must be
  // black.
  for (int32_t y = 20; y < 26; ++y) found = found || lined.At(25, y) == kBlack;
  EXPECT_TRUE(found);

  Surface opaque = White(100, 40);
  Selected i = Use(opaque, Font(u"Arial", -20));
  SetBkMode(opaque.hdc(), OPAQUE);
  SetBkColor(opaque.hdc(), kRed);
  // Opaque mode fills the text cell from the reference point (10,10) with red, while column 9 to
  // its left stays white.
  TextOutW(opaque.hdc(), 10, 10, u"i i");
  EXPECT_EQ(opaque.At(11, 11), kRed);  // the cell's top corner
  EXPECT_EQ(opaque.At(9, 11), kWhite);
  const RECT box{0, 0, 100, 8};
  SetBkColor(opaque.hdc(), kBlack);
  // ETO_OPAQUE fills the rectangle with the background colour even without text: rows 0..7 turn
  // black, row 8 stays white.
  ExtTextOutW(opaque.hdc(), 0, 0, ETO_OPAQUE | ETO_CLIPPED, &box, u"");
  EXPECT_EQ(opaque.At(50, 7), kBlack);
  EXPECT_EQ(opaque.At(50, 8), kWhite);
}

TEST(GdiText, XorTextIsOneBitAndUndoesItself) {
  Surface s = White(120, 40);
  Selected f = Use(s, Font(u"Arial", -24));
  SetROP2(s.hdc(), R2_XORPEN);
  // White text XORed onto the white background gives black; only black or white pixels appear, so
  // glyph edges are not blended.
  SetTextColor(s.hdc(), kWhite);
  TextOutW(s.hdc(), 5, 5, u"Wavy");
  const RECT ink = Inked(s);
  EXPECT_GT(ink.right, ink.left);
  for (COLORREF p : s.Pixels()) EXPECT_TRUE(p == kWhite || p == kBlack);
  // Drawing the same text again XORs the same pixels back to white.
  TextOutW(s.hdc(), 5, 5, u"Wavy");
  EXPECT_EQ(Inked(s), RECT{});
}

TEST(GdiText, MissingFontsFallBackOrDrawNothing) {
  // A fresh empty directory named with the process id.
  const std::filesystem::path dir =
      std::filesystem::temp_directory_path() / ("tessel-fonts-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  detail::SetFontDirectories({dir.string()});
  Surface s = White(100, 40);
  Selected f = Use(s, Font(u"Arial", -20));
  // With no font file the call still succeeds, draws nothing and measures 0 × 0.
  EXPECT_TRUE(TextOutW(s.hdc(), 5, 5, u"nothing"));
  EXPECT_EQ(Inked(s), RECT{});
  SIZE extent{1, 1};
  EXPECT_TRUE(GetTextExtentPoint32W(s.hdc(), u"nothing", &extent));
  EXPECT_EQ(extent, (SIZE{0, 0}));

  // Any font at all stands in for every face.
  detail::SetFontDirectories(detail::DefaultFontDirectories());
  const std::string any = detail::ChooseFace(Font(u"Arial", 0)).path;
  std::filesystem::copy_file(any, dir / "Whatever.ttf");
  // The copy is the only font in the directory, and the Arial font selected earlier now draws with
  // it.
  detail::SetFontDirectories({dir.string()});
  EXPECT_TRUE(TextOutW(s.hdc(), 5, 5, u"text"));
  EXPECT_NE(Inked(s), RECT{});
  // The directory setting outlives this test, so the defaults are restored before the directory is
  // removed.
  detail::SetFontDirectories(detail::DefaultFontDirectories());
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace tessel::platform
