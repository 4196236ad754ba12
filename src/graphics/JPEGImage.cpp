/*
 * Wraps a JPEG file's bytes as a graphic. Loading keeps the bytes and the header ReadHeader parses
 * from them, and Bitmap() decodes them only on first need, caching the result in bitmap_. Every
 * change to the bytes or to the requested depth drops that cache, so the next render, palette
 * query or copy decodes again. Streams that store the picture inside other data frame the bytes
 * with a 4-byte little-endian length. New images take their depth from a shared default.
 */
#include "tessel/graphics/JPEGImage.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "graphics/FileSizedBuffer.h"
#include "graphics/JPEGDecoder.h"
#include "tessel/runtime/Format.h"
#include "tessel/runtime/LittleEndian.h"
#include "tessel/runtime/Stream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

std::unique_ptr<TGraphic> CreateJpeg() {
  return std::make_unique<TJPEGImage>();
}

// A function-local static shared by all images. The constructor copies it, so changing it affects
// only images made afterwards.
TJPEGPixelFormat& DefaultFormat() {
  static TJPEGPixelFormat format = TJPEGPixelFormat::jf24Bit;
  return format;
}

}  // namespace

EJPEG::EJPEG(int code)
    : EInvalidGraphic(Format(LoadResString(StringId::JPEGError), {int64_t{code}})), code_(code) {}

const TGraphicClass& TJPEGImage::StaticClass() {
  static const TGraphicClass jpegClass{"TJPEGImage", &TGraphic::StaticClass(), &CreateJpeg};
  return jpegClass;
}

TJPEGPixelFormat TJPEGImage::DefaultPixelFormat() {
  return DefaultFormat();
}

void TJPEGImage::SetDefaultPixelFormat(TJPEGPixelFormat format) {
  DefaultFormat() = format;
}

TJPEGImage::TJPEGImage() : pixelFormat_(DefaultFormat()) {}

TJPEGImage::~TJPEGImage() = default;

void TJPEGImage::CopyTo(TPersistent* target) {
  if (auto* bitmap = dynamic_cast<TBitmap*>(target)) {
    bitmap->CopyFrom(&Bitmap());
    return;
  }
  TGraphic::CopyTo(target);
}

void TJPEGImage::CopyFrom(TPersistent* source) {
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(source)) {
    if (jpeg == this) return;
    data_ = jpeg->data_;
    description_ = jpeg->description_;
    pixelFormat_ = jpeg->pixelFormat_;
    // The cached bitmap is copied too, so a copy of an already decoded image needs no decoding of
    // its own.
    bitmap_.reset();
    if (jpeg->bitmap_) {
      bitmap_ = std::make_unique<TBitmap>();
      bitmap_->CopyFrom(jpeg->bitmap_.get());
    }
  } else if (!source) {
    data_.clear();
    description_ = {};
    bitmap_.reset();
  } else {
    TGraphic::CopyFrom(source);
    return;
  }
  NotifyChanged(this);
}

void TJPEGImage::Render(TCanvas& canvas, const platform::RECT& rect) {
  if (!IsEmpty()) Bitmap().Render(canvas, rect);
}

bool TJPEGImage::SameContent(TGraphic* other) {
  // Only an object whose class is exactly TJPEGImage is compared by bytes. Anything else,
  // subclasses included, goes to the base comparison.
  if (auto* jpeg = dynamic_cast<TJPEGImage*>(other); jpeg && &jpeg->ClassType() == &StaticClass())
    return data_ == jpeg->data_;
  return TGraphic::SameContent(other);
}

bool TJPEGImage::IsEmpty() {
  return data_.empty();
}

int32_t TJPEGImage::HeightOf() {
  return description_.Height;
}

int32_t TJPEGImage::WidthOf() {
  return description_.Width;
}

platform::HPALETTE TJPEGImage::PaletteOf() {
  // Only 8-bit output carries a palette. Asking for it decodes the picture if that has not
  // happened yet.
  if (IsEmpty() || OutputFormat() != TPixelFormat::pf8bit) return nullptr;
  return Bitmap().PaletteOf();
}

void TJPEGImage::ReadStoredData(TStream& stream) {
  std::array<uint8_t, 4> size{};
  stream.ReadBuffer(size);
  const uint32_t count = ReadLE32(size, 0);
  // The length is checked against what the stream still holds before a buffer of that size is
  // made.
  if (count > stream.Remaining()) throw EReadError(LoadResString(StringId::ReadError));
  Load(stream, count);
}

// The size comes from the JPEG header alone, so resizing does nothing.
void TJPEGImage::ResizeHeight(int32_t) {}

void TJPEGImage::ResizeWidth(int32_t) {}

void TJPEGImage::ChangePalette(platform::HPALETTE palette) {
  if (IsEmpty()) return;
  Bitmap().ChangePalette(palette);
  NotifyChanged(this);
}

void TJPEGImage::WriteStoredData(TStream& stream) {
  std::vector<uint8_t> size;
  PutLE32(size, static_cast<uint32_t>(data_.size()));
  stream.WriteBuffer(size);
  SaveStream(stream);
}

void TJPEGImage::LoadStream(TStream& stream) {
  // A negative remaining count loads as empty data.
  Load(stream, std::max<int64_t>(stream.Remaining(), 0));
}

void TJPEGImage::Load(TStream& stream, int64_t count) {
  std::vector<uint8_t> data = FileSizedBuffer<uint8_t>(static_cast<uint64_t>(count));
  stream.ReadBuffer(data);
  // Nothing changes when the header is refused.
  TJPEGDescription description;
  if (!data.empty()) description = jpeg::ReadHeader(data);
  data_ = std::move(data);
  description_ = std::move(description);
  bitmap_.reset();
  NotifyChanged(this);
}

void TJPEGImage::SaveStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_);
}

void TJPEGImage::LoadClipboard(uint32_t, const std::vector<uint8_t>*, platform::HPALETTE) {
  throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
}

void TJPEGImage::SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                               platform::HPALETTE& palette) {
  Bitmap().SaveClipboard(format, data, palette);
}

void TJPEGImage::SetPixelFormat(TJPEGPixelFormat format) {
  if (format == pixelFormat_) return;
  pixelFormat_ = format;
  bitmap_.reset();
  NotifyChanged(this);
}

TPixelFormat TJPEGImage::OutputFormat() const {
  return jpeg::OutputFormatOf(description_.ColorSpace, pixelFormat_);
}

TBitmap& TJPEGImage::Bitmap() {
  if (!bitmap_) {
    auto bitmap = std::make_unique<TBitmap>();
    // Decoding into a local bitmap leaves bitmap_ null if Decode throws, so the next call tries
    // again. Empty data give an empty bitmap.
    if (!data_.empty()) jpeg::Decode(data_, pixelFormat_, *bitmap);
    bitmap_ = std::move(bitmap);
  }
  return *bitmap_;
}

}  // namespace tessel
