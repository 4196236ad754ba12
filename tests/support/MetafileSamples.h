#pragma once
// Clip-art pictures in both metafile forms, written with the test writer: gradients of
// rectangles, ellipses, Bézier paths, hatched and pattern brushes, clipping and text in Latin and
// Japanese. samples/tessel.emf and samples/tessel.wmf are these files.

#include <cstdint>
#include <vector>

namespace tessel::test {

std::vector<uint8_t> ClipArtEmf();
std::vector<uint8_t> ClipArtWmf();

}  // namespace tessel::test
