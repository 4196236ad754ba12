/*
 * TBitmap keeps its pixels, palette, size and transparency mask in a TBitmapImage that copies
 * share. CopyFrom hands over the same image, and Changing clones it before a change while another
 * bitmap still holds it, so writes touch an image this bitmap alone owns. Swaps of the shared
 * pointer happen under one library-wide mutex. MakeHandle builds the surface lazily from the
 * stored size and pending pixel format. The canvas context, which selects that surface and the
 * palette, is freed whenever either is replaced, so the next drawing selects the new one.
 */
#include "tessel/graphics/Bitmap.h"

#include <array>
#include <mutex>

#include "graphics/BitmapFile.h"
#include "graphics/PixelFormats.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/Raster.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

// The library-wide lock for bitmap images: bitmaps that share an image may live on the GIF
// painter thread and on the user-interface thread.
std::mutex& BitmapImageLock() {
  static std::mutex lock;
  return lock;
}

std::unique_ptr<TGraphic> CreateBitmap() {
  return std::make_unique<TBitmap>();
}

// Selects a palette into a DC for the lifetime of the guard and realises it.
class PaletteSelection {
 public:
  // A null palette leaves the context alone and makes the destructor do nothing.
  PaletteSelection(platform::HDC dc, platform::HPALETTE palette) : dc_(dc) {
    if (!palette) return;
    previous_ = platform::SelectPalette(dc, palette, true);
    platform::RealizePalette(dc);
    selected_ = true;
  }
  ~PaletteSelection() {
    if (selected_) platform::SelectPalette(dc_, previous_, true);
  }
  PaletteSelection(const PaletteSelection&) = delete;
  PaletteSelection& operator=(const PaletteSelection&) = delete;

 private:
  platform::HDC dc_;
  platform::HPALETTE previous_ = nullptr;
  bool selected_ = false;
};

}  // namespace

// The canvas of a bitmap: its DC selects the bitmap's current handle, and drawing on it first
// gives the bitmap an unshared image.
class TBitmap::BitmapCanvas : public TCanvas {
 public:
  explicit BitmapCanvas(TBitmap& bitmap) : bitmap_(bitmap) {}
  // Drops the cached handle together with the context, so the canvas keeps no context selecting a
  // surface or palette that is about to be replaced.
  void FreeContext() {
    handle_ = nullptr;
    dc_.reset();
  }

 protected:
  // Runs MakeHandle first so a sized bitmap has a surface to select; a bitmap of zero size gets a
  // context with no bitmap selected.
  void CreateHandle() override {
    bitmap_.MakeHandle();
    dc_ = platform::CreateCompatibleDC(nullptr);
    if (!dc_) OutOfResources();
    if (bitmap_.image_->handle) platform::SelectObject(dc_.get(), bitmap_.image_->handle.get());
    if (platform::HPALETTE palette = bitmap_.PaletteOf()) {
      platform::SelectPalette(dc_.get(), palette, true);
      platform::RealizePalette(dc_.get());
    }
    handle_ = dc_.get();
  }

 private:
  TBitmap& bitmap_;
  std::unique_ptr<platform::DC> dc_;
};

const TGraphicClass& TBitmap::StaticClass() {
  static const TGraphicClass bitmapClass{"TBitmap", &TGraphic::StaticClass(), &CreateBitmap};
  return bitmapClass;
}

TBitmap::TBitmap() : image_(std::make_shared<TBitmapImage>()) {}

// The canvas context is freed before the image reference is dropped, since it may still select
// this image's surface.
TBitmap::~TBitmap() {
  FreeCanvasContext();
  const std::lock_guard guard(BitmapImageLock());
  image_.reset();
}

void TBitmap::FreeCanvasContext() {
  if (canvas_) static_cast<BitmapCanvas&>(*canvas_).FreeContext();
}

