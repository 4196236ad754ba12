/*
 * Reads, writes and edits a frame's graphic control block and keeps the owning frame in step with
 * it. A new extension becomes the frame's frame control only when the frame has none, and
 * destruction withdraws that link and the frame's transparency mark. Loading and the transparency
 * setter set the frame's has-transparency mark from the flags. The other setters each change one
 * bit field of ControlFlags and leave the rest untouched.
 */
#include <array>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFSubImage.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

namespace {

// Factory kept in the class record, so a frame can be given a new instance of this extension.
std::unique_ptr<TGIFExtension> CreateGraphicControl(TGIFSubImage& frame) {
  return std::make_unique<TGIFGraphicControlExtension>(frame);
}

}  // namespace

const TGIFExtensionClass& TGIFGraphicControlExtension::StaticClass() {
  // Built once, on the first call; the record ties the class name and type byte to the factory and
  // to ResolveToSelf.
  static const TGIFExtensionClass extensionClass{"TGIFGraphicControlExtension", 0xF9,
                                                 &CreateGraphicControl, &ResolveToSelf};
  return extensionClass;
}

TGIFGraphicControlExtension::TGIFGraphicControlExtension(TGIFSubImage& frame)
    : TGIFExtension(frame) {
  // A later control extension for the same frame stays unlinked, which is why the destructor
  // checks identity before clearing the link.
  if (!frame.FrameControl()) frame.SetFrameControl(this);
}

TGIFGraphicControlExtension::~TGIFGraphicControlExtension() {
  // Dereferences ownerFrame_, so the frame must outlive this extension.
  if (TransparencyOn()) ownerFrame_->SetHasTransparency(false);
  if (ownerFrame_->FrameControl() == this) ownerFrame_->SetFrameControl(nullptr);
}

void TGIFGraphicControlExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Stored order after the base part: size, flags, delay as little-endian 16 bits, transparent
  // index, terminator.
  std::vector<uint8_t> bytes{ControlBlock.BlockSize, ControlBlock.ControlFlags};
  PutLE16(bytes, ControlBlock.DelayTime);
  bytes.push_back(ControlBlock.TransparentIndex);
  bytes.push_back(ControlBlock.Terminator);
  stream.WriteBuffer(bytes);
}

void TGIFGraphicControlExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // A block cut short by the end of the file keeps what is there.
  std::array<uint8_t, 6> bytes{ControlBlock.BlockSize,
                               ControlBlock.ControlFlags,
                               static_cast<uint8_t>(ControlBlock.DelayTime),
                               static_cast<uint8_t>(ControlBlock.DelayTime >> 8),
                               ControlBlock.TransparentIndex,
                               ControlBlock.Terminator};
  // The array holds the current values, so bytes the read does not reach leave them as they were;
  // e.g. a 3-byte read gives a new low delay byte with the old high one.
  const int64_t read = stream.Read(bytes);
  ControlBlock.BlockSize = bytes[0];
  ControlBlock.ControlFlags = bytes[1];
  ControlBlock.DelayTime = ReadLE16(bytes, 2);
  ControlBlock.TransparentIndex = bytes[4];
  ControlBlock.Terminator = bytes[5];
  // A short block only warns, and only a complete block sets the transparency mark; nothing here
  // clears it.
  if (read < static_cast<int64_t>(bytes.size())) {
    ReportWarning(kGIFWarningSeverity, gifmsg::kPrematureEnd);
  } else if (TransparencyOn()) {
    ownerFrame_->SetHasTransparency(true);
  }
}

void TGIFGraphicControlExtension::SetTransparencyOn(bool value) {
  // Bit 0; the bool becomes 0 or 1 and is ORed in directly.
  ControlBlock.ControlFlags = static_cast<uint8_t>((ControlBlock.ControlFlags & ~0x01) | value);
  ownerFrame_->SetHasTransparency(value);
}

void TGIFGraphicControlExtension::SetUserInputWanted(bool value) {
  ControlBlock.ControlFlags =
      static_cast<uint8_t>((ControlBlock.ControlFlags & ~0x02) | (value ? 0x02 : 0));
}

void TGIFGraphicControlExtension::SetDisposalMethod(uint8_t value) {
  // Only the low three bits are kept, at bits 2-4: 2 gives 0x08, and 9 acts as 1, giving 0x04.
  ControlBlock.ControlFlags =
      static_cast<uint8_t>((ControlBlock.ControlFlags & ~0x1C) | ((value & 0x07) << 2));
}

void TGIFGraphicControlExtension::SetTransparentIndex(uint8_t value) {
  const int32_t colors = ownerFrame_->ActiveColors().EntryCount();
  // With no active colours any index passes; with 16 colours, 20 warns and becomes 0 while 15
  // stays.
  if (colors > 0 && value >= colors) {
    ReportWarning(kGIFWarningSeverity, gifmsg::kInvalidColorIndex);
    value = 0;
  }
  ControlBlock.TransparentIndex = value;
}

}  // namespace tessel
