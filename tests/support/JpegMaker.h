#pragma once
// JPEG files made with libjpeg's compressor from test pictures, and libjpeg's own decoding of
// them with chosen settings, the oracle the library's pictures are compared with.

#include <cstdint>
#include <span>
#include <vector>

#include "support/TestPicture.h"

namespace tessel::test {

enum class JpegSpace { kYCbCr, kRgb, kGrey, kCmyk, kYcck };

struct JpegOptions {
  JpegSpace space = JpegSpace::kYCbCr;
  int lumaH = 2;  // sampling factors of the first component; the others are 1x1
  int lumaV = 2;
  bool progressive = false;
  bool arithmetic = false;
  unsigned restartInterval = 0;  // MCUs
  int quality = 85;
  // CMYK and YCCK: write Adobe's marker and store 255 minus ink, as Adobe's programs do;
  // otherwise no marker and plain ink amounts.
  bool adobe = true;
};

// A smooth picture with a little texture, as photographs are, so that every setting matters.
Picture PhotoPicture(int32_t width, int32_t height, uint32_t seed);
// The ink of a colour by the naive rule (k = 255 - max, c/m/y from what is left), as stored:
// inverted when `inverted`.
std::vector<uint8_t> CmykOf(const Picture& picture, bool inverted);

std::vector<uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& options = {});

// libjpeg's decoding with the library's settings: accurate integer DCT, block smoothing, one
// pass to the final picture; `quantise` asks for at most 236 colours (two-pass, Floyd-Steinberg).
// Output is RGB, grey or CMYK as the data allow (`colorSpace` names libjpeg's J_COLOR_SPACE).
struct LibjpegDecoded {
  bool ok = false;
  int errorCode = 0;  // libjpeg's message code when not ok
  int width = 0;
  int height = 0;
  int components = 0;            // per sample in `samples`: 1 (indices or grey), 3 (RGB), 4 (CMYK)
  std::vector<uint8_t> samples;  // top row first, width * components per row
  std::vector<Rgba> colormap;    // quantised output only
  long warnings = 0;
};
LibjpegDecoded DecodeWithLibjpeg(std::span<const uint8_t> file, bool quantise);

}  // namespace tessel::test
