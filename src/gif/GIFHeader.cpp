/*
 * Reads and writes the logical screen descriptor with its global colour table, and the one-byte
 * trailer. Loading checks only that the first three bytes spell GIF in either case. It then takes
 * the seven descriptor bytes and reads a global table only when flag bit 7 is set, otherwise
 * clearing it. Saving writes the version the owning picture needs and recomputes the flags from
 * the picture and the global table.
 */
#include "gif/GIFHeader.h"

#include <array>
#include <cctype>

#include "gif/GIFException.h"
#include "gif/GIFStreamIO.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

namespace {

constexpr uint8_t kTrailer = 0x3B;

bool IsSignature(std::span<const uint8_t> bytes) {
  return std::toupper(bytes[0]) == 'G' && std::toupper(bytes[1]) == 'I' &&
         std::toupper(bytes[2]) == 'F';
}

}  // namespace

TGIFHeader::TGIFHeader(TGIFPicture* ownerImage) : TGIFItem(ownerImage), globalColors_(this) {}

void TGIFHeader::CopyFrom(TPersistent* source) {
  if (auto* header = dynamic_cast<TGIFHeader*>(source)) {
    if (header == this) return;
    ScreenDescriptor = header->ScreenDescriptor;
    globalColors_.CopyFrom(&header->globalColors_);
  } else if (auto* map = dynamic_cast<TGIFColorMap*>(source)) {
    // Clear zeroes the whole descriptor first, so width, height and flags do not survive a copy
    // from a colour map.
    Clear();
    globalColors_.CopyFrom(map);
  } else {
    TGIFItem::CopyFrom(source);
  }
}

void TGIFHeader::Clear() {
  globalColors_.ClearColors();
  ScreenDescriptor = {};
}

void TGIFHeader::LoadFromStream(TStream& stream) {
  const int64_t start = stream.Position();
  std::array<uint8_t, 6> signature;
  ReadExact(stream, signature);
  if (!IsSignature(signature)) {
    // A GIF behind exactly four other bytes (as some containers store it) is accepted too.
    stream.SetPosition(start + 4);
    ReadExact(stream, signature);
    if (!IsSignature(signature)) RaiseGIFError(gifmsg::kInvalidSignature);
  }
  std::array<uint8_t, 7> descriptor;
  ReadExact(stream, descriptor);
  ScreenDescriptor.ScreenWidth = ReadLE16(descriptor, 0);
  ScreenDescriptor.ScreenHeight = ReadLE16(descriptor, 2);
  ScreenDescriptor.ScreenFlags = descriptor[4];
  ScreenDescriptor.BackgroundIndex = descriptor[5];
  ScreenDescriptor.AspectCode = descriptor[6];
  if (ScreenDescriptor.ScreenFlags & 0x80) {
    // Size code n gives 2 << n entries: code 0 gives 2, code 7 gives 256.
    globalColors_.ReadEntries(stream, 2 << (ScreenDescriptor.ScreenFlags & 7));
  } else {
    globalColors_.ClearColors();
  }
}

void TGIFHeader::SaveToStream(TStream& stream) {
  // Any version below 89a, including the case with no picture, is written as 87a.
  const TGIFVersion version = ownerImage_ ? ownerImage_->ImageVersion() : Version87a;
  std::vector<uint8_t> bytes{
      'G', 'I', 'F', '8', version >= Version89a ? uint8_t{'9'} : uint8_t{'7'}, 'a'};
  PutLE16(bytes, ScreenDescriptor.ScreenWidth);
  PutLE16(bytes, ScreenDescriptor.ScreenHeight);
  // The flags follow the colour maps; the size code must describe the global table written.
  uint8_t flags = ScreenDescriptor.ScreenFlags;
  if (ownerImage_) {
    // The picture supplies bits 3-7, and the size code comes from the table itself: PixelBits 5
    // gives code 4. An empty table leaves code 0, and without a picture the stored flags go out
    // unchanged.
    flags = ownerImage_->ComputeScreenFlags() & 0xF8;
    if (globalColors_.EntryCount() > 0)
      flags |= static_cast<uint8_t>((globalColors_.PixelBits() - 1) & 7);
  }
  bytes.push_back(flags);
  bytes.push_back(ScreenDescriptor.BackgroundIndex);
  bytes.push_back(ScreenDescriptor.AspectCode);
  stream.WriteBuffer(bytes);
  // Entries follow only when the written flags claim a table, so the stream matches its own flags.
  if (flags & 0x80) globalColors_.WriteEntries(stream);
}

void TGIFTrailer::SaveToStream(TStream& stream) {
  const uint8_t trailer = kTrailer;
  stream.WriteBuffer({&trailer, 1});
}

void TGIFTrailer::LoadFromStream(TStream& stream) {
  // A negative result passes without a warning; only a byte that is present and differs from the
  // trailer warns.
  const int byte = ReadOneByte(stream);
  if (byte >= 0 && byte != kTrailer) ReportWarning(kGIFWarningSeverity, gifmsg::kInvalidTrailer);
}

}  // namespace tessel
