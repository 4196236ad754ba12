// Application extensions: the block with the application's identification, then data sub-blocks
// that the class chosen by that identification reads.

#include <array>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFStreamIO.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

namespace {

constexpr uint8_t kIdentificationSize = 11;

// Application data that no registered class reads is kept as raw blocks; the base class's
// constructor makes one too, since its own data reading is left to its descendants.
std::unique_ptr<TGIFExtension> CreateUnknownApp(TGIFSubImage& frame) {
  return std::make_unique<TGIFUnknownAppExtension>(frame);
}

std::unique_ptr<TGIFExtension> CreateLoop(TGIFSubImage& frame) {
  return std::make_unique<TGIFAppExtNSLoop>(frame);
}

// Looks at the block size byte that follows: a 10-byte block is an unknown application, an
// 11-byte one is looked up by its identification. Only the base class does so for longer blocks
// too, whose first 11 bytes are the identification; in the refinements that follow, the byte is
// a data sub-block's length.
const TGIFExtensionClass* ResolveApplication(const TGIFExtensionClass& self, TStream& stream) {
  const int64_t start = stream.Position();
  const int blockSize = ReadOneByte(stream);
  if (blockSize < 0) return nullptr;
  if (blockSize == 10) {
    std::array<uint8_t, 10> bytes;
    if (stream.Read(bytes) != static_cast<int64_t>(bytes.size())) return nullptr;
    return &TGIFUnknownAppExtension::StaticClass();
  }
  const bool identifies =
      blockSize == kIdentificationSize ||
      (blockSize > kIdentificationSize && &self == &TGIFApplicationExtension::StaticClass());
  TGIFIdentification identification;
  if (identifies && stream.Read(identification) == static_cast<int64_t>(identification.size())) {
    stream.Seek(blockSize - kIdentificationSize, SeekOrigin::soCurrent);
    const TGIFExtensionClass* found = AppExtensionRegistry().ClassForIdentification(identification);
    return found ? found : &TGIFUnknownAppExtension::StaticClass();
  }
  stream.SetPosition(start);
  return &self;
}

}  // namespace

const TGIFExtensionClass& TGIFApplicationExtension::StaticClass() {
  static const TGIFExtensionClass extensionClass{"TGIFApplicationExtension", 0xFF,
                                                 &CreateUnknownApp, &ResolveApplication};
  return extensionClass;
}

void TGIFApplicationExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  const uint8_t blockSize = kIdentificationSize;
  stream.WriteBuffer({&blockSize, 1});
  stream.WriteBuffer(Identification);
  SaveAppData(stream);
}

void TGIFApplicationExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  const int blockSize = ReadOneByte(stream);
  if (blockSize < 0) RaiseGIFError(gifmsg::kPrematureEnd);
  if (blockSize < 10) RaiseGIFError(gifmsg::kUnsupportedAppBlockSize);
  // A 10-byte block takes the byte after it into the identification; the stream then steps
  // back to the end of the block.
  if (blockSize == 10) Identification.fill(0);
  ReadExact(stream, Identification);
  stream.Seek(blockSize - kIdentificationSize, SeekOrigin::soCurrent);
  LoadAppData(stream);
}

const TGIFExtensionClass& TGIFUnknownAppExtension::StaticClass() {
  static const TGIFExtensionClass extensionClass{"TGIFUnknownAppExtension", 0xFF, &CreateUnknownApp,
                                                 &ResolveApplication};
  return extensionClass;
}

void TGIFUnknownAppExtension::SaveAppData(TStream& stream) {
  for (const auto& block : RawBlocks) {
    stream.WriteBuffer({&block->BlockLength, 1});
    stream.WriteBuffer(block->BlockBytes);
  }
  const uint8_t terminator = 0;
  stream.WriteBuffer({&terminator, 1});
}

void TGIFUnknownAppExtension::LoadAppData(TStream& stream) {
  RawBlocks.clear();
  int length = ReadOneByte(stream);
  while (length > 0) {
    auto block = std::make_unique<TGIFBlock>(static_cast<uint8_t>(length));
    ReadExact(stream, block->BlockBytes);
    RawBlocks.push_back(std::move(block));
    length = ReadOneByte(stream);
  }
}

const TGIFExtensionClass& TGIFAppExtNSLoop::StaticClass() {
  static const TGIFExtensionClass extensionClass{"TGIFAppExtNSLoop", 0xFF, &CreateLoop,
                                                 &ResolveApplication};
  return extensionClass;
}

TGIFAppExtNSLoop::TGIFAppExtNSLoop(TGIFSubImage& frame) : TGIFApplicationExtension(frame) {
  constexpr char kNetscape[] = "NETSCAPE2.0";
  std::copy(kNetscape, kNetscape + kIdentificationSize, Identification.begin());
}

void TGIFAppExtNSLoop::SaveAppData(TStream& stream) {
  std::vector<uint8_t> bytes{3, 1};
  PutLE16(bytes, LoopCount);
  if (BufferBytes != 0) {
    bytes.insert(bytes.end(), {5, 2});
    PutLE32(bytes, BufferBytes);
  }
  bytes.push_back(0);
  stream.WriteBuffer(bytes);
}

void TGIFAppExtNSLoop::LoadAppData(TStream& stream) {
  // The end of the stream between sub-blocks ends the data; inside a sub-block, whose length
  // promised more, it is premature.
  int length = ReadOneByte(stream);
  while (length > 0) {
    const int id = ReadOneByte(stream);
    if (id < 0) RaiseGIFError(gifmsg::kPrematureEnd);
    int remaining = length - 1;
    if ((id & 7) == 1) {
      if (remaining < 2) RaiseGIFError(gifmsg::kInvalidData);
      std::array<uint8_t, 2> bytes;
      ReadExact(stream, bytes);
      LoopCount = ReadLE16(bytes, 0);
      remaining -= 2;
    } else if ((id & 7) == 2) {
      if (remaining < 4) RaiseGIFError(gifmsg::kInvalidData);
      std::array<uint8_t, 4> bytes;
      ReadExact(stream, bytes);
      BufferBytes = ReadLE32(bytes, 0);
      remaining -= 4;
    }
    if (remaining > stream.Size() - stream.Position()) RaiseGIFError(gifmsg::kPrematureEnd);
    stream.Seek(remaining, SeekOrigin::soCurrent);
    length = ReadOneByte(stream);
  }
}

}  // namespace tessel
