/*
 * Prints what a TKAUPNG reader kept from a PNG file as "png key: value" lines. PrintPngDetails
 * works out the file's colour type and per-channel depth from IsGrey, HasAlpha and BitCount. It
 * then prints each optional value, or "none" where its field holds the empty marker: -1 for
 * colours, zero for gamma, sBIT, resolution, year and GIF values. Colours print as six hex digits,
 * unless their top byte marks a palette reference. Comments are split into lines and converted
 * from Latin-1 to UTF-8.
 */
#include "PngDetails.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>
#include <string_view>

namespace tessel::tool {

namespace {

// A colour whose top byte equals this is a palette reference, with the entry index in the low 16
// bits, rather than a red, green and blue value.
constexpr int32_t kPaletteReference = 0x01000000;

// The colour type as the file had it, from what the reader keeps: grey files are marked grey,
// palette files keep their depth (1 to 8) and truecolour files three times theirs (24 or 48).
int ColorType(const TKAUPNG& png) {
  if (png.IsGrey) return png.HasAlpha ? 4 : 0;
  // A colour file of at most 8 bits is a palette file; 24 or 48 bits is truecolour, with type 6
  // when the reader saw alpha.
  if (png.BitCount <= 8) return 3;
  return png.HasAlpha ? 6 : 2;
}

const char* ColorTypeName(int type) {
  switch (type) {
    case 0:
      return "grey";
    case 2:
      return "truecolour";
    case 3:
      return "palette";
    case 4:
      return "grey with alpha";
    default:
      return "truecolour with alpha";
  }
}

// Red comes from the low byte, so 0x00336699 prints as "996633"; the seven-byte buffer holds six
// digits and the terminator.
std::string Hex6(uint32_t rgb) {
  char text[7];
  std::snprintf(text, sizeof text, "%02X%02X%02X", rgb & 0xFF, (rgb >> 8) & 0xFF,
                (rgb >> 16) & 0xFF);
  return text;
}

// A colour value, or a palette entry with its colour.
std::string ColorText(TKAUPNG& png, int32_t color) {
  if ((color & 0xFF000000) != kPaletteReference) return Hex6(static_cast<uint32_t>(color));
  // An index beyond the palette's entries, or a missing palette, prints the index alone.
  const auto index = static_cast<size_t>(color & 0xFFFF);
  std::string text = "palette index " + std::to_string(index);
  const platform::HPALETTE palette = png.MainBitmap().PaletteOf();
  if (palette && index < palette->entries.size()) {
    const platform::PALETTEENTRY& entry = palette->entries[index];
    text += " (" + Hex6(platform::RGB(entry.peRed, entry.peGreen, entry.peBlue)) + ")";
  }
  return text;
}

std::string Decimal(double value, int digits) {
  char text[32];
  std::snprintf(text, sizeof text, "%.*f", digits, value);
  return text;
}

// sBIT's bytes in file order. The reader keeps them for colour files only: three, and a fourth
// with an alpha channel.
std::string SignificantBitsText(uint32_t packed, bool alpha) {
  static constexpr std::array<const char*, 4> kChannels = {"red", "green", "blue", "alpha"};
  std::string text;
  // Byte i of `packed` is channel i, so 0x08080808 with alpha gives "red 8, green 8, blue 8, alpha
  // 8"; alpha is shown only for colour type 6.
  for (size_t i = 0; i < (alpha ? 4u : 3u); ++i) {
    text += i ? ", " : "";
    text += std::string(kChannels[i]) + ' ' + std::to_string((packed >> (8 * i)) & 0xFF);
  }
  return text;
}

std::string ChromaticityText(const TKAUPNGChromaticity& values) {
  static constexpr std::array<const char*, 4> kPoints = {"white", "red", "green", "blue"};
  std::string text;
  for (size_t i = 0; i < kPoints.size(); ++i) {
    text += i ? ", " : "";
    // Each point is an x, y pair stored in hundred-thousandths, so 31270 prints as 0.31270.
    text += std::string(kPoints[i]) + ' ' + Decimal(values[2 * i] / 100000.0, 5) + ' ' +
            Decimal(values[2 * i + 1] / 100000.0, 5);
  }
  return text;
}

std::string PhysicalSizeText(const TKAUPNG& png) {
  std::string text = std::to_string(png.ResX) + " x " + std::to_string(png.ResY);
  if (png.ResUnit == 1) {
    // One pixel per metre is 0.0254 per inch, so 3780 pixels per metre prints as 96.0 dpi.
    return text + " pixels per metre (" + Decimal(png.ResX * 0.0254, 1) + " x " +
           Decimal(png.ResY * 0.0254, 1) + " dpi)";
  }
  if (png.ResUnit == 0) return text + " (aspect ratio only, no unit)";
  if (png.ResUnit == 2) return text + " pixels per inch";
  return text + " (unit " + std::to_string(png.ResUnit) + ")";
}

std::string TimeText(const TKAUPNGTime& time) {
  char text[40];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u UTC", time.Year, time.Month,
                time.Day, time.Hour, time.Minute, time.Second);
  return text;
}

// Text chunks hold Latin-1; the tool prints UTF-8.
std::string Latin1ToUtf8(std::string_view text) {
  std::string utf8;
  for (const char c : text) {
    const auto byte = static_cast<uint8_t>(c);
    if (byte < 0x80) {
      utf8 += c;
    } else {
      // Bytes 0x80 to 0xFF become two UTF-8 bytes; 0xE9 becomes 0xC3 0xA9.
      utf8 += static_cast<char>(0xC0 | byte >> 6);
      utf8 += static_cast<char>(0x80 | (byte & 0x3F));
    }
  }
  return utf8;
}

void PrintComment(std::ostream& out, std::string_view comment) {
  // The reader ends every comment with CR LF.
  while (comment.ends_with('\n') || comment.ends_with('\r')) comment.remove_suffix(1);
  if (comment.empty()) {
    out << "png comment: none\n";
    return;
  }
  // One line each, so that every line stays a "key: value" line.
  while (true) {
    // With no newline left, find returns npos, and the minimum makes the rest of the comment the
    // last line.
    const size_t end = std::min(comment.find('\n'), comment.size());
    std::string_view line = comment.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    out << "png comment: " << Latin1ToUtf8(line) << '\n';
    if (end == comment.size()) return;
    comment.remove_prefix(end + 1);
  }
}

}  // namespace

