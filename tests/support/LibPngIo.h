#pragma once
// libpng's input and output in memory, for the tests that drive libpng themselves: reads from a
// span (a read past its end is a libpng error) and writes appended to a vector.

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <span>

namespace tessel::test {

struct LibPngInput {
  std::span<const uint8_t> data;
  size_t at = 0;
};

// The read function for png_set_read_fn with a LibPngInput.
void ReadFromInput(png_structp png, png_bytep out, png_size_t count);
// The write and flush functions for png_set_write_fn with a std::vector<uint8_t>.
void AppendToVector(png_structp png, png_bytep data, png_size_t count);
void NoFlush(png_structp png);

}  // namespace tessel::test
