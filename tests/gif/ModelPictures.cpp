/*
 * Builds GIF pictures directly through the model instead of from file bytes. A frame is given its
 * bounds, index pixels, an optional local colour table and an optional graphic control extension
 * for transparency. The remaining helpers predict what a frame pixel should look like, so drawing
 * tests can build expected output. They also fill a 24-bit bitmap from a colour picture.
 */
#include "gif/ModelPictures.h"

#include <cstring>
#include <memory>

#include "gif/GIFExtensions.h"

namespace tessel::test {

namespace {

// RGBQUAD stores blue, green, red and a reserved byte, so the channels are reordered, alpha is
// dropped and the reserved byte is 0.
std::vector<platform::RGBQUAD> Quads(const std::vector<Rgba>& colors) {
  std::vector<platform::RGBQUAD> quads;
  for (const Rgba& c : colors) quads.push_back({c.b, c.g, c.r, 0});
  return quads;
}

}  // namespace

TGIFSubImage& AddFrame(TGIFPicture& image, const FrameSetup& setup) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(setup.left, setup.top, setup.picture.width, setup.picture.height);
  // Copies indices.size() bytes into the frame, so the setup's indices must hold exactly width *
  // height entries for the bounds just set.
  std::memcpy(frame->Pixels(), setup.picture.indices.data(), setup.picture.indices.size());
  if (setup.localColors) frame->LocalColors().TakeColorTable(Quads(setup.picture.palette));
  // Transparency is carried by a graphic control extension that the frame owns. It is added only
  // when a transparent index is given.
  if (setup.transparent) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetTransparentIndex(*setup.transparent);
    control->SetTransparencyOn(true);
    frame->FrameExtensions().Add(std::move(control));
  }
  // The reference is taken before the unique_ptr moves into the picture, which owns the frame from
  // then on.
  TGIFSubImage& added = *frame;
  image.Add(std::move(frame));
  return added;
}

void SetGlobalColors(TGIFPicture& image, const std::vector<Rgba>& colors) {
  image.FileHeader().GlobalColors().TakeColorTable(Quads(colors));
}

platform::COLORREF FrameColor(const FrameSetup& setup, int32_t x, int32_t y) {
  const uint8_t index = setup.picture.At(x, y);
  // An index past the palette gives black; for example, index 5 with a 3-colour palette gives
  // RGB(0, 0, 0).
  if (index >= setup.picture.palette.size()) return platform::RGB(0, 0, 0);
  const Rgba& c = setup.picture.palette[index];
  return platform::RGB(c.r, c.g, c.b);
}

bool IsTransparentPixel(const FrameSetup& setup, int32_t x, int32_t y) {
  // False whenever the setup has no transparent index, whatever the pixel holds.
  return setup.transparent && setup.picture.At(x, y) == *setup.transparent;
}

void FillBitmap(TBitmap& bitmap, const Picture& picture) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(picture.width, picture.height);
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      const Rgba& c = picture.At(x, y);
      // Pixels are set one at a time through the canvas, so this works for any picture size.
      bitmap.Canvas().SetPixel(x, y, platform::RGB(c.r, c.g, c.b));
    }
}

}  // namespace tessel::test