void PrintPngDetails(std::ostream& out, TKAUPNG& png) {
  const int colorType = ColorType(png);
  // Truecolour keeps three times the channel depth, so BitCount 48 prints depth 16; grey and
  // palette files keep theirs as is.
  const int depth = colorType == 2 || colorType == 6 ? png.BitCount / 3 : png.BitCount;
  out << "png colour type: " << colorType << " (" << ColorTypeName(colorType) << ")\n"
      << "png bit depth: " << depth << '\n'
      << "png interlace: " << static_cast<int>(png.Interlace)
      << (png.Interlace ? " (Adam7)" : " (none)") << '\n';
  if (png.HasAlpha) {
    // A palette file's alpha comes from per-entry transparency, not from a channel.
    out << "png alpha: " << (colorType == 3 ? "from the palette's transparency" : "channel")
        << '\n';
  } else {
    out << "png alpha: none\n";
  }
  // Chromaticity counts as present when the white point's x or y is nonzero; the other points are
  // not checked.
  out << "png transparent colour: "
      << (png.TransparentColor == -1 ? "none" : ColorText(png, png.TransparentColor)) << '\n'
      << "png background colour: "
      << (png.BackgroundColor == -1 ? "none" : ColorText(png, png.BackgroundColor)) << '\n'
      << "png gamma: " << (png.Gamma > 0 ? Decimal(png.Gamma, 5) : "none") << '\n'
      << "png significant bits: "
      << (png.SignificantBits ? SignificantBitsText(png.SignificantBits, colorType == 6) : "none")
      << '\n'
      << "png chromaticity: "
      << (png.Chromaticity[0] || png.Chromaticity[1] ? ChromaticityText(png.Chromaticity) : "none")
      << '\n'
      << "png physical size: " << (png.ResX > 0 && png.ResY > 0 ? PhysicalSizeText(png) : "none")
      << '\n'
      << "png time: " << (png.TimeStamp.Year ? TimeText(png.TimeStamp) : "none") << '\n';
  PrintComment(out, png.Comment);
  const TKAUPNGGifInfo& gif = png.GifInfo;
  out << "png gif extension: ";
  // Any nonzero byte counts as present. The delay is big-endian in bytes 2 and 3, so 0x01, 0x2C
  // gives 300 hundredths of a second.
  if (gif[0] || gif[1] || gif[2] || gif[3]) {
    out << "disposal " << int{gif[0]} << ", user input " << int{gif[1]} << ", delay "
        << (gif[2] << 8 | gif[3]) << " (1/100 s)\n";
  } else {
    out << "none\n";
  }
}

}  // namespace tessel::tool