void TBitmap::ReplaceImage(std::shared_ptr<TBitmapImage> image) {
  FreeCanvasContext();
  const std::lock_guard guard(BitmapImageLock());
  image_ = std::move(image);
}

// A sole owner changes its image in place. Otherwise the size, surface and palette are deep-copied
// into a fresh image, and the cached mask is left to be rebuilt on demand. The copy is made under
// the lock but installed only after the block ends, because ReplaceImage takes the same
// non-recursive mutex.
void TBitmap::Changing() {
  std::shared_ptr<TBitmapImage> copy;
  {
    const std::lock_guard guard(BitmapImageLock());
    if (image_.use_count() <= 1) return;
    copy = std::make_shared<TBitmapImage>();
    copy->width = image_->width;
    copy->height = image_->height;
    if (image_->handle) {
      copy->handle = platform::CopyBitmap(*image_->handle);
      if (!copy->handle) OutOfResources();
    }
    if (image_->palette) copy->palette = std::make_unique<platform::Palette>(*image_->palette);
  }
  ReplaceImage(std::move(copy));
}

void TBitmap::MakeHandle() {
  TBitmapImage& image = *image_;
  // Does nothing when a surface already exists or when either size is zero or negative.
  if (image.handle || image.width <= 0 || image.height <= 0) return;
  image.handle = CreateSurface(pendingFormat_, image.width, image.height);
  if (!image.handle) OutOfResources();
  platform::ExpectFullWrite(*image.handle);
  // A bitmap sized before it has a canvas starts white; later growth takes the brush colour.
  FillSurface(*image.handle, 0, 0, image.width, image.height,
              canvas_ ? canvas_->brush.color : platform::RGB(255, 255, 255));
}

void TBitmap::CopyFrom(TPersistent* source) {
  // Another TBitmap's image is shared rather than copied, together with its transparency settings
  // and pending format, and copying from itself does nothing. A null source gives a fresh empty
  // image, and any other class goes to the base copy.
  if (auto* bitmap = dynamic_cast<TBitmap*>(source)) {
    if (bitmap == this) return;
    std::shared_ptr<TBitmapImage> shared;
    {
      const std::lock_guard guard(BitmapImageLock());
      shared = bitmap->image_;
    }
    ReplaceImage(std::move(shared));
    transparent_ = bitmap->transparent_;
    transparentColor_ = bitmap->transparentColor_;
    transparentMode_ = bitmap->transparentMode_;
    pendingFormat_ = bitmap->pendingFormat_;
    if (PaletteOf()) SetPaletteModified(true);
    NotifyChanged(this);
    return;
  }
  if (!source) {
    ReplaceImage(std::make_shared<TBitmapImage>());
    NotifyChanged(this);
    return;
  }
  TGraphic::CopyFrom(source);
}

void TBitmap::NotifyChanged(TPersistent* sender) {
  // The cached mask is dropped only when this bitmap alone holds the image; a shared image keeps
  // the mask that the other holders read.
  if (image_.use_count() <= 1) image_->mask.reset();
  TGraphic::NotifyChanged(sender);
}

