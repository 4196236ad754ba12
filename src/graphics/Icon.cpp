/*
 * Implements an icon picture that holds either the bytes of an icon file, with the directory entry
 * chosen for the screen, or a platform icon handle. Loading keeps the whole file and picks an
 * image but makes no handle; HandleOf builds and caches the handle from the chosen image when it
 * is first needed. Saving writes the loaded bytes back unchanged or, for an icon set only as a
 * handle, builds a one-image 32-bit file. ReleaseImage clears all three parts before new content
 * is stored. Clipboard transfer is refused with an invalid-graphic error.
 */
#include "tessel/graphics/Icon.h"

#include <algorithm>
#include <array>

#include "graphics/FileSizedBuffer.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/graphics/PackedPixels.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/LittleEndian.h"
#include "tessel/runtime/Stream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

std::unique_ptr<TGraphic> CreateIcon() {
  return std::make_unique<TIcon>();
}

[[noreturn]] void InvalidIcon() {
  throw EInvalidGraphic(LoadResString(StringId::InvalidIcon));
}

// Makes independent copies of the colour and mask bitmaps; if either existing bitmap fails to
// copy, out-of-resources is raised.
std::unique_ptr<platform::Icon> CopyIcon(const platform::Icon& icon) {
  auto copy = std::make_unique<platform::Icon>();
  copy->width = icon.width;
  copy->height = icon.height;
  copy->hasAlpha = icon.hasAlpha;
  if (icon.color) copy->color = platform::CopyBitmap(*icon.color);
  if (icon.mask) copy->mask = platform::CopyBitmap(*icon.mask);
  if ((icon.color && !copy->color) || (icon.mask && !copy->mask)) OutOfResources();
  return copy;
}

// A one-image icon file for an icon that exists only as a handle: 32-bit colour plus its mask.
std::vector<uint8_t> IconFileOf(const platform::Icon& icon) {
  const int32_t width = icon.width;
  const int32_t height = icon.height;
  TPictureBuilder picture(TPixelFormat::pf32bit, width, height);
  const std::unique_ptr<platform::Bitmap> color = picture.TakeSurface();
  const auto dc = platform::CreateCompatibleDC(nullptr);
  if (!dc) OutOfResources();
  platform::SelectObject(dc.get(), color.get());
  platform::DrawIconEx(dc.get(), 0, 0, const_cast<platform::Icon*>(&icon), width, height, 0,
                       nullptr, platform::DI_IMAGE);
  const size_t maskStride = platform::DibStride(width, 1);
  // The image is the 40-byte info header, then the colour rows, then one mask row per line. For
  // example, 4096 colour bytes and 32 mask rows of 4 bytes give 40 + 4096 + 128 = 4264.
  const uint32_t imageBytes =
      static_cast<uint32_t>(40 + color->ByteSize() + maskStride * static_cast<size_t>(height));
  std::vector<uint8_t> out;
  // Directory header: reserved 0, type 1, one entry. The entry follows, with width and height
  // bytes where 0 stands for 256, no palette count, a reserved byte, one plane and 32 bits.
  PutLE16(out, 0);
  PutLE16(out, 1);
  PutLE16(out, 1);
  out.push_back(width >= 256 ? 0 : static_cast<uint8_t>(width));
  out.push_back(height >= 256 ? 0 : static_cast<uint8_t>(height));
  out.insert(out.end(), {0, 0});
  PutLE16(out, 1);
  PutLE16(out, 32);
  PutLE32(out, imageBytes);
  // The image starts at 22, just past the 6-byte header and the one 16-byte entry.
  PutLE32(out, 22);
  PutLE32(out, 40);
  PutLE32(out, static_cast<uint32_t>(width));
  // The info header's height counts the colour and mask halves together, hence twice the icon
  // height. The six zero fields after the bit count complete the 40 bytes.
  PutLE32(out, static_cast<uint32_t>(height * 2));
  PutLE16(out, 1);
  PutLE16(out, 32);
  for (int i = 0; i < 6; ++i) PutLE32(out, 0);
  // Rows are written bottom-up, the order the file stores them in.
  for (int32_t y = height - 1; y >= 0; --y) {
    const uint8_t* row = color->Row(y);
    out.insert(out.end(), row, row + color->stride);
  }
  // The AND mask: bit 1 where the icon's own mask is not black. Icon masks are monochrome; which
  // of their two colours is black is read from their table.
  std::array<bool, 2> keeps{};
  if (icon.mask) {
    const std::span<const platform::RGBQUAD> table = platform::ColorTableOf(*icon.mask);
    for (size_t i = 0; i < std::min<size_t>(table.size(), 2); ++i)
      keeps[i] = table[i] != platform::RGBQUAD{};
  }
  std::vector<uint8_t> bits(maskStride);
  for (int32_t y = height - 1; y >= 0; --y) {
    std::ranges::fill(bits, uint8_t{0});
    // A row stays all zero, fully opaque, unless the mask is 1-bit and has this row; columns past
    // the mask width also stay zero.
    if (icon.mask && icon.mask->bitsPerPixel == 1 && y < icon.mask->height) {
      const uint8_t* row = icon.mask->Row(y);
      packed::PackRowWith<1>(bits, static_cast<size_t>(std::min(width, icon.mask->width)),
                             [row, keeps](size_t x) { return keeps[packed::Get<1>(row, x)]; });
    }
    out.insert(out.end(), bits.begin(), bits.end());
  }
  return out;
}

}  // namespace

const TGraphicClass& TIcon::StaticClass() {
  static const TGraphicClass iconClass{"TIcon", &TGraphic::StaticClass(), &CreateIcon};
  return iconClass;
}

TIcon::TIcon() = default;

TIcon::~TIcon() = default;

