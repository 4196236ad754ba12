#pragma once
// Row work of the PNG reader, chosen once per picture: filter reversal, conversion of PNG rows to
// bitmap rows (with the alpha mask), and placement of Adam7 pass rows into scan lines.

#include <array>
#include <cstddef>
#include <cstdint>

namespace tessel {

// Reverses one filter on a row in place; `prev` is the unfiltered row above (zeros for the first
// row of a pass). Both point after the filter byte.
using UnfilterFunction = void (*)(uint8_t* row, const uint8_t* prev, size_t length);
// Two rows of one-byte pixels, both filtered with Average, the second below the first.
using UnfilterPairFunction = void (*)(uint8_t* first, uint8_t* second, const uint8_t* prev,
                                      size_t length);
// PNG row to bitmap row; `mask` receives 255 minus alpha per pixel for formats with alpha.
using ConvertFunction = void (*)(const uint8_t* src, uint8_t* out, uint8_t* mask, int32_t width);
// Pixel k of a pass row to pixel start + k * step of a scan line.
using PlaceFunction = void (*)(const uint8_t* src, uint8_t* line, int32_t start, int32_t step,
                               int32_t count);

constexpr int kFilterTypes = 5;
constexpr uint8_t kAverage = 3;

struct RowFormat {
  int32_t bitsPerPixel = 0;           // of the bitmap: 1, 4, 8 or 24
  int32_t dataBits = 0;               // of a PNG pixel
  ConvertFunction convert = nullptr;  // null: the row bytes are the bitmap's
  PlaceFunction place = nullptr;
  bool alpha = false;  // `convert` writes the mask
  std::array<UnfilterFunction, kFilterTypes> unfilter{};
  UnfilterPairFunction averagePair = nullptr;  // for one-byte pixels
};

// For a colour type without its alpha bit (0, 2, 3) and a depth that has passed validation.
RowFormat SelectRowFormat(int32_t colorType, bool hasAlpha, int32_t depth);

// Mask byte k of a pass row to mask pixel start + k * step.
void PlaceMask(const uint8_t* src, uint8_t* line, int32_t start, int32_t step, int32_t count);

}  // namespace tessel
