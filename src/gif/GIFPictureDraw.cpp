// Drawing a GIF picture as a TGraphic: still frames, the logical-screen snapshot that copies into
// bitmaps, tiling, the picture's palette and its size.

#include <cstdint>
#include <mutex>

#include "gif/GIFException.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "graphics/ColorCube.h"
#include "graphics/PaletteDisplay.h"
#include "graphics/TileWalk.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Canvas.h"

namespace tessel {

namespace {

// Clears a re-entrancy flag on every way out.
class FlagGuard {
 public:
  // The flag goes true here, so a nested call that tests it sees the outer one still running.
  explicit FlagGuard(bool& flag) : flag_(flag) { flag_ = true; }
  ~FlagGuard() { flag_ = false; }
  FlagGuard(const FlagGuard&) = delete;
  FlagGuard& operator=(const FlagGuard&) = delete;

 private:
  bool& flag_;
};

}  // namespace

// Dithering needs dpDither; with dpDitherOnPalette also set it further needs PaletteDisplay() to
// be true.
bool TGIFPicture::ShouldDither() const {
  if (!(PaintOptions & dpDither)) return false;
  if (!(PaintOptions & dpDitherOnPalette)) return true;
  return PaletteDisplay();
}

// A nested call or an empty picture draws nothing. One frame, or no animation, draws a still
// frame; otherwise a held snapshot is tiled, or under PainterLock a painter draws straight onto
// the canvas or into a fresh snapshot that is then tiled.
void TGIFPicture::Render(TCanvas& canvas, const platform::RECT& rect) {
  if (InRender || IsEmpty()) return;
  const FlagGuard rendering(InRender);

  const int32_t frames = FrameList().Count();
  if (frames == 1 || !(PaintOptions & dpAnimate)) {
    // An out-of-range StillFrame falls back to the first frame: StillFrame 5 with 3 frames draws
    // frame 0.
    const int32_t still = StillFrame >= 0 && StillFrame < frames ? StillFrame : 0;
    FrameList().FrameAt(still).PaintFrame(canvas, rect, (PaintOptions & dpTransparent) != 0,
                                          (PaintOptions & dpTile) != 0);
    return;
  }
  if (Snapshot && !(PaintOptions & dpPaintDirect)) {
    TileInto(canvas, rect, SnapshotBitmap());
    return;
  }

  const std::lock_guard painters(PainterLock);
  // This also drops the snapshot, so NewSnapshot below builds a new one.
  StopActivePainter();
  if (PaintOptions & dpPaintDirect) {
    LaunchPainter(canvas, rect);
    return;
  }
  TBitmap& snapshot = NewSnapshot();
  const platform::RECT screen{0, 0, WidthOf(), HeightOf()};
  // What lay under the picture shows through its transparent parts.
  snapshot.Canvas().CopyRect(screen, canvas, rect);
  LaunchPainter(snapshot.Canvas(), screen);
  TileInto(canvas, rect, &snapshot);
}

void TGIFPicture::LaunchPainter(TCanvas& canvas, const platform::RECT& rect) {
  if (rect.left >= rect.right || rect.top >= rect.bottom) return;
  // Until frames are timed on a painter, an animation shows its first frame.
  FrameList().FrameAt(0).PaintFrame(canvas, rect, (PaintOptions & dpTransparent) != 0, false);
}

void TGIFPicture::TileInto(TCanvas& canvas, const platform::RECT& rect, TBitmap* bitmap) {
  if (!bitmap) return;
  if (!(PaintOptions & dpTile)) {
    canvas.StretchDraw(rect, bitmap);
    return;
  }
  // Cells have the logical screen's size; a screen without extent is drawn once.
  const int32_t width = WidthOf();
  const int32_t height = HeightOf();
  if (width <= 0 || height <= 0) {
    canvas.StretchDraw(rect, bitmap);
    return;
  }
  // Each cell handed back is filled by stretching the whole bitmap into it; the canvas's visible
  // area goes along to ForEachTile.
  ForEachTile(rect.left, rect.top, rect.right, rect.bottom, width, height, width, height,
              VisibleArea(canvas),
              [&](const platform::RECT& cell) { canvas.StretchDraw(cell, bitmap); });
}

// An empty picture yields null; otherwise the held snapshot, or a new one showing the first frame:
// copied from its rendered bitmap when screen-sized, else painted into a screen-sized bitmap given
// the picture's palette.
TBitmap* TGIFPicture::SnapshotBitmap() {
  if (IsEmpty()) return nullptr;
  if (Snapshot) return Snapshot.get();
  TBitmap& snapshot = CreateSnapshot();
  TGIFSubImage& first = FrameList().FrameAt(0);
  if (first.Descriptor.ImageWidth == WidthOf() && first.Descriptor.ImageHeight == HeightOf()) {
    snapshot.CopyFrom(first.RenderFrame());
  } else {
    snapshot.ChangePalette(PaletteOf());
    snapshot.SetSize(WidthOf(), HeightOf());
    first.PaintFrame(snapshot.Canvas(), {0, 0, WidthOf(), HeightOf()}, false, false);
  }
  return Snapshot.get();
}

// Unlike SnapshotBitmap nothing is painted: the result is a blank screen-sized bitmap with the
// picture's palette, or the snapshot already held.
TBitmap& TGIFPicture::NewSnapshot() {
  if (Snapshot) return *Snapshot;
  TBitmap& snapshot = CreateSnapshot();
  snapshot.ChangePalette(PaletteOf());
  snapshot.SetSize(WidthOf(), HeightOf());
  return snapshot;
}

TBitmap& TGIFPicture::CreateSnapshot() {
  Snapshot = std::make_unique<TBitmap>();
  // Every drawing into the snapshot reaches the picture's owner.
  Snapshot->OnChange = [this](TPersistent* sender) { NotifyChanged(sender); };
  return *Snapshot;
}

void TGIFPicture::DropSnapshot() {
  Snapshot.reset();
}

// The lock is released before the snapshot is dropped; StopPainters does the same and also empties
// PainterList.
void TGIFPicture::StopActivePainter() {
  {
    const std::lock_guard painters(PainterLock);
    ActivePainter = nullptr;
  }
  DropSnapshot();
}

void TGIFPicture::StopPainters() {
  {
    const std::lock_guard painters(PainterLock);
    PainterList.clear();
    ActivePainter = nullptr;
  }
  DropSnapshot();
}

// Tries the snapshot's palette, the cached ScreenPalette, a colour cube when dithering, then the
// global table; only the cube and global palettes are cached. Without global colours the first
// frame's palette is used, and an empty picture gives null.
platform::HPALETTE TGIFPicture::PaletteOf() {
  // A first frame without colours asks the picture back: there is no colour table at all.
  if (InPaletteQuery) RaiseGIFError(gifmsg::kNoColorTable);
  const FlagGuard querying(InPaletteQuery);
  if (Snapshot) {
    if (platform::HPALETTE palette = Snapshot->PaletteOf()) return palette;
  }
  if (ScreenPalette) return ScreenPalette.get();
  if (ShouldDither()) {
    ScreenPalette = CubePalette();
    return ScreenPalette.get();
  }
  if (FileHeader().GlobalColors().EntryCount() == 0) {
    return IsEmpty() ? nullptr : FrameList().FrameAt(0).FramePaletteOf();
  }
  ScreenPalette = FileHeader().GlobalColors().MakePalette();
  return ScreenPalette.get();
}

// The picture takes over the handle in ScreenPalette; passing the held one again does nothing. The
// snapshot is dropped and a change reported only when it exists with another palette.
void TGIFPicture::ChangePalette(platform::HPALETTE palette) {
  if (palette == ScreenPalette.get()) return;
  ScreenPalette.reset(palette);
  if (!Snapshot || Snapshot->PaletteOf() == palette) return;
  DropSnapshot();
  SetPaletteModified(true);
  NotifyChanged(this);
}

// Every frame must fit first: a frame at left 10, width 50 makes 59 fail with kWidthTooSmall and
// 60 pass. An unchanged width returns without notifying.
void TGIFPicture::ResizeWidth(int32_t value) {
  for (int32_t i = 0; i < FrameList().Count(); ++i) {
    const TGIFImageDescriptor& d = FrameList().FrameAt(i).Descriptor;
    if (value < d.ImageLeft + d.ImageWidth) RaiseGIFError(gifmsg::kWidthTooSmall);
  }
  if (value < 0 || value > UINT16_MAX) RaiseGIFError(gifmsg::kExceedsScreen);
  if (value == WidthOf()) return;
  FileHeader().ScreenDescriptor.ScreenWidth = static_cast<uint16_t>(value);
  DropSnapshot();
  NotifyChanged(this);
}

void TGIFPicture::ResizeHeight(int32_t value) {
  for (int32_t i = 0; i < FrameList().Count(); ++i) {
    const TGIFImageDescriptor& d = FrameList().FrameAt(i).Descriptor;
    if (value < d.ImageTop + d.ImageHeight) RaiseGIFError(gifmsg::kHeightTooSmall);
  }
  if (value < 0 || value > UINT16_MAX) RaiseGIFError(gifmsg::kExceedsScreen);
  if (value == HeightOf()) return;
  FileHeader().ScreenDescriptor.ScreenHeight = static_cast<uint16_t>(value);
  DropSnapshot();
  NotifyChanged(this);
}

// A bitmap receives the snapshot, the first frame on the logical screen; other targets go to
// TGraphic.
void TGIFPicture::CopyTo(TPersistent* target) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(target)) {
    bitmap->CopyFrom(SnapshotBitmap());
    return;
  }
  TGraphic::CopyTo(target);
}

}  // namespace tessel