// Draws nothing for a bitmap without a surface or for a canvas without a context. The whole
// surface is stretched into `rect`, keyed on its transparent colour when the bitmap is transparent
// and with the canvas copy mode otherwise.
void TBitmap::Render(TCanvas& canvas, const platform::RECT& rect) {
  if (IsEmpty()) return;
  MakeHandle();
  platform::HDC dst = canvas.Handle();
  if (!dst) return;
  canvas.RequireState();
  const std::unique_ptr<platform::DC> source = platform::CreateCompatibleDC(nullptr);
  if (!source) OutOfResources();
  platform::Bitmap& surface = *image_->handle;
  platform::SelectObject(source.get(), &surface);
  const PaletteSelection destinationPalette(dst, PaletteOf());

  const int destinationBits = platform::GetDeviceCaps(dst, platform::BITSPIXEL) *
                              platform::GetDeviceCaps(dst, platform::PLANES);
  // Uses halftone only when the device has 8 bits or fewer and fewer than the surface, e.g. an
  // 8-bit display showing a 24-bit surface. A monochrome surface on a deeper device keeps the
  // context's current mode.
  if (destinationBits <= 8 && destinationBits < surface.bitsPerPixel) {
    platform::SetStretchBltMode(dst, platform::HALFTONE);
  } else if (!Monochrome()) {
    platform::SetStretchBltMode(dst, platform::COLORONCOLOR);
  }

  const int32_t width = rect.right - rect.left;
  const int32_t height = rect.bottom - rect.top;
  if (IsTransparent()) {
    platform::TransparentBlt(dst, rect.left, rect.top, width, height, source.get(), 0, 0,
                             surface.width, surface.height, TransparentColor());
  } else {
    platform::StretchBlt(dst, rect.left, rect.top, width, height, source.get(), 0, 0, surface.width,
                         surface.height, canvas.copyMode);
  }
}

bool TBitmap::IsEmpty() {
  return !image_->handle;
}

int32_t TBitmap::HeightOf() {
  return image_->height;
}

int32_t TBitmap::WidthOf() {
  return image_->width;
}

// For surfaces of 8 bits or fewer, a palette is built from the surface's colour table on first
// request and stored in the image, so sharers see it too. Deeper surfaces return null unless a
// palette was set.
platform::HPALETTE TBitmap::PaletteOf() {
  TBitmapImage& image = *image_;
  if (!image.palette && image.handle && image.handle->bitsPerPixel <= 8)
    image.palette = MakePalette(platform::ColorTableOf(*image.handle));
  return image.palette.get();
}

void TBitmap::SetPalette(std::unique_ptr<platform::Palette> palette) {
  // Unshares first so other holders keep their palette; the canvas context is then freed because
  // it still selects the old palette.
  Changing();
  image_->palette = std::move(palette);
  if (image_->handle && image_->palette) ApplyPaletteToSurface(*image_->handle, *image_->palette);
  FreeCanvasContext();
  SetPaletteModified(true);
  NotifyChanged(this);
}

void TBitmap::ChangePalette(platform::HPALETTE palette) {
  // Passing the bitmap's own palette handle does nothing; any other palette is copied, so the
  // caller keeps its own.
  if (palette == image_->palette.get()) return;
  SetPalette(palette ? std::make_unique<platform::Palette>(*palette) : nullptr);
}

// Negative sizes clamp to 0, e.g. SetSize(-5, 10) gives 0 by 10 and drops the surface. A surface
// resized to positive sizes keeps its pixels, and new area is filled with the brush colour, or
// white before a canvas exists. A bitmap with no surface gets one from MakeHandle at the end.
void TBitmap::SetSize(int32_t width, int32_t height) {
  width = std::max(width, 0);
  height = std::max(height, 0);
  if (width == image_->width && height == image_->height) return;
  Changing();
  TBitmapImage& image = *image_;
  if (image.handle && width > 0 && height > 0) {
    std::unique_ptr<platform::Bitmap> resized =
        ResizeSurface(*image.handle, width, height,
                      canvas_ ? canvas_->brush.color : platform::RGB(255, 255, 255));
    if (!resized) OutOfResources();
    FreeCanvasContext();
    image.handle = std::move(resized);
  } else if (width == 0 || height == 0) {
    FreeCanvasContext();
    image.handle.reset();
  }
  image.mask.reset();
  image.width = width;
  image.height = height;
  MakeHandle();
  NotifyChanged(this);
}

void TBitmap::ResizeWidth(int32_t value) {
  SetSize(value, image_->height);
}

void TBitmap::ResizeHeight(int32_t value) {
  SetSize(image_->width, value);
}

TPixelFormat TBitmap::PixelFormat() {
  return image_->handle ? PixelFormatOf(*image_->handle) : pendingFormat_;
}

