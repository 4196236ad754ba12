/*
 * Tracks the process's ANSI code page, either UTF-8 or Shift JIS. It is taken from the locale on
 * first use and can be overridden with SetAnsiCodePage. The file also provides conversions and
 * byte-wise string helpers that skip Shift JIS trail bytes. Every helper reads the current setting
 * on each call, so a change affects only later calls.
 */
#include "tessel/runtime/CodePage.h"

#include <iconv.h>
#include <langinfo.h>
#include <locale.h>

#include <atomic>
#include <cstring>

namespace tessel {

namespace {

uint32_t LocaleCodePage() {
  // The empty name takes LC_CTYPE from the environment; any failure, or a codeset other than the
  // Shift JIS aliases below, means UTF-8.
  locale_t locale = newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(0));
  if (!locale) return CP_UTF8;
  std::string codeset = nl_langinfo_l(CODESET, locale);
  freelocale(locale);
  for (char& c : codeset) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (codeset == "SHIFT_JIS" || codeset == "SJIS" || codeset == "CP932" ||
      codeset == "WINDOWS-31J" || codeset == "SHIFT-JIS")
    return CP_SHIFT_JIS;
  return CP_UTF8;
}

std::atomic<uint32_t>& CodePageSetting() {
  // Initialized once, on the first call from any function; the atomic lets the setting be read and
  // changed from any thread.
  static std::atomic<uint32_t> codePage{LocaleCodePage()};
  return codePage;
}

std::string Convert(std::string_view text, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  // If iconv cannot handle the pair, the text is returned unchanged.
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(text);
  std::string out;
  out.reserve(text.size() * 2);
  char buffer[256];
  char* in = const_cast<char*>(text.data());
  size_t inLeft = text.size();
  while (inLeft > 0) {
    char* outPtr = buffer;
    size_t outLeft = sizeof buffer;
    // Converts into a 256-byte buffer; E2BIG only means the buffer filled, so its bytes are kept
    // and the loop goes round again.
    const size_t result = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
    out.append(buffer, static_cast<size_t>(outPtr - buffer));
    if (result == static_cast<size_t>(-1) && errno != E2BIG) {
      // An unconvertible or cut-short sequence: mark it and go on with the next byte.
      out += '?';
      ++in;
      --inLeft;
    }
  }
  iconv_close(cd);
  return out;
}

}  // namespace

uint32_t AnsiCodePage() {
  return CodePageSetting().load();
}

void SetAnsiCodePage(uint32_t codePage) {
  CodePageSetting().store(codePage);
}

bool IsDBCSLeadByte(uint8_t byte) {
  return AnsiCodePage() == CP_SHIFT_JIS &&
         ((byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC));
}

std::string Utf8ToAnsi(std::string_view utf8) {
  return AnsiCodePage() == CP_SHIFT_JIS ? Convert(utf8, "CP932", "UTF-8") : std::string(utf8);
}

std::string AnsiToUtf8(std::string_view ansi) {
  return AnsiCodePage() == CP_SHIFT_JIS ? Convert(ansi, "UTF-8", "CP932") : std::string(ansi);
}

std::string ExtractFileExt(std::string_view fileName) {
  size_t last = std::string_view::npos;
  for (size_t i = 0; i < fileName.size(); ++i) {
    const auto byte = static_cast<uint8_t>(fileName[i]);
    if (IsDBCSLeadByte(byte)) {
      ++i;  // the trail byte is never a delimiter
      continue;
    }
    if (byte == '.' || byte == '\\' || byte == '/' || byte == ':') last = i;
  }
  // The last delimiter decides: "a.b.txt" gives ".txt", while "dir.d/file" ends on '/' and gives
  // an empty string.
  if (last == std::string_view::npos || fileName[last] != '.') return {};
  return std::string(fileName.substr(last));
}

std::string AsciiUpperCase(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

std::string AnsiLowerCase(std::string_view text) {
  std::string out(text);
  for (size_t i = 0; i < out.size(); ++i) {
    const auto byte = static_cast<uint8_t>(out[i]);
    if (IsDBCSLeadByte(byte)) {
      // The trail byte is left alone even if it falls in 'A'..'Z'.
      ++i;
    } else if (byte >= 'A' && byte <= 'Z') {
      out[i] = static_cast<char>(byte - 'A' + 'a');
    }
  }
  return out;
}

}  // namespace tessel
