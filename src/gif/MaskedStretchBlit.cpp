/*
 * Draws a source through a monochrome mask. When the sizes match it uses MaskBlt directly;
 * otherwise it uses two stretched raster operations built from scratch contexts and bitmaps. The
 * scratch objects are held by unique pointers, so they are released when the function returns or
 * throws, and a guard puts back the destination's text and background colours.
 */
#include "gif/MaskedStretchBlit.h"

#include <memory>

#include "tessel/platform/Palette.h"
#include "tessel/platform/Raster.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

namespace {

// Turns a failed context or bitmap creation into EOutOfResources, so later steps never see null.
std::unique_ptr<platform::DC> NewContext() {
  std::unique_ptr<platform::DC> dc = platform::CreateCompatibleDC(nullptr);
  if (!dc) OutOfResources();
  return dc;
}

std::unique_ptr<platform::Bitmap> NewBitmap(int32_t width, int32_t height, uint16_t bits) {
  std::unique_ptr<platform::Bitmap> bitmap = platform::CreateBitmap(width, height, bits);
  if (!bitmap) OutOfResources();
  return bitmap;
}

// Restores a context's text and background colours when the drawing is done or fails.
class ColorsGuard {
 public:
  // With black text and a white background, a monochrome source copied onto a colour target comes
  // out black for 0 bits and white for 1 bits. The previous colours are kept so the destructor can
  // restore them.
  explicit ColorsGuard(platform::HDC dc)
      : dc_(dc),
        text_(platform::SetTextColor(dc, platform::RGB(0, 0, 0))),
        background_(platform::SetBkColor(dc, platform::RGB(255, 255, 255))) {}
  ~ColorsGuard() {
    platform::SetTextColor(dc_, text_);
    platform::SetBkColor(dc_, background_);
  }
  ColorsGuard(const ColorsGuard&) = delete;
  ColorsGuard& operator=(const ColorsGuard&) = delete;

 private:
  platform::HDC dc_;
  platform::COLORREF text_;
  platform::COLORREF background_;
};

}  // namespace

bool MaskedStretchBlit(platform::HDC destination, int32_t x, int32_t y, int32_t width,
                       int32_t height, platform::HDC source, int32_t sourceX, int32_t sourceY,
                       int32_t sourceWidth, int32_t sourceHeight, platform::HBITMAP mask,
                       int32_t maskX, int32_t maskY) {
  if (width == sourceWidth && height == sourceHeight) {
    // Mask bit 1 takes the foreground operation, which keeps the destination; bit 0 takes the
    // background one, which copies the source.
    platform::MaskBlt(destination, x, y, width, height, source, sourceX, sourceY, mask, maskX,
                      maskY, platform::MAKEROP4(platform::DSTCOPY, platform::SRCCOPY));
    return true;
  }

  // Stretched: black out the opaque pixels of the destination through the mask, then OR in the
  // source with its transparent pixels blacked out.
  const std::unique_ptr<platform::DC> maskDc = NewContext();
  platform::SelectObject(maskDc.get(), mask);

  const std::unique_ptr<platform::Bitmap> inverted = NewBitmap(sourceWidth, sourceHeight, 1);
  const std::unique_ptr<platform::DC> invertedDc = NewContext();
  platform::SelectObject(invertedDc.get(), inverted.get());
  // NOTSRCCOPY flips the mask, so opaque pixels become 1 and transparent ones 0.
  platform::BitBlt(invertedDc.get(), 0, 0, sourceWidth, sourceHeight, maskDc.get(), maskX, maskY,
                   platform::NOTSRCCOPY);

  const std::unique_ptr<platform::Bitmap> work = NewBitmap(sourceWidth, sourceHeight, 32);
  const std::unique_ptr<platform::DC> workDc = NewContext();
  platform::SelectObject(workDc.get(), work.get());
  platform::SelectPalette(workDc.get(),
                          source->palette ? source->palette : platform::SystemPalette16(), true);
  platform::RealizePalette(workDc.get());
  platform::BitBlt(workDc.get(), 0, 0, sourceWidth, sourceHeight, invertedDc.get(), 0, 0,
                   platform::SRCCOPY);
  // The inverted mask copied into the colour work bitmap is white on opaque pixels and black on
  // transparent ones, so ANDing the source leaves source colours where opaque and black elsewhere.
  platform::BitBlt(workDc.get(), 0, 0, sourceWidth, sourceHeight, source, sourceX, sourceY,
                   platform::SRCAND);

  const ColorsGuard colors(destination);
  // The mask stretches to white on transparent pixels and black on opaque ones, so the AND blacks
  // out only where the source will land. The OR below then fills those pixels, and its black
  // leaves the rest untouched.
  platform::StretchBlt(destination, x, y, width, height, maskDc.get(), maskX, maskY, sourceWidth,
                       sourceHeight, platform::SRCAND);
  platform::StretchBlt(destination, x, y, width, height, workDc.get(), 0, 0, sourceWidth,
                       sourceHeight, platform::SRCPAINT);
  return true;
}

}  // namespace tessel
