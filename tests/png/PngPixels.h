#pragma once
// What a loaded PNG graphic holds, in the shape the libpng reference gives: 8-bit RGBA with the
// alpha from the mask bitmap or from the single transparent colour.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/TestPicture.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {

Picture PixelsOf(TKAUPNG& png);
// Loads the bytes from a memory stream.
void LoadPng(TKAUPNG& png, std::span<const uint8_t> file);
std::vector<uint8_t> ReadFile(const std::string& path);
std::string PngSuitePath(const std::string& name);

}  // namespace tessel::test