// The pending format is stored in every case, for a surface made later. With a surface, the pixels
// are converted, and the palette and mask are dropped so they can be rebuilt from the new surface.
void TBitmap::SetPixelFormat(TPixelFormat format) {
  if (format == PixelFormat()) {
    pendingFormat_ = format;
    return;
  }
  pendingFormat_ = format;
  if (!image_->handle) return;
  Changing();
  std::unique_ptr<platform::Bitmap> converted = ConvertSurface(*image_->handle, format);
  if (!converted) OutOfResources();
  FreeCanvasContext();
  image_->handle = std::move(converted);
  image_->palette.reset();
  image_->mask.reset();
  NotifyChanged(this);
}

TBitmapHandleType TBitmap::HandleType() {
  return image_->handle && !image_->handle->isDIB ? TBitmapHandleType::bmDDB
                                                  : TBitmapHandleType::bmDIB;
}

void TBitmap::ChangeHandleType(TBitmapHandleType type) {
  if (!image_->handle || type == HandleType()) return;
  Changing();
  std::unique_ptr<platform::Bitmap> converted =
      type == TBitmapHandleType::bmDIB ? SurfaceAsDIB(*image_->handle)
                                       : ConvertSurface(*image_->handle, TPixelFormat::pfDevice);
  if (!converted) OutOfResources();
  FreeCanvasContext();
  image_->handle = std::move(converted);
  NotifyChanged(this);
}

bool TBitmap::Monochrome() {
  const platform::Bitmap* handle = image_->handle.get();
  return handle && handle->bitsPerPixel == 1 && IsBlackAndWhite(*handle);
}

uint8_t* TBitmap::ScanLine(int32_t row) {
  // Unshares before handing out a writable row and converts to a DIB so rows can be addressed. The
  // mask is dropped since the caller may change pixels. A row outside 0 to height-1, or a missing
  // surface, throws.
  Changing();
  if (row < 0 || row >= image_->height || !image_->handle)
    throw EInvalidGraphicOperation(LoadResString(StringId::ScanLineOutOfRange));
  ChangeHandleType(TBitmapHandleType::bmDIB);
  image_->mask.reset();
  return image_->handle->Row(row);
}

platform::HBITMAP TBitmap::HandleOf() {
  MakeHandle();
  return image_->handle.get();
}

platform::HBITMAP TBitmap::MaskHandleOf() {
  MakeHandle();
  TBitmapImage& image = *image_;
  if (!image.handle) return nullptr;
  const platform::COLORREF key = TransparentColor();
  // The cached mask is reused only while it was built for the current transparent colour.
  if (!image.mask || image.maskColor != key) {
    image.mask = BuildMask(*image.handle, key);
    if (!image.mask) OutOfResources();
    image.maskColor = key;
  }
  return image.mask.get();
}

TCanvas& TBitmap::Canvas() {
  if (!canvas_) {
    canvas_ = std::make_unique<BitmapCanvas>(*this);
    // The canvas change events unshare the image and notify this bitmap's listeners.
    canvas_->OnChanging = [this](TPersistent*) { Changing(); };
    canvas_->OnChange = [this](TPersistent*) { NotifyChanged(this); };
  }
  return *canvas_;
}

platform::COLORREF TBitmap::TransparentColor() {
  if (transparentColor_ != clDefault) {
    const platform::COLORREF color = transparentColor_;
    // A high byte of 0x01 marks a palette index. With a palette, 0x01000005 resolves to entry 5's
    // colour; without one, the flag is stripped and 0x000005 is used as a colour. With no explicit
    // colour, empty and monochrome bitmaps use white, and others use the pixel at column 0 of the
    // last row.
    if ((color & 0xFF000000u) == 0x01000000u && PaletteOf())
      return ResolvePaletteIndex(*PaletteOf(), color & 0xFFFF);
    return color & 0x00FFFFFF;
  }
  if (IsEmpty()) return platform::RGB(255, 255, 255);
  if (Monochrome()) return platform::RGB(255, 255, 255);
  return platform::PixelColor(*image_->handle, 0, image_->height - 1);
}

