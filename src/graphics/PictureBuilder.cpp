#include "tessel/graphics/PictureBuilder.h"

#include <array>

#include "graphics/PixelFormats.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/LastError.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

// Pixels of one picture may take at most this many bytes, as the system allows a bitmap.
constexpr uint64_t kMaxPixelBytes = 0x7FFFFFFF;

[[noreturn]] void InvalidBitmap() {
  throw EInvalidGraphic(LoadResString(StringId::InvalidBitmap));
}

uint16_t BitsOf(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pf1bit:
      return 1;
    case TPixelFormat::pf4bit:
      return 4;
    case TPixelFormat::pf8bit:
      return 8;
    case TPixelFormat::pf15bit:
    case TPixelFormat::pf16bit:
      return 16;
    case TPixelFormat::pf24bit:
      return 24;
    default:
      return 32;
  }
}

// Every limit of a picture's size, checked before anything is allocated: a failure later can only
// be memory the system would not give.
void CheckSize(int32_t width, int32_t height, uint16_t bitsPerPixel) {
  if (width <= 0 || height <= 0) InvalidBitmap();
  const uint64_t stride = platform::DibStride(width, bitsPerPixel);
  if (stride == 0 || stride * static_cast<uint64_t>(height) > kMaxPixelBytes) OutOfMemoryError();
}

// A surface creation that failed after the checks: unusable masks are the file's fault, anything
// else is memory.
[[noreturn]] void CreationFailed() {
  if (platform::GetLastError() == platform::ERROR_INVALID_PARAMETER) InvalidBitmap();
  OutOfMemoryError();
}

platform::DibContents ContentsOf(TPixelContents contents) {
  return contents == TPixelContents::pcZeroed ? platform::DibContents::kZeroed
                                              : platform::DibContents::kOverwritten;
}

std::vector<platform::PALETTEENTRY> EntriesOf(std::span<const platform::RGBQUAD> table,
                                              uint8_t flags) {
  std::vector<platform::PALETTEENTRY> entries;
  entries.reserve(table.size());
  for (const platform::RGBQUAD& q : table)
    entries.push_back({q.rgbRed, q.rgbGreen, q.rgbBlue, flags});
  return entries;
}

}  // namespace

TPictureBuilder::TPictureBuilder(TPixelFormat format, int32_t width, int32_t height,
                                 const TPictureOptions& options) {
  const uint16_t bits = format == TPixelFormat::pfDevice ? 32 : BitsOf(format);
  CheckSize(width, height, bits);
  TSurfaceLayout layout;
  layout.contents = ContentsOf(options.contents);
  layout.topDown = options.topDown;
  if (options.channelMasks) layout.masks = *options.channelMasks;
  // Most makers set colours of their own: the standard ones are given at delivery if not.
  layout.standardColors = false;
  platform::SetLastError(platform::ERROR_SUCCESS);
  std::unique_ptr<platform::Bitmap> surface = CreateSurface(format, width, height, layout);
  if (!surface) CreationFailed();
  // Rows written whole are better served by large pages; rows here and there are not.
  if (options.contents == TPixelContents::pcOverwritten) platform::ExpectFullWrite(*surface);
  Adopt(std::move(surface));
  format_ = format;
}

TPictureBuilder::TPictureBuilder(TBitmap& source, TPixelFormat format) {
  if (source.IsEmpty()) InvalidBitmap();
  CheckSize(source.WidthOf(), source.HeightOf(), BitsOf(format));
  std::unique_ptr<platform::Bitmap> surface = ConvertSurface(*source.HandleOf(), format);
  if (!surface) OutOfMemoryError();
  Adopt(std::move(surface));
  format_ = format;
  colorsSet_ = true;
}

TPictureBuilder::~TPictureBuilder() = default;
TPictureBuilder::TPictureBuilder(TPictureBuilder&&) noexcept = default;
TPictureBuilder& TPictureBuilder::operator=(TPictureBuilder&&) noexcept = default;

