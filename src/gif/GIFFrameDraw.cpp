// Drawing one frame: at its place within a rectangle that stands for the logical screen, or into a
// rectangle of its own, stretched or tiled, through its mask or opaque.

#include <cstdint>
#include <memory>

#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "graphics/TileWalk.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/platform/MulDiv.h"
#include "tessel/platform/Raster.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

namespace {

// A tiling step: the logical screen's extent, or the frame's own reach when the screen has no
// extent (a step of 0 would never leave the first cell).
int32_t TileStep(int32_t screen, int32_t frameReach) {
  return screen > 0 ? screen : frameReach;
}

}  // namespace

void TGIFSubImage::PaintFrame(TCanvas& canvas, const platform::RECT& rect, bool transparent,
                              bool tile) {
  if (tile) {
    StretchFrame(canvas, rect, transparent, true);
  } else {
    StretchFrame(canvas, MapFrameRect(rect), transparent, false);
  }
}

platform::RECT TGIFSubImage::MapFrameRect(const platform::RECT& rect) {
  const int32_t width = Coordinate(int64_t{rect.right} - rect.left);
  const int32_t height = Coordinate(int64_t{rect.bottom} - rect.top);
  const int32_t screenWidth = OwnerImage()->WidthOf();
  const int32_t screenHeight = OwnerImage()->HeightOf();
  const int32_t left = Descriptor.ImageLeft;
  const int32_t top = Descriptor.ImageTop;
  return {Coordinate(int64_t{rect.left} + platform::MulDiv(left, width, screenWidth)),
          Coordinate(int64_t{rect.top} + platform::MulDiv(top, height, screenHeight)),
          Coordinate(int64_t{rect.left} +
                     platform::MulDiv(left + Descriptor.ImageWidth, width, screenWidth)),
          Coordinate(int64_t{rect.top} +
                     platform::MulDiv(top + Descriptor.ImageHeight, height, screenHeight))};
}

void TGIFSubImage::StretchFrame(TCanvas& canvas, const platform::RECT& rect, bool transparent,
                                bool tile) {
  const bool masked = transparent && HasTransparency() && HasFrameMask();
  TBitmap* bitmap = RenderFrame();
  if (!bitmap) return;
  const int32_t width = Descriptor.ImageWidth;
  const int32_t height = Descriptor.ImageHeight;

  // Every cell of a tiling, or the rectangle itself.
  const auto forEachCell = [&](const auto& draw) {
    if (!tile) {
      draw(rect);
      return;
    }
    ForEachTile(int64_t{rect.left} + Descriptor.ImageLeft, int64_t{rect.top} + Descriptor.ImageTop,
                rect.right, rect.bottom, width, height,
                TileStep(OwnerImage()->WidthOf(), Descriptor.ImageLeft + width),
                TileStep(OwnerImage()->HeightOf(), Descriptor.ImageTop + height),
                VisibleArea(canvas), draw);
  };

  if (!masked) {
    forEachCell([&](const platform::RECT& cell) { canvas.StretchDraw(cell, bitmap); });
    return;
  }
  const std::unique_ptr<platform::DC> source = platform::CreateCompatibleDC(nullptr);
  if (!source) OutOfResources();
  platform::SelectObject(source.get(), bitmap->HandleOf());
  // A canvas whose image is shared takes a private copy before its DC is drawn on.
  canvas.Changing();
  platform::HDC destination = canvas.Handle();
  forEachCell([&](const platform::RECT& cell) {
    if (!platform::MaskedStretchBlt(destination, cell.left, cell.top,
                                    Coordinate(int64_t{cell.right} - cell.left),
                                    Coordinate(int64_t{cell.bottom} - cell.top), source.get(), 0, 0,
                                    width, height, FrameMask.get(), 0, 0)) {
      OutOfResources();
    }
  });
  canvas.Changed();
}

}  // namespace tessel