void TIcon::ReleaseImage() {
  platform::DestroyIcon(handle_);
  memoryImage_.clear();
  chosen_.reset();
}

void TIcon::CopyFrom(TPersistent* source) {
  if (auto* icon = dynamic_cast<TIcon*>(source)) {
    if (icon == this) return;
    std::unique_ptr<platform::Icon> handle;
    // The handle is copied only when there are no file bytes, since HandleOf can rebuild it from
    // them. The copy is made before ReleaseImage, so a failed copy leaves this icon unchanged.
    if (icon->handle_ && icon->memoryImage_.empty()) handle = CopyIcon(*icon->handle_);
    ReleaseImage();
    memoryImage_ = icon->memoryImage_;
    chosen_ = icon->chosen_;
    handle_ = std::move(handle);
    width_ = icon->width_;
    height_ = icon->height_;
    NotifyChanged(this);
    return;
  }
  // A null source empties the icon.
  if (!source) {
    ReleaseImage();
    NotifyChanged(this);
    return;
  }
  TGraphic::CopyFrom(source);
}

void TIcon::Render(TCanvas& canvas, const platform::RECT& rect) {
  platform::HICON icon = HandleOf();
  platform::HDC dc = canvas.Handle();
  // Draws nothing without a handle or a device context; otherwise the icon is stretched to fill
  // the rectangle.
  if (!icon || !dc) return;
  platform::DrawIconEx(dc, rect.left, rect.top, icon, rect.right - rect.left,
                       rect.bottom - rect.top, 0, nullptr, platform::DI_NORMAL);
}

bool TIcon::IsEmpty() {
  return !handle_ && memoryImage_.empty();
}

int32_t TIcon::HeightOf() {
  return height_;
}

int32_t TIcon::WidthOf() {
  return width_;
}

void TIcon::ResizeWidth(int32_t value) {
  // Once a handle exists, the size can no longer be changed.
  if (handle_) throw EInvalidGraphicOperation(LoadResString(StringId::ChangeIconSize));
  width_ = value;
}

void TIcon::ResizeHeight(int32_t value) {
  if (handle_) throw EInvalidGraphicOperation(LoadResString(StringId::ChangeIconSize));
  height_ = value;
}

// An icon is always drawn through its own mask.
void TIcon::ChangeTransparent(bool) {}

void TIcon::LoadStream(TStream& stream) {
  // Reads everything left in the stream; a negative remaining count becomes an empty buffer, which
  // TIconDirectory::Read rejects.
  std::vector<uint8_t> image =
      FileSizedBuffer<uint8_t>(static_cast<uint64_t>(std::max<int64_t>(stream.Remaining(), 0)));
  stream.ReadBuffer(image);
  const TIconDirectory directory = TIconDirectory::Read(image);
  std::optional<TIconDirEntry> chosen;
  if (directory.type == 1) {
    if (directory.entries.empty()) InvalidIcon();
    chosen = directory.entries[ChooseIconImage(directory.entries)];
  }
  // The current content is replaced only after the file has parsed and an image is chosen, so an
  // invalid file leaves the icon as it was.
  ReleaseImage();
  memoryImage_ = std::move(image);
  chosen_ = chosen;
  // A type-0 file has no entry, so the system icon size is used.
  width_ = chosen ? chosen->width : platform::GetSystemMetrics(platform::SM_CXICON);
  height_ = chosen ? chosen->height : platform::GetSystemMetrics(platform::SM_CYICON);
  NotifyChanged(this);
}

platform::HICON TIcon::HandleOf() {
  // A cached handle, or null for an empty icon, is returned at once.
  if (handle_ || memoryImage_.empty()) return handle_.get();
  // A type-0 file has no image of its own: it gives the application icon.
  if (!chosen_) {
    handle_ = platform::LoadApplicationIcon();
    return handle_.get();
  }
  const TIconDirEntry& entry = *chosen_;
  // Checks bounds against the space left after the offset, so the sum cannot overflow. With 100
  // bytes, offset 90 and 20 image bytes, 20 > 10 fails.
  if (entry.imageOffset > memoryImage_.size() ||
      entry.bytesInRes > memoryImage_.size() - entry.imageOffset)
    InvalidIcon();
  // Clearing the last error first means only this call's failure can mark the result as out of
  // memory rather than as invalid data.
  platform::SetLastError(platform::ERROR_SUCCESS);
  handle_ = platform::CreateIconFromResourceEx(
      std::span(memoryImage_).subspan(entry.imageOffset, entry.bytesInRes), entry.width,
      entry.height);
  if (!handle_) {
    if (platform::GetLastError() == platform::ERROR_NOT_ENOUGH_MEMORY) OutOfResources();
    InvalidIcon();
  }
  return handle_.get();
}

// Takes ownership and discards any file bytes, so saving later builds a file from the handle.
void TIcon::SetHandle(std::unique_ptr<platform::Icon> icon) {
  ReleaseImage();
  handle_ = std::move(icon);
  width_ = platform::GetSystemMetrics(platform::SM_CXICON);
  height_ = platform::GetSystemMetrics(platform::SM_CYICON);
  NotifyChanged(this);
}

void TIcon::SaveStream(TStream& stream) {
  // An empty icon writes nothing.
  if (!memoryImage_.empty()) {
    stream.WriteBuffer(memoryImage_);
  } else if (handle_) {
    stream.WriteBuffer(IconFileOf(*handle_));
  }
}

void TIcon::LoadClipboard(uint32_t, const std::vector<uint8_t>*, platform::HPALETTE) {
  throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
}

void TIcon::SaveClipboard(uint32_t&, std::vector<uint8_t>&, platform::HPALETTE&) {
  throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
}

}  // namespace tessel
