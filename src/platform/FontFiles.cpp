/*
 * Maps a LOGFONTW to a font file on disk. The face name is normalized and looked up in a fixed
 * table of known faces; an unknown name falls back to the charset and the pitch-and-family bits,
 * which pick one of seven families. Each family gives an ordered list of candidate file sets:
 * ChooseFace tries the wanted style of each set, then its regular style with embolden and slant
 * flags, and last any font found at all. Every lookup goes through one shared index, built by
 * walking the font directories on first use and guarded by a single mutex that each public
 * function holds. SetFontDirectories replaces the index, so the next lookup scans again.
 */
#include "platform/FontFiles.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <mutex>
#include <string_view>

namespace tessel::platform::detail {

// Directories are scanned in this order, so a file name found under the first shadows the same
// name under the second.
std::vector<std::string> DefaultFontDirectories() {
  return {"/usr/share/fonts", "/usr/local/share/fonts"};
}

namespace {

// The proportional variants are kept apart from their fixed-pitch counterparts, so each one
// prefers its own file and only falls back to the others.
enum class Family { kSans, kSerif, kMono, kGothic, kPGothic, kMincho, kPMincho };

// File names of each family's styles (regular, bold, italic, bold italic), best first; an empty
// name means the family has no such style.
struct FamilyFiles {
  // Indexed by style number, with 1 added for bold and 2 for italic, which is the value ChooseFace
  // computes.
  std::array<std::string_view, 4> styles;
};

constexpr FamilyFiles kLiberationSans{{"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf",
                                       "LiberationSans-Italic.ttf",
                                       "LiberationSans-BoldItalic.ttf"}};
constexpr FamilyFiles kDejaVuSans{{"DejaVuSans.ttf", "DejaVuSans-Bold.ttf",
                                   "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}};
constexpr FamilyFiles kLiberationSerif{{"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf",
                                        "LiberationSerif-Italic.ttf",
                                        "LiberationSerif-BoldItalic.ttf"}};
constexpr FamilyFiles kDejaVuSerif{{"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf",
                                    "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}};
constexpr FamilyFiles kLiberationMono{{"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf",
                                       "LiberationMono-Italic.ttf",
                                       "LiberationMono-BoldItalic.ttf"}};
constexpr FamilyFiles kDejaVuMono{{"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf",
                                   "DejaVuSansMono-Oblique.ttf", "DejaVuSansMono-BoldOblique.ttf"}};
// Each Japanese family has only a regular file, so a bold or italic request for one of them always
// ends up emboldening or slanting that file.
constexpr FamilyFiles kIpaGothic{{"ipag.ttf", "", "", ""}};
constexpr FamilyFiles kIpaPGothic{{"ipagp.ttf", "", "", ""}};
constexpr FamilyFiles kIpaMincho{{"ipam.ttf", "", "", ""}};
constexpr FamilyFiles kIpaPMincho{{"ipamp.ttf", "", "", ""}};

// Returns the file sets to try, in order. Serif and mono requests fall back to the sans files when
// neither of their own is installed, while the four Japanese families fall back only among one
// another and never to a Western file. kSans takes the default branch.
std::vector<const FamilyFiles*> Candidates(Family family) {
  switch (family) {
    case Family::kSerif:
      return {&kLiberationSerif, &kDejaVuSerif, &kLiberationSans, &kDejaVuSans};
    case Family::kMono:
      return {&kLiberationMono, &kDejaVuMono, &kLiberationSans, &kDejaVuSans};
    case Family::kGothic:
      return {&kIpaGothic, &kIpaPGothic, &kIpaMincho};
    case Family::kPGothic:
      return {&kIpaPGothic, &kIpaGothic, &kIpaPMincho};
    case Family::kMincho:
      return {&kIpaMincho, &kIpaPMincho, &kIpaGothic};
    case Family::kPMincho:
      return {&kIpaPMincho, &kIpaMincho, &kIpaPGothic};
    default:
      return {&kLiberationSans, &kDejaVuSans};
  }
}

// Face names as compared: full-width ASCII made half-width, ASCII lower-cased, spaces and
// separators dropped; kept as UTF-8.
std::string Normalize(std::span<const char16_t> face) {
  std::string out;
  // Stops at the first NUL, so the padding after the name in a fixed-size face array is ignored.
  for (char16_t c : face) {
    if (c == 0) break;
    // Full-width forms U+FF01..U+FF5E shift down to ASCII 0x21..0x7E: full-width 'Ａ' (U+FF21)
    // becomes 'A', then 'a' two steps later.
    if (c >= 0xFF01 && c <= 0xFF5E) c = static_cast<char16_t>(c - 0xFF01 + 0x21);
    // The ideographic space U+3000 is dropped along with the ASCII space, so "Times New Roman" and
    // "Times-New_Roman" both give "timesnewroman".
    if (c == u' ' || c == 0x3000 || c == u'-' || c == u'_') continue;
    if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    // Each UTF-16 unit is encoded on its own as one to three UTF-8 bytes, so non-ASCII names can
    // be compared with the table's UTF-8 keys.
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

// Built once on first use. Keys must already be in Normalize's form, lower-case with no spaces,
// hyphens or underscores, or they can never match.
const std::map<std::string, Family, std::less<>>& KnownFaces() {
  static const std::map<std::string, Family, std::less<>> faces = {
      // Japanese system faces and their IPA stand-ins.
      {"msゴシック", Family::kGothic},
      {"msgothic", Family::kGothic},
      {"ipagothic", Family::kGothic},
      {"ipaゴシック", Family::kGothic},
      {"mspゴシック", Family::kPGothic},
      {"mspgothic", Family::kPGothic},
      {"msuigothic", Family::kPGothic},
      {"meiryo", Family::kPGothic},
      {"メイリオ", Family::kPGothic},
      {"meiryoui", Family::kPGothic},
      {"yugothic", Family::kPGothic},
      {"游ゴシック", Family::kPGothic},
      {"ipapgothic", Family::kPGothic},
      {"ipapゴシック", Family::kPGothic},
      {"ms明朝", Family::kMincho},
      {"msmincho", Family::kMincho},
      {"ipamincho", Family::kMincho},
      {"ipa明朝", Family::kMincho},
      {"msp明朝", Family::kPMincho},
      {"mspmincho", Family::kPMincho},
      {"yumincho", Family::kPMincho},
      {"游明朝", Family::kPMincho},
      {"ipapmincho", Family::kPMincho},
      {"ipap明朝", Family::kPMincho},
      // Western faces.
      {"arial", Family::kSans},
      {"helvetica", Family::kSans},
      {"tahoma", Family::kSans},
      {"verdana", Family::kSans},
      {"segoeui", Family::kSans},
      {"mssansserif", Family::kSans},
      {"microsoftsansserif", Family::kSans},
      {"msshelldlg", Family::kSans},
      {"msshelldlg2", Family::kSans},
      {"system", Family::kSans},
      {"calibri", Family::kSans},
      {"trebuchetms", Family::kSans},
      {"liberationsans", Family::kSans},
      {"dejavusans", Family::kSans},
      {"timesnewroman", Family::kSerif},
      {"times", Family::kSerif},
      {"georgia", Family::kSerif},
      {"msserif", Family::kSerif},
      {"cambria", Family::kSerif},
      {"bookantiqua", Family::kSerif},
      {"palatinolinotype", Family::kSerif},
      {"liberationserif", Family::kSerif},
      {"dejavuserif", Family::kSerif},
      {"couriernew", Family::kMono},
      {"courier", Family::kMono},
      {"consolas", Family::kMono},
      {"lucidaconsole", Family::kMono},
      {"fixedsys", Family::kMono},
      {"terminal", Family::kMono},
      {"liberationmono", Family::kMono},
      {"dejavusansmono", Family::kMono},
      // Symbol faces have no stand-in; their bytes draw as Latin letters.
      {"symbol", Family::kSans},
      {"wingdings", Family::kSans},
  };
  return faces;
}

// A known face name decides on its own; otherwise the family nibble (high four bits) and the pitch
// (low two bits) of lfPitchAndFamily decide. Example: an unknown name with SHIFTJIS_CHARSET and
// FF_ROMAN | FIXED_PITCH gives kMincho, while the same bits with another charset give kMono,
// because fixed pitch is tested before the family.
Family FamilyOf(const LOGFONTW& font) {
  const std::string name = Normalize(font.lfFaceName);
  const auto& known = KnownFaces();
  if (auto it = known.find(name); it != known.end()) return it->second;
  const uint8_t family = font.lfPitchAndFamily & 0xF0;
  const bool fixed = (font.lfPitchAndFamily & 0x03) == FIXED_PITCH;
  if (font.lfCharSet == SHIFTJIS_CHARSET) {
    if (family == FF_ROMAN) return fixed ? Family::kMincho : Family::kPMincho;
    // Every other Shift-JIS font maps here, fixed pitch or not.
    return Family::kGothic;
  }
  if (fixed || family == FF_MODERN) return Family::kMono;
  if (family == FF_ROMAN) return Family::kSerif;
  return Family::kSans;
}

// byName maps each bare file name to its full path; any holds the font to use when no candidate
// file exists.
struct FontIndex {
  std::vector<std::string> directories = DefaultFontDirectories();
  bool scanned = false;
  std::map<std::string, std::string, std::less<>> byName;  // file name -> path
  std::string any;
};

FontIndex& Index() {
  static FontIndex index;
  return index;
}

std::mutex& IndexMutex() {
  static std::mutex mutex;
  return mutex;
}

// Walks the font directories once; files found first win.
void Scan(FontIndex& index) {
  // scanned is set before the walk, so a directory that fails to open is not tried again until
  // SetFontDirectories resets the index.
  if (index.scanned) return;
  index.scanned = true;
  namespace fs = std::filesystem;
  for (const std::string& directory : index.directories) {
    std::error_code error;
    fs::recursive_directory_iterator it(directory, fs::directory_options::skip_permission_denied,
                                        error);
    // An error from opening or advancing the iterator ends the walk of that directory, and the
    // loop moves on to the next one.
    for (; !error && it != fs::recursive_directory_iterator(); it.increment(error)) {
      if (!it->is_regular_file(error)) continue;
      const std::string name = it->path().filename().string();
      std::string lower = name;
      std::transform(lower.begin(), lower.end(), lower.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // The extension test ignores case, but byName keeps the name as found, so lookups by file
      // name are case-sensitive.
      if (!lower.ends_with(".ttf") && !lower.ends_with(".otf") && !lower.ends_with(".ttc")) {
        continue;
      }
      // emplace leaves an existing entry alone, so the first path seen for a name wins.
      index.byName.emplace(name, it->path().string());
      // any becomes the first font found, then is taken over by the preferred sans file whenever
      // one turns up.
      if (index.any.empty() || name == "DejaVuSans.ttf") index.any = it->path().string();
    }
  }
}

// An empty name stands for a style the family lacks and returns empty without scanning; otherwise
// an empty result means no such file was found.
std::string Find(std::string_view fileName) {
  if (fileName.empty()) return {};
  FontIndex& index = Index();
  Scan(index);
  auto it = index.byName.find(fileName);
  return it != index.byName.end() ? it->second : std::string();
}

}  // namespace

FaceChoice ChooseFace(const LOGFONTW& font) {
  // The lock covers the whole search, because Find may build the shared index.
  std::lock_guard lock(IndexMutex());
  const bool bold = font.lfWeight >= 600;
  const bool italic = font.lfItalic != 0;
  // Example: weight 700 with italic gives 1 + 2 = 3, the bold-italic slot; a weight of 600 already
  // counts as bold.
  const size_t style = (bold ? 1 : 0) + (italic ? 2 : 0);
  for (const FamilyFiles* family : Candidates(FamilyOf(font))) {
    // The wanted style, else the regular one made up to look like it.
    if (std::string path = Find(family->styles[style]); !path.empty()) return {path, false, false};
    // The flags are set only when the regular file stands in for the wanted style, so finding the
    // exact style file gives neither emboldening nor slant.
    if (std::string path = Find(family->styles[0]); !path.empty()) return {path, bold, italic};
  }
  FontIndex& index = Index();
  // No candidate file exists. any is empty when the directories held no fonts, which the header
  // reports as no font file at all.
  return {index.any, bold, italic};
}

std::string FallbackFace() {
  std::lock_guard lock(IndexMutex());
  // Tries the proportional Japanese file first, then the fixed one, then the sans file.
  for (std::string_view name : {"ipagp.ttf", "ipag.ttf", "DejaVuSans.ttf"}) {
    if (std::string path = Find(name); !path.empty()) return path;
  }
  return Index().any;
}

void SetFontDirectories(std::vector<std::string> directories) {
  std::lock_guard lock(IndexMutex());
  // Replacing the whole index clears scanned, byName and any, so the next lookup walks the new
  // directories.
  Index() = FontIndex{};
  Index().directories = std::move(directories);
}

}  // namespace tessel::platform::detail
