#include "gif/ModelPictures.h"

#include <cstring>
#include <memory>

#include "gif/GIFExtensions.h"

namespace tessel::test {

namespace {

std::vector<platform::RGBQUAD> Quads(const std::vector<Rgba>& colors) {
  std::vector<platform::RGBQUAD> quads;
  for (const Rgba& c : colors) quads.push_back({c.b, c.g, c.r, 0});
  return quads;
}

}  // namespace

TGIFSubImage& AddFrame(TGIFPicture& image, const FrameSpec& spec) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(spec.left, spec.top, spec.picture.width, spec.picture.height);
  std::memcpy(frame->Pixels(), spec.picture.indices.data(), spec.picture.indices.size());
  if (spec.localColors) frame->LocalColors().TakeColorTable(Quads(spec.picture.palette));
  if (spec.transparent) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetTransparentIndex(*spec.transparent);
    control->SetTransparencyOn(true);
    frame->FrameExtensions().Add(std::move(control));
  }
  TGIFSubImage& added = *frame;
  image.Add(std::move(frame));
  return added;
}

void SetGlobalColors(TGIFPicture& image, const std::vector<Rgba>& colors) {
  image.FileHeader().GlobalColors().TakeColorTable(Quads(colors));
}

platform::COLORREF FrameColor(const FrameSpec& spec, int32_t x, int32_t y) {
  const uint8_t index = spec.picture.At(x, y);
  if (index >= spec.picture.palette.size()) return platform::RGB(0, 0, 0);
  const Rgba& c = spec.picture.palette[index];
  return platform::RGB(c.r, c.g, c.b);
}

bool IsTransparentPixel(const FrameSpec& spec, int32_t x, int32_t y) {
  return spec.transparent && spec.picture.At(x, y) == *spec.transparent;
}

}  // namespace tessel::test
