/*
 * Holds a metafile's bytes and its size, both in hundredths of a millimetre and in screen pixels.
 * LoadStream accepts either an enhanced metafile, kept as read, or a placeable Windows metafile. A
 * placeable file is checked and converted into converted_, while data_ keeps the original bytes,
 * so SaveStream writes back what was loaded. Rendering plays Records() into the canvas's device
 * context. Resizing keeps the two sizes in step through the screen's pixels per inch.
 */
#include "tessel/graphics/Metafile.h"

#include <algorithm>
#include <array>

#include "platform/WinMetafileConverter.h"
#include "tessel/graphics/Canvas.h"
#include "tessel/platform/EnhMetafile.h"
#include "tessel/platform/MulDiv.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/FileStream.h"
#include "tessel/runtime/LittleEndian.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

// The enhanced header is read first. Its record type, signature and byte count decide which format
// the data are.
constexpr size_t kEnhancedHeaderSize = 100;
constexpr uint32_t kEnhancedSignature = 0x464D4520;
constexpr size_t kPlaceableHeaderSize = 22;
constexpr uint32_t kPlaceableKey = 0x9AC6CDD7;
// The standard header of a Windows metafile that follows the placeable header, in bytes.
constexpr size_t kWindowsHeaderSize = 18;

std::unique_ptr<TGraphic> CreateMetafile() {
  return std::make_unique<TMetafile>();
}

[[noreturn]] void InvalidMetafile() {
  throw EInvalidGraphic(LoadResString(StringId::InvalidMetafile));
}

// MulDiv(size, devicePixels, deviceMillimetres * 100) for header fields of any value: the product
// in 64 bits, the result clamped to 32 bits (-1 for a device of no millimetres, as MulDiv).
int32_t FrameToPixels(int32_t size, int32_t devicePixels, int32_t deviceMillimetres) {
  // Example: a frame 21000 wide, with 1920 device pixels over 508 mm, gives (40320000 + 25400) /
  // 50800 = 794. Halves round away from zero.
  const int64_t divisor = int64_t{deviceMillimetres} * 100;
  if (divisor == 0) return -1;
  const int64_t product = int64_t{size} * devicePixels;
  const int64_t half = (divisor < 0 ? -divisor : divisor) / 2;
  const int64_t magnitude =
      ((product < 0 ? -product : product) + half) / (divisor < 0 ? -divisor : divisor);
  const int64_t value = (product < 0) != (divisor < 0) ? -magnitude : magnitude;
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

}  // namespace

const TGraphicClass& TMetafile::StaticClass() {
  static const TGraphicClass metafileClass{"TMetafile", &TGraphic::StaticClass(), &CreateMetafile};
  return metafileClass;
}

void TMetafile::CopyFrom(TPersistent* source) {
  if (auto* metafile = dynamic_cast<TMetafile*>(source)) {
    data_ = metafile->data_;
    converted_ = metafile->converted_;
    enhanced_ = metafile->enhanced_;
    mmWidth_ = metafile->mmWidth_;
    mmHeight_ = metafile->mmHeight_;
    width_ = metafile->width_;
    height_ = metafile->height_;
    NotifyChanged(this);
  } else if (!source) {
    data_.clear();
    converted_.clear();
    // An emptied metafile reverts to enhanced, with all sizes zero.
    enhanced_ = true;
    mmWidth_ = mmHeight_ = width_ = height_ = 0;
    NotifyChanged(this);
  } else {
    TGraphic::CopyFrom(source);
  }
}

// The rectangle's right and bottom edges are inclusive for the playing call.
void TMetafile::Render(TCanvas& canvas, const platform::RECT& rect) {
  if (data_.empty()) return;
  platform::PlayEnhMetaFile(canvas.Handle(), Records(),
                            {rect.left, rect.top, rect.right - 1, rect.bottom - 1});
}

int32_t TMetafile::HeightOf() {
  return height_;
}

int32_t TMetafile::WidthOf() {
  return width_;
}

void TMetafile::ResizeHeight(int32_t value) {
  if (value == height_) return;
  height_ = value;
  // Pixels become hundredths of a millimetre: 96 pixels at 96 per inch give 2540.
  mmHeight_ = platform::MulDiv(value, 2540, platform::Screen().pixelsPerInch);
  NotifyChanged(this);
}

void TMetafile::ResizeWidth(int32_t value) {
  if (value == width_) return;
  width_ = value;
  mmWidth_ = platform::MulDiv(value, 2540, platform::Screen().pixelsPerInch);
  NotifyChanged(this);
}

void TMetafile::ChangeTransparent(bool) {}

void TMetafile::ReadStoredData(TStream& stream) {
  LoadStream(stream);
}

void TMetafile::WriteStoredData(TStream& stream) {
  SaveStream(stream);
}

void TMetafile::SaveFile(const std::string& fileName) {
  TFileStream stream(fileName, fmCreate);
  SaveStream(stream);
}

