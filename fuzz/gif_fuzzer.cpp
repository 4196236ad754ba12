// GIF files from arbitrary bytes: whatever TGIFPicture::LoadStream makes of them (also after it
// fails part way) must be safe to draw still, tiled and through the frames' masks, to dither,
// and to turn into its snapshot as DrawGraphic does.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "tessel/Tessel.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

// Drawing is refused by the picture's own rules (no colour table, sizes the platform will not
// allocate); those refusals are exceptions and fine.
template <typename Action>
void Try(Action action) {
  try {
    action();
  } catch (const tessel::Exception&) {
  }
}

// A few bytes can make a picture huge: a frame of 2^31 - 1 pixels is legal and its transparent
// fill writes every byte, and drawing costs in proportion to the logical screen. Frames are held
// to this many pixels (larger ones are refused at load), and only screens as small are drawn.
constexpr uint32_t kPixelBudget = uint32_t{1} << 20;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  if (!tessel::LibraryStarted()) tessel::LibraryStartup();
  tessel::MaxFramePixels = kPixelBudget;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tessel::TMemoryStream stream(std::vector<uint8_t>(data, data + size));
  auto gif = std::make_unique<tessel::TGIFPicture>();
  Try([&] { gif->LoadStream(stream); });
  if (gif->IsEmpty() || uint64_t(gif->WidthOf()) * uint64_t(gif->HeightOf()) > kPixelBudget)
    return 0;

  tessel::TBitmap surface;
  surface.SetPixelFormat(tessel::TPixelFormat::pf32bit);
  surface.SetSize(16, 12);
  // The last frame still and through its mask, then, in a copy that builds its frames afresh,
  // tiled and dithered.
  gif->PaintOptions = tessel::dpTransparent;
  gif->StillFrame = gif->FrameCount() - 1;
  Try([&] { gif->Render(surface.Canvas(), {1, 1, 15, 11}); });
  Try([&] {
    tessel::TGIFPicture copy;
    copy.CopyFrom(gif.get());
    copy.PaintOptions = tessel::dpTransparent | tessel::dpTile | tessel::dpDither;
    copy.StillFrame = copy.FrameCount() - 1;
    copy.Render(surface.Canvas(), {-3, 2, 12, 9});
  });

  // What DrawGraphic does: the snapshot, its corner colour transparent, once the picture is gone.
  Try([&] {
    tessel::TBitmap bitmap;
    bitmap.CopyFrom(gif.get());
    gif.reset();
    if (bitmap.IsEmpty()) return;
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(bitmap.Canvas().Pixel(0, 0));
    surface.Canvas().StretchDraw({0, 0, 16, 12}, &bitmap);
  });
  return 0;
}
