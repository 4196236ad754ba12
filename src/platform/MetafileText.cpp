/*
 * Converts 8-bit metafile text to UTF-16 according to the font's character set. Symbol-font bytes
 * go straight into the private-use area. Shift-JIS and all other sets go through iconv. When iconv
 * cannot open the conversion, each byte is widened as it is.
 */
#include "platform/MetafileText.h"

#include <iconv.h>

#include <vector>

namespace tessel::platform {

std::u16string DecodeAnsi(std::span<const uint8_t> text, uint8_t charset) {
  std::u16string result;
  if (text.empty()) return result;
  if (charset == SYMBOL_CHARSET) {
    // Symbol fonts map their codes into the private-use area at U+F000.
    for (uint8_t byte : text) result.push_back(static_cast<char16_t>(0xF000 | byte));
    return result;
  }
  const char* from = charset == SHIFTJIS_CHARSET ? "CP932" : "CP1252";
  iconv_t cd = iconv_open("UTF-16LE", from);
  // Without a converter, each byte becomes the code point of the same value. The bytes are read as
  // Latin-1, so Windows-1252 bytes 0x80 to 0x9F come out as C1 controls.
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    for (uint8_t byte : text) result.push_back(byte);
    return result;
  }
  std::vector<char> in(text.begin(), text.end());
  // This is at least twice the room these code pages need, since one or two input bytes yield one
  // UTF-16 unit. The loop still continues if a pass leaves input over.
  std::vector<char> out(text.size() * 4 + 4);
  char* inPtr = in.data();
  size_t inLeft = in.size();
  while (inLeft > 0) {
    char* outPtr = out.data();
    size_t outLeft = out.size();
    const size_t status = iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
    // Two little-endian bytes make one UTF-16 unit. For example, bytes 0x42 0x30 make U+3042.
    const size_t written = (out.size() - outLeft) / 2;
    for (size_t i = 0; i < written; ++i) {
      result.push_back(static_cast<char16_t>(static_cast<uint8_t>(out[2 * i]) |
                                             static_cast<uint8_t>(out[2 * i + 1]) << 8));
    }
    if (status == static_cast<size_t>(-1) && inLeft > 0) {
      // An invalid or cut-short byte sequence: one replacement character, then go on.
      result.push_back(u'\uFFFD');
      ++inPtr;
      --inLeft;
      // Resets the converter's shift state after the skipped byte so the next pass starts clean.
      iconv(cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  iconv_close(cd);
  return result;
}

}  // namespace tessel::platform
