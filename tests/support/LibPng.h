#pragma once
// The reference decoder for PNG tests: libpng, with every picture expanded to 8-bit RGBA (16-bit
// samples cut to their high byte, palettes and grey expanded, tRNS turned into alpha, no gamma).

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "support/TestPicture.h"

namespace tessel::test {

struct LibPngPicture {
  Picture picture;
  int bitDepth = 0;
  int colorType = 0;
  int interlace = 0;
};

// Nothing when libpng refuses the data.
std::optional<LibPngPicture> DecodeWithLibPng(std::span<const uint8_t> file);

// Writes RGBA pixels (8 or 16 bits a sample; 16-bit samples repeat the byte with `low` below it)
// as a PNG of the colour type, with libpng choosing filters. For the benchmark-like inputs tests
// need beside hand-built files.
std::vector<uint8_t> EncodeWithLibPng(const Picture& picture, int colorType, int bitDepth,
                                      bool interlace);

}  // namespace tessel::test
