#include "DecodedPicture.h"

#include <algorithm>
#include <vector>

#include "BitmapOutput.h"
#include "IconPixels.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::tool {

namespace {

std::unique_ptr<TBitmap> GreyBitmap(int32_t width, int32_t height,
                                    const std::vector<uint8_t>& levels) {
  auto bitmap = std::make_unique<TBitmap>();
  AssignGrey(*bitmap, width, height, levels);
  return bitmap;
}

// An icon cannot be copied into a bitmap, so its handle's pixels are taken instead. A loaded,
// non-empty icon always has a handle (HandleOf raises when it cannot make one).
DecodedPicture DecodeIcon(TIcon& icon) {
  const IconPixels pixels = PixelsOf(*icon.HandleOf());
  DecodedPicture decoded;
  AssignBgra(*decoded.bitmap, pixels.width, pixels.height, pixels.bgra);
  decoded.transparency = GreyBitmap(pixels.width, pixels.height, TransparencyOf(pixels));
  return decoded;
}

// A PNG's alpha mask as it is, or its single transparent colour as 255 on the pixels of that
// colour.
std::unique_ptr<TBitmap> PngTransparency(TKAUPNG& png, TBitmap& main) {
  if (png.HasAlpha) {
    auto mask = std::make_unique<TBitmap>();
    mask->CopyFrom(&png.AlphaBitmap());
    return mask;
  }
  if (!main.IsTransparent()) return nullptr;
  const platform::COLORREF key = main.TransparentColor();
  const platform::Bitmap& surface = *main.HandleOf();
  std::vector<uint8_t> levels;
  levels.reserve(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
  for (int32_t y = 0; y < surface.height; ++y) {
    for (int32_t x = 0; x < surface.width; ++x)
      levels.push_back(platform::PixelColor(surface, x, y) == key ? 255 : 0);
  }
  return GreyBitmap(surface.width, surface.height, levels);
}

// The first frame drawn through its mask once over black and once over white: the pixels that
// differ are those it leaves transparent. Null when the frame covers every pixel.
std::unique_ptr<TBitmap> GifTransparency(TGIFPicture& gif) {
  const TGIFFrameInfo first = gif.FrameInfo(0);
  const int32_t width = gif.WidthOf();
  const int32_t height = gif.HeightOf();
  const bool coversScreen = first.HasImage && first.Left == 0 && first.Top == 0 &&
                            first.Width >= width && first.Height >= height;
  if (coversScreen && first.TransparentIndex < 0) return nullptr;

  const TGIFPaintOptions options = gif.PaintOptions;
  const int32_t still = gif.StillFrame;
  gif.PaintOptions = dpTransparent;
  gif.StillFrame = 0;
  struct Restore {
    TGIFPicture& gif;
    TGIFPaintOptions options;
    int32_t still;
    ~Restore() {
      gif.PaintOptions = options;
      gif.StillFrame = still;
    }
  } restore{gif, options, still};
  TBitmap over[2];
  const platform::COLORREF backgrounds[2] = {platform::RGB(0, 0, 0), platform::RGB(255, 255, 255)};
  for (int i = 0; i < 2; ++i) {
    over[i].SetPixelFormat(TPixelFormat::pf24bit);
    over[i].SetSize(width, height);
    over[i].Canvas().brush.color = backgrounds[i];
    over[i].Canvas().FillRect({0, 0, width, height});
    gif.Render(over[i].Canvas(), {0, 0, width, height});
  }
  const platform::Bitmap& black = *over[0].HandleOf();
  const platform::Bitmap& white = *over[1].HandleOf();
  std::vector<uint8_t> levels(static_cast<size_t>(width) * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* b = black.Row(y);
    const uint8_t* w = white.Row(y);
    uint8_t* out = levels.data() + static_cast<size_t>(y) * static_cast<size_t>(width);
    for (int32_t x = 0; x < width; ++x, b += 3, w += 3) out[x] = std::equal(b, b + 3, w) ? 0 : 255;
  }
  return GreyBitmap(width, height, levels);
}

}  // namespace

DecodedPicture DecodePicture(TGraphic& graphic) {
  if (auto* icon = dynamic_cast<TIcon*>(&graphic)) return DecodeIcon(*icon);
  DecodedPicture decoded;
  if (auto* metafile = dynamic_cast<TMetafile*>(&graphic)) {
    // As DrawGraphic does: a white 24-bit bitmap of the metafile's size, the metafile on it.
    decoded.bitmap->SetPixelFormat(TPixelFormat::pf24bit);
    decoded.bitmap->SetSize(metafile->WidthOf(), metafile->HeightOf());
    decoded.bitmap->Canvas().Draw(0, 0, metafile);
    return decoded;
  }
  decoded.bitmap->CopyFrom(&graphic);
  if (auto* png = dynamic_cast<TKAUPNG*>(&graphic)) {
    decoded.transparency = PngTransparency(*png, *decoded.bitmap);
  } else if (auto* gif = dynamic_cast<TGIFPicture*>(&graphic)) {
    decoded.transparency = GifTransparency(*gif);
  }
  return decoded;
}

}  // namespace tessel::tool
