#pragma once
// A loaded picture as the tool writes it: its pixels in a bitmap and, when it has one, its
// transparency beside them.

#include <memory>

#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Graphic.h"

namespace tessel::tool {

struct DecodedPicture {
  std::unique_ptr<TBitmap> bitmap = std::make_unique<TBitmap>();
  // 8 bits, the bitmap's size: 255 where the picture is transparent, 0 where it is opaque. Null
  // for a picture without transparency.
  std::unique_ptr<TBitmap> transparency;
};

// The picture's pixels as a bitmap copy shows them, in its own pixel format; an icon as 32 bits
// with alpha; a metafile drawn on white at its own size. Transparency comes from an icon's mask
// or alpha, a PNG's alpha or transparent colour, and what a GIF's first frame leaves uncovered
// when drawn.
DecodedPicture DecodePicture(TGraphic& graphic);

}  // namespace tessel::tool
