// Plain text and comment extensions: text kept as data sub-blocks, one line per sub-block.

#include <algorithm>
#include <array>
#include <cstring>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFStreamIO.h"
#include "tessel/runtime/LittleEndian.h"

namespace tessel {

namespace {

// Factory stored in the text extension's class record; the new extension belongs to `frame`.
std::unique_ptr<TGIFExtension> CreateText(TGIFSubImage& frame) {
  return std::make_unique<TGIFTextExtension>(frame);
}

std::unique_ptr<TGIFExtension> CreateComment(TGIFSubImage& frame) {
  return std::make_unique<TGIFCommentExtension>(frame);
}

}  // namespace

// Reads data sub-blocks until a zero length byte, and each sub-block becomes one line, cut at its
// first NUL byte if it has one. The 256-byte buffer fits the largest length a byte can give, 255.
// Lines already in `lines` are dropped first.
void ReadTextBlocks(TStream& stream, std::vector<std::string>& lines) {
  lines.clear();
  std::array<uint8_t, 256> buffer;
  int length = ReadOneByte(stream);
  while (length > 0) {
    ReadExact(stream, {buffer.data(), static_cast<size_t>(length)});
    const auto* text = reinterpret_cast<const char*>(buffer.data());
    lines.emplace_back(text, strnlen(text, static_cast<size_t>(length)));
    length = ReadOneByte(stream);
  }
}

// Splits each line into sub-blocks of at most 255 bytes, then writes the zero terminator. A
// 600-byte line goes out as 255, 255 and 90 and reads back as three lines. An empty line writes no
// sub-block, so it does not come back on reading.
void WriteTextBlocks(TStream& stream, const std::vector<std::string>& lines) {
  for (const std::string& line : lines) {
    for (size_t at = 0; at < line.size(); at += 255) {
      const size_t length = std::min<size_t>(255, line.size() - at);
      const uint8_t lengthByte = static_cast<uint8_t>(length);
      stream.WriteBuffer({&lengthByte, 1});
      stream.WriteBuffer({reinterpret_cast<const uint8_t*>(line.data()) + at, length});
    }
  }
  const uint8_t terminator = 0;
  stream.WriteBuffer({&terminator, 1});
}

const TGIFExtensionClass& TGIFTextExtension::StaticClass() {
  static const TGIFExtensionClass extensionClass{"TGIFTextExtension", 0x01, &CreateText,
                                                 &ResolveToSelf};
  return extensionClass;
}

void TGIFTextExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // Writes thirteen bytes: the stored BlockSize byte, four little-endian 16-bit grid values, then
  // four single bytes, the same layout LoadFromStream reads back.
  std::vector<uint8_t> bytes{TextBlock.BlockSize};
  PutLE16(bytes, TextBlock.GridLeft);
  PutLE16(bytes, TextBlock.GridTop);
  PutLE16(bytes, TextBlock.GridWidth);
  PutLE16(bytes, TextBlock.GridHeight);
  bytes.insert(bytes.end(), {TextBlock.CellWidth, TextBlock.CellHeight, TextBlock.ForegroundIndex,
                             TextBlock.BackgroundIndex});
  stream.WriteBuffer(bytes);
  WriteTextBlocks(stream, TextLines);
}

void TGIFTextExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  // Always consumes 13 bytes, whatever the BlockSize byte says; the grid values sit at offsets 1,
  // 3, 5 and 7.
  std::array<uint8_t, 13> bytes;
  ReadExact(stream, bytes);
  TextBlock.BlockSize = bytes[0];
  TextBlock.GridLeft = ReadLE16(bytes, 1);
  TextBlock.GridTop = ReadLE16(bytes, 3);
  TextBlock.GridWidth = ReadLE16(bytes, 5);
  TextBlock.GridHeight = ReadLE16(bytes, 7);
  TextBlock.CellWidth = bytes[9];
  TextBlock.CellHeight = bytes[10];
  TextBlock.ForegroundIndex = bytes[11];
  TextBlock.BackgroundIndex = bytes[12];
  ReadTextBlocks(stream, TextLines);
}

const TGIFExtensionClass& TGIFCommentExtension::StaticClass() {
  static const TGIFExtensionClass extensionClass{"TGIFCommentExtension", 0xFE, &CreateComment,
                                                 &ResolveToSelf};
  return extensionClass;
}

void TGIFCommentExtension::SaveToStream(TStream& stream) {
  TGIFExtension::SaveToStream(stream);
  // A comment has no fixed block; only the sub-blocks follow the extension's own header.
  WriteTextBlocks(stream, CommentLines);
}

void TGIFCommentExtension::LoadFromStream(TStream& stream) {
  TGIFExtension::LoadFromStream(stream);
  ReadTextBlocks(stream, CommentLines);
}

}  // namespace tessel
