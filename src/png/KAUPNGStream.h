#pragma once
// The PNG reader: signature, chunk walk, header and ancillary chunks, and the image data inflated
// row by row into the target bitmap (and an 8-bit alpha mask beside it).

#include <array>
#include <cstdint>
#include <memory>

#include "png/KAUGraphicStream.h"
#include "png/PNGRows.h"
#include "tessel/png/KAUPNG.h"

namespace tessel {

class TKAUPNGReadStream : public TKAUCustomGraphicReadStream {
 public:
  TKAUPNGReadStream();
  ~TKAUPNGReadStream() override;

  // Palette alpha read, not yet resolved into a transparent colour or a mask.
  static constexpr int32_t kPaletteAlpha = 0x1FFFFFF;

  // Options and destinations, set before LoadImage.
  bool CheckSignature = true;
  TBitmap* MaskTarget = nullptr;
  TKAUPNGTime* TimeDest = nullptr;
  TKAUPNGChromaticity* ChromaticityDest = nullptr;
  TKAUPNGGifInfo* GifDest = nullptr;

  // What the file said, read after LoadImage.
  TBitmap* MaskBitmap = nullptr;
  bool HasAlpha = false;
  bool IsGrey = false;
  int32_t ColorType = -1;  // 0 grey, 2 truecolour, 3 palette (alpha bit removed); -1 before IHDR
  int32_t Interlace = 0;
  int32_t BackgroundColor = -1;
  int32_t TransparentColor = -1;
  std::array<uint8_t, 256> AlphaTable{};
  bool UseAlphaMask = false;
  double Gamma = 0;
  uint32_t SignificantBits = 0;

  // The chunk being read: data bytes not yet consumed, and its type.
  int64_t ChunkLength = 0;
  uint32_t ChunkType = 0;

 protected:
  void ReadImage() override;
  void SetupBitmap(bool whole) override;

 private:
  struct Inflater;

  // State flags; they only grow during a load.
  static constexpr uint8_t kHeaderRead = 1;
  static constexpr uint8_t kImageRead = 2;
  static constexpr uint8_t kEndRead = 4;
  static constexpr uint8_t kPaletteRead = 8;
  static constexpr uint8_t kPrivateRead = 16;

  void WalkChunks();
  // Reads a chunk's length and type; false when the data ends there (or the length is corrupt).
  bool ReadChunkStart();
  // Reads the whole payload of a chunk of this exact size; a chunk of another length is left to
  // be passed over. False also when the data ends first.
  bool TakeChunk(std::span<uint8_t> payload);
  void ReadHeader();
  void ReadPalette();
  void ReadTransparency();
  void ReadBackground();
  uint32_t Sample8(uint16_t sample) const;
  int32_t RgbSample(std::span<const uint8_t, 6> bytes) const;
  void ReadSignificantBits();
  void ReadText();
  // The first IDAT chunk: the whole picture.
  void ReadImageData();
  void ValidateDepthAndSize();
  void DecodeRows(const RowFormat& format, bool whole);
  // Inflates into `out`; answers the bytes produced (fewer when the data fails).
  size_t InflateRows(std::span<uint8_t> out);
  // The inflater's input source: the next block of this and following IDAT chunks; -1 on failure.
  int FillInput();
  void MaskFromPaletteAlpha();

  uint8_t state_ = 0;
  int32_t sampleDepth_ = 0;  // the header's bit depth (BitDepth becomes 3 x depth for truecolour)
  Inflater* inflater_ = nullptr;  // while the image data is read
};

}  // namespace tessel