void TMetafile::LoadStream(TStream& stream) {
  const int64_t remaining = stream.Remaining();
  std::vector<uint8_t> head(
      static_cast<size_t>(std::min<int64_t>(std::max<int64_t>(remaining, 0), kEnhancedHeaderSize)));
  stream.ReadBuffer(head);
  if (remaining > static_cast<int64_t>(kEnhancedHeaderSize) && ReadLE32(head, 0) == 1 &&
      ReadLE32(head, 40) == kEnhancedSignature) {
    const uint32_t bytes = ReadLE32(head, 48);
    // The declared byte count must cover at least the header and fit in what the stream holds.
    if (bytes < kEnhancedHeaderSize || bytes > remaining) InvalidMetafile();
    std::vector<uint8_t> data = head;
    data.resize(bytes);
    stream.ReadBuffer(std::span(data).subspan(kEnhancedHeaderSize));
    // The frame's width and height are differences of the header's frame edges. The device's pixel
    // and millimetre counts then turn them into pixels.
    const auto frameWidth = static_cast<int32_t>(ReadLE32(data, 32) - ReadLE32(data, 24));
    const auto frameHeight = static_cast<int32_t>(ReadLE32(data, 36) - ReadLE32(data, 28));
    const auto devicePixelsX = static_cast<int32_t>(ReadLE32(data, 72));
    const auto devicePixelsY = static_cast<int32_t>(ReadLE32(data, 76));
    const auto deviceMmX = static_cast<int32_t>(ReadLE32(data, 80));
    const auto deviceMmY = static_cast<int32_t>(ReadLE32(data, 84));
    data_ = std::move(data);
    enhanced_ = true;
    mmWidth_ = frameWidth;
    mmHeight_ = frameHeight;
    width_ = FrameToPixels(frameWidth, devicePixelsX, deviceMmX);
    height_ = FrameToPixels(frameHeight, devicePixelsY, deviceMmY);
    NotifyChanged(this);
    return;
  }
  // When the data are not enhanced, they must begin with the placeable key and be long enough for
  // its 22-byte header.
  if (head.size() < kPlaceableHeaderSize || ReadLE32(head, 0) != kPlaceableKey) InvalidMetafile();
  uint16_t checksum = 0;
  // The header's first ten 16-bit words, XORed together, must equal the stored checksum word.
  for (size_t i = 0; i < 10; ++i) checksum ^= ReadLE16(head, i * 2);
  if (checksum != ReadLE16(head, 20)) InvalidMetafile();
  std::vector<uint8_t> data = head;
  // The rest of the stream is read whole, since head already holds its first part.
  data.resize(static_cast<size_t>(remaining));
  stream.ReadBuffer(std::span(data).subspan(head.size()));
  // The system refuses a conversion whose Windows metafile header is not there.
  if (data.size() < kPlaceableHeaderSize + kWindowsHeaderSize) InvalidMetafile();
  const uint16_t type = ReadLE16(data, kPlaceableHeaderSize);
  const uint16_t headerWords = ReadLE16(data, kPlaceableHeaderSize + 2);
  // The Windows header must name type 1 or 2 and a header length of 9 words.
  if ((type != 1 && type != 2) || headerWords != kWindowsHeaderSize / 2) InvalidMetafile();
  // The box's edges are 16-bit; their difference may need 17 bits.
  const platform::RECT box{
      static_cast<int16_t>(ReadLE16(data, 6)), static_cast<int16_t>(ReadLE16(data, 8)),
      static_cast<int16_t>(ReadLE16(data, 10)), static_cast<int16_t>(ReadLE16(data, 12))};
  uint16_t inch = ReadLE16(data, 14);
  // A zero units-per-inch would divide by zero below, so 96 is used instead.
  if (inch == 0) inch = 96;
  // Box units become hundredths of a millimetre: a box 1440 wide at 1440 per inch gives 2540,
  // which becomes 96 pixels at 96 per inch below.
  const int32_t mmWidth = platform::MulDiv(box.right - box.left, 2540, inch);
  const int32_t mmHeight = platform::MulDiv(box.bottom - box.top, 2540, inch);
  // The conversion takes the bytes after the placeable header, along with the box and size. An
  // empty result refuses the file before any member changes.
  auto converted = platform::ConvertWinMetafile(std::span(data).subspan(kPlaceableHeaderSize),
                                                {box, mmWidth, mmHeight});
  if (!converted) InvalidMetafile();
  data_ = std::move(data);
  converted_ = std::move(*converted);
  enhanced_ = false;
  mmWidth_ = mmWidth;
  mmHeight_ = mmHeight;
  width_ = platform::MulDiv(mmWidth_, platform::Screen().pixelsPerInch, 2540);
  height_ = platform::MulDiv(mmHeight_, platform::Screen().pixelsPerInch, 2540);
  NotifyChanged(this);
}

void TMetafile::SaveStream(TStream& stream) {
  if (!data_.empty()) stream.WriteBuffer(data_);
}

void TMetafile::LoadClipboard(uint32_t, const std::vector<uint8_t>*, platform::HPALETTE) {
  throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
}

void TMetafile::SaveClipboard(uint32_t&, std::vector<uint8_t>&, platform::HPALETTE&) {
  throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
}

}  // namespace tessel