void TBitmap::SetTransparentColor(platform::COLORREF color) {
  if (color == transparentColor_) return;
  transparentMode_ = color == clDefault ? TTransparentMode::tmAuto : TTransparentMode::tmFixed;
  transparentColor_ = color;
  Changing();
  image_->mask.reset();
  NotifyChanged(this);
}

void TBitmap::SetTransparentMode(TTransparentMode mode) {
  if (mode == transparentMode_) return;
  // Switching to fixed mode freezes the colour resolved at this moment.
  SetTransparentColor(mode == TTransparentMode::tmAuto ? clDefault : TransparentColor());
}

void TBitmap::AssignHandle(std::unique_ptr<platform::Bitmap> handle,
                           std::unique_ptr<platform::Palette> palette) {
  // Always a new image owned by this bitmap alone; a null handle leaves it empty and keeps the
  // pending format.
  auto image = std::make_shared<TBitmapImage>();
  if (handle) {
    image->width = handle->width;
    image->height = handle->height;
    pendingFormat_ = PixelFormatOf(*handle);
  }
  image->handle = std::move(handle);
  image->palette = std::move(palette);
  ReplaceImage(std::move(image));
  if (image_->handle && image_->handle->bitsPerPixel <= 8) SetPaletteModified(true);
  NotifyChanged(this);
}

void TBitmap::LoadStream(TStream& stream) {
  AssignHandle(ReadBitmapFile(stream));
}

void TBitmap::SaveStream(TStream& stream) {
  if (image_->handle) WriteBitmapFile(stream, *image_->handle);
}

void TBitmap::ReadStoredData(TStream& stream) {
  std::array<uint8_t, 4> size{};
  stream.ReadBuffer(size);
  // Reads a 4-byte little-endian length, e.g. 10 00 00 00 for 16 bytes; the top byte is widened
  // before shifting so it cannot reach int's sign bit. A length beyond what the stream holds
  // raises EReadError before anything is allocated.
  const uint32_t count =
      size[0] | size[1] << 8 | size[2] << 16 | static_cast<uint32_t>(size[3]) << 24;
  if (count > stream.Remaining()) throw EReadError(LoadResString(StringId::ReadError));
  TMemoryStream data;
  data.SetSize(count);
  if (count) stream.ReadBuffer(data.Memory());
  LoadStream(data);
}

void TBitmap::WriteStoredData(TStream& stream) {
  TMemoryStream data;
  SaveStream(data);
  const auto count = static_cast<uint32_t>(data.Size());
  const std::array<uint8_t, 4> size{static_cast<uint8_t>(count), static_cast<uint8_t>(count >> 8),
                                    static_cast<uint8_t>(count >> 16),
                                    static_cast<uint8_t>(count >> 24)};
  stream.WriteBuffer(size);
  data.SaveToStream(stream);
}

void TBitmap::LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                            platform::HPALETTE palette) {
  std::optional<std::vector<uint8_t>> clipboard;
  // Without caller data, a CF_BITMAP load reads the clipboard itself; any other format, or no
  // data, raises EInvalidGraphic. A given palette replaces the loaded one afterwards.
  if (!data && format == platform::CF_BITMAP) {
    clipboard = platform::GetClipboardData(format);
    if (clipboard) data = &*clipboard;
  }
  if (format != platform::CF_BITMAP || !data)
    throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
  TMemoryStream stream(*data);
  LoadStream(stream);
  if (palette) ChangePalette(palette);
}

void TBitmap::SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                            platform::HPALETTE& palette) {
  format = platform::CF_BITMAP;
  TMemoryStream stream;
  SaveStream(stream);
  data = stream.TakeMemory();
  palette = PaletteOf();
}

}  // namespace tessel