void TPictureBuilder::Adopt(std::unique_ptr<platform::Bitmap> surface) {
  surface_ = std::move(surface);
  bits_ = surface_->bits.get();
  stride_ = surface_->stride;
  width_ = surface_->width;
  height_ = surface_->height;
  bitsPerPixel_ = surface_->bitsPerPixel;
  topDown_ = surface_->topDown;
}

void TPictureBuilder::RowOutOfRange() {
  throw EInvalidGraphicOperation(LoadResString(StringId::ScanLineOutOfRange));
}

void TPictureBuilder::SetPalette(std::span<const platform::RGBQUAD> colors) {
  colorsSet_ = true;
  const bool indexed = surface_ && surface_->isDIB && bitsPerPixel_ <= 8;
  const size_t tableSize = indexed ? std::min(colors.size(), size_t{1} << bitsPerPixel_) : 0;
  if (indexed) {
    surface_->colorTable.assign(colors.begin(), colors.begin() + static_cast<ptrdiff_t>(tableSize));
  }
  // A palette no larger than the table is the one the bitmap derives from its table on first
  // need; only a longer one, or one beside a deeper picture, is kept.
  palette_ = colors.size() > tableSize ? MakePalette(colors) : nullptr;
}

void TPictureBuilder::GiveStandardColors() {
  if (colorsSet_ || !surface_) return;
  colorsSet_ = true;
  if (surface_->isDIB && bitsPerPixel_ <= 8) surface_->colorTable = StandardColors(format_);
}

void TPictureBuilder::AddMask(TMaskKind kind, TPixelContents contents) {
  if (kind == TMaskKind::mkMonochrome) {
    CheckSize(width_, height_, 1);
    mask_ = platform::CreateBitmap(width_, height_, 1);
    if (!mask_) OutOfMemoryError();
  } else {
    CheckSize(width_, height_, 8);
    std::array<platform::RGBQUAD, 256> grey;
    for (size_t i = 0; i < grey.size(); ++i) {
      const auto level = static_cast<uint8_t>(i);
      grey[i] = {level, level, level, 0};
    }
    TSurfaceLayout layout;
    layout.contents = ContentsOf(contents);
    layout.standardColors = false;
    mask_ = CreateSurface(TPixelFormat::pf8bit, width_, height_, layout);
    if (!mask_) OutOfMemoryError();
    mask_->colorTable.assign(grey.begin(), grey.end());
    if (contents == TPixelContents::pcOverwritten) platform::ExpectFullWrite(*mask_);
  }
  maskBits_ = mask_->bits.get();
  maskStride_ = mask_->stride;
  maskTopDown_ = mask_->topDown;
}

void TPictureBuilder::AssignTo(TBitmap& bitmap) {
  GiveStandardColors();
  bitmap.AssignHandle(std::move(surface_), std::move(palette_));
}

void TPictureBuilder::AssignMaskTo(TBitmap& mask) {
  mask.AssignHandle(std::move(mask_));
}

std::unique_ptr<platform::Bitmap> TPictureBuilder::TakeSurface() {
  GiveStandardColors();
  return std::move(surface_);
}

std::unique_ptr<platform::Bitmap> TPictureBuilder::TakeMask() {
  return std::move(mask_);
}

std::unique_ptr<platform::Palette> MakePalette(std::span<const platform::PALETTEENTRY> entries) {
  if (entries.empty()) return nullptr;
  return std::make_unique<platform::Palette>(platform::Palette{{entries.begin(), entries.end()}});
}

std::unique_ptr<platform::Palette> MakePalette(std::span<const platform::RGBQUAD> table,
                                               uint8_t flags) {
  if (table.empty()) return nullptr;
  return std::make_unique<platform::Palette>(platform::Palette{EntriesOf(table, flags)});
}

}  // namespace tessel
