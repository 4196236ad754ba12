#pragma once
// The extension classes: graphic control, plain text, comment and application extensions
// (unknown applications kept as raw blocks, and the looping extension).

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/GIFExtension.h"

namespace tessel {

// The 6 bytes after the 0xF9 label, as stored.
struct TGIFControlBlock {
  uint8_t BlockSize = 4;
  uint8_t ControlFlags = 0;  // bit 0 transparency; 1 user input; 2-4 disposal method
  uint16_t DelayTime = 0;    // hundredths of a second
  uint8_t TransparentIndex = 0;
  uint8_t Terminator = 0;
};

class TGIFGraphicControlExtension : public TGIFExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFGraphicControlExtension)

 public:
  // Becomes the frame's FrameControl when the frame has none yet.
  explicit TGIFGraphicControlExtension(TGIFSubImage& frame);
  ~TGIFGraphicControlExtension() override;

  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  bool TransparencyOn() const { return (ControlBlock.ControlFlags & 0x01) != 0; }
  // Also sets the frame's HasTransparency to the same value.
  void SetTransparencyOn(bool value);
  bool UserInputWanted() const { return (ControlBlock.ControlFlags & 0x02) != 0; }
  void SetUserInputWanted(bool value);
  uint8_t DisposalMethod() const { return (ControlBlock.ControlFlags >> 2) & 0x07; }
  void SetDisposalMethod(uint8_t value);
  uint16_t DelayTime() const { return ControlBlock.DelayTime; }
  void SetDelayTime(uint16_t value) { ControlBlock.DelayTime = value; }
  uint8_t TransparentIndex() const { return ControlBlock.TransparentIndex; }
  // An index outside the frame's colours (when it has any) warns and stores 0.
  void SetTransparentIndex(uint8_t value);

  TGIFControlBlock ControlBlock;
};

// The 13 bytes after the 0x01 label, as stored.
struct TGIFTextBlock {
  uint8_t BlockSize = 12;
  uint16_t GridLeft = 0;
  uint16_t GridTop = 0;
  uint16_t GridWidth = 0;
  uint16_t GridHeight = 0;
  uint8_t CellWidth = 0;
  uint8_t CellHeight = 0;
  uint8_t ForegroundIndex = 0;
  uint8_t BackgroundIndex = 0;
};

class TGIFTextExtension : public TGIFExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFTextExtension)

 public:
  using TGIFExtension::TGIFExtension;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  std::vector<std::string> TextLines;
  TGIFTextBlock TextBlock;
};

class TGIFCommentExtension : public TGIFExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFCommentExtension)

 public:
  using TGIFExtension::TGIFExtension;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  std::vector<std::string> CommentLines;
};

// Data sub-blocks as lines of text, one line per sub-block, each cut at its first 0 byte.
void ReadTextBlocks(TStream& stream, std::vector<std::string>& lines);
// Lines as data sub-blocks of at most 255 bytes (none for an empty line), then the terminator.
void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines);

class TGIFApplicationExtension : public TGIFExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFApplicationExtension)

 public:
  using TGIFExtension::TGIFExtension;
  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  // The data sub-blocks after the identification.
  virtual void SaveAppData(TStream& stream) = 0;
  virtual void LoadAppData(TStream& stream) = 0;

  TGIFIdentification Identification{};  // 8-byte application id, 3-byte authentication code
};

// One data sub-block kept as it was read.
struct TGIFBlock {
  explicit TGIFBlock(uint8_t length) : BlockLength(length), BlockBytes(length) {}
  uint8_t BlockLength;
  std::vector<uint8_t> BlockBytes;
};

class TGIFUnknownAppExtension : public TGIFApplicationExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFUnknownAppExtension)

 public:
  using TGIFApplicationExtension::TGIFApplicationExtension;
  void SaveAppData(TStream& stream) override;
  void LoadAppData(TStream& stream) override;

  std::vector<std::unique_ptr<TGIFBlock>> RawBlocks;
};

// The looping extension ("NETSCAPE2.0", also read under "ANIMEXTS1.0").
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
  TESSEL_GIF_EXTENSION_CLASS(TGIFAppExtNSLoop)

 public:
  explicit TGIFAppExtNSLoop(TGIFSubImage& frame);
  void SaveAppData(TStream& stream) override;
  void LoadAppData(TStream& stream) override;

  uint16_t LoopCount = 0;  // passes through the frames; 0: endless
  uint32_t BufferBytes = 0;
};

}  // namespace tessel
