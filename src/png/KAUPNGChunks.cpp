// The chunk walk of the PNG reader: signature, header, palette, transparency and the ancillary
// values the graphic keeps. Chunk CRCs are read and not compared.

#include <algorithm>
#include <string_view>

#include "png/KAUPNGStream.h"
#include "png/PNGChunkNames.h"

namespace tessel {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void Fail(const char* message) {
  throw EKAUPNG(message);
}

}  // namespace

TKAUPNGReadStream::TKAUPNGReadStream() = default;
TKAUPNGReadStream::~TKAUPNGReadStream() = default;

void TKAUPNGReadStream::ReadImage() {
  ProgressBegin();
  ProgressPhase(0, 0, 30);
  MaskBitmap = nullptr;
  HasAlpha = false;
  IsGrey = false;
  UseAlphaMask = false;
  Interlace = 0;
  ColorType = -1;
  BackgroundColor = -1;
  TransparentColor = -1;
  SignificantBits = 0;
  Gamma = 0;
  AlphaTable.fill(255);
  if (TimeDest) *TimeDest = {};
  if (GifDest) *GifDest = {};
  if (ChromaticityDest) *ChromaticityDest = {};
  BitDepth = 0;
  sampleDepth_ = 0;
  state_ = 0;

  if (CheckSignature) {
    std::array<uint8_t, 8> signature{};
    ReadBuf(signature);
    if (signature != kSignature) Fail("PNG LoadStream: Not PNG Format");
  }
  WalkChunks();

  // A transparent colour belongs to a picture that was read; an unresolved palette marker or a
  // file without image data leaves the bitmap as it was.
  if (Bitmap() && !EndOfData && !Stopped && !HasAlpha && TransparentColor != -1 &&
      TransparentColor != kPaletteAlpha && (state_ & kImageRead)) {
    Bitmap()->SetTransparent(true);
    Bitmap()->SetTransparentColor(static_cast<platform::COLORREF>(TransparentColor));
  }
  if (UseAlphaMask && MaskBitmap) MaskFromPaletteAlpha();
  ProgressEnd();
}

void TKAUPNGReadStream::WalkChunks() {
  while (!EndOfData && !Stopped && !(state_ & kEndRead)) {
    ChunkLength = ReadLong();
    ChunkType = static_cast<uint32_t>(ReadLong());
    const bool header = state_ & kHeaderRead;
    const bool beforeImage = header && !(state_ & kImageRead);
    const bool beforePalette = beforeImage && !(state_ & kPaletteRead);
    switch (ChunkType) {
      case kIHDR:
        ReadHeader();
        break;
      case kPLTE:
        if (beforePalette && ColorType != 0) ReadPalette();
        break;
      case ktRNS:
        if (beforeImage && !HasAlpha) ReadTransparency();
        break;
      case kbKGD:
        if (ColorType != -1) ReadBackground();
        break;
      case kgAMA:
        if (beforePalette) {
          Gamma = static_cast<uint32_t>(ReadLong()) / 100000.0;
          ChunkLength -= 4;
          ProgressStep(0);
        }
        break;
      case ksBIT:
        if (beforePalette && (ColorType == 2 || ColorType == 3)) ReadSignificantBits();
        break;
      case kpHYs:
        if (beforeImage) {
          ResX = ReadLong();
          ResY = ReadLong();
          ResUnit = ReadByte();
          ChunkLength -= 9;
          ProgressStep(0);
        }
        break;
      case ktIME:
        if (ChunkLength == 7 && TimeDest) {
          TimeDest->Year = ReadWord();
          TimeDest->Month = ReadByte();
          TimeDest->Day = ReadByte();
          TimeDest->Hour = ReadByte();
          TimeDest->Minute = ReadByte();
          TimeDest->Second = ReadByte();
          ChunkLength -= 7;
          ProgressStep(0);
        }
        break;
      case kcHRM:
        if (beforePalette && ChunkLength == 32 && ChromaticityDest) {
          for (int32_t& value : *ChromaticityDest) value = ReadLong();
          ChunkLength -= 32;
          ProgressStep(0);
        }
        break;
      case kgIFg:
        if (beforePalette && ChunkLength == 4 && GifDest) {
          ReadBuf(*GifDest);
          ChunkLength -= 4;
          ProgressStep(0);
        }
        break;
      case ktEXt:
        if (ChunkLength > 0) ReadText();
        break;
      case ktpNG:
        // The private chunk of this library's own writer: noted, nothing in it is used.
        if (beforeImage && !(state_ & kPrivateRead)) state_ |= kPrivateRead;
        break;
      case kIDAT:
        if (!(state_ & kImageRead)) ReadImageData();
        break;
      case kIEND:
        state_ |= kEndRead;
        break;
      default:
        break;
    }
    if (ChunkLength > 0) Skip(ChunkLength);
    ReadLong();  // the CRC
  }
}

void TKAUPNGReadStream::ReadHeader() {
  if (state_ & kHeaderRead) Fail("Read Header(PNG): appear two IHDR");
  ImageWidth = ReadLong();
  ImageHeight = ReadLong();
  BitDepth = ReadByte();
  sampleDepth_ = BitDepth;
  int32_t colorType = ReadByte() & 7;
  if (colorType == 1 || colorType == 5 || colorType == 7) Fail("Read Header(PNG): Error ColorType");
  if (colorType & 4) {
    HasAlpha = true;
    colorType &= 3;
  }
  IsGrey = colorType == 0;
  ColorType = colorType;
  if (ReadByte() >= 2) Fail("Read Header(PNG): not support Compression");
  if (ReadByte() >= 2) Fail("Read Header(PNG): not supprt Filter");
  const uint8_t interlace = ReadByte();
  if (interlace >= 2) Fail("Read Header(PNG): not interlace type");
  Interlace = interlace;
  state_ |= kHeaderRead;
  ProgressStep(0);
  ChunkLength -= 13;
}

void TKAUPNGReadStream::ReadPalette() {
  const int64_t entries = std::clamp<int64_t>(ChunkLength / 3, 0, 256);
  std::array<uint8_t, 3 * 256> rgb{};
  if (entries > 0) ReadBuf(std::span(rgb).first(static_cast<size_t>(3 * entries)));
  TPaletteTable& table = PaletteTable();
  for (int64_t i = 0; i < entries; ++i) {
    const uint8_t* e = rgb.data() + 3 * i;
    table[static_cast<size_t>(i)] = {e[2], e[1], e[0], 0};
  }
  ChunkLength -= 3 * entries;
  PaletteCount = static_cast<int32_t>(entries);
  state_ |= kPaletteRead;
  ProgressStep(0);
}

// A sample of an RGB tRNS or bKGD: the low byte for 8-bit samples, the high byte for 16-bit ones.
uint32_t TKAUPNGReadStream::Sample8(uint16_t sample) const {
  return sampleDepth_ > 8 ? sample >> 8 : sample & 0xFF;
}

int32_t TKAUPNGReadStream::ReadRgbSample() {
  const uint32_t red = Sample8(ReadWord());
  const uint32_t green = Sample8(ReadWord());
  const uint32_t blue = Sample8(ReadWord());
  ChunkLength -= 6;
  return static_cast<int32_t>(red | green << 8 | blue << 16);
}

void TKAUPNGReadStream::ReadTransparency() {
  if (ColorType == 0) {
    const uint16_t sample = ReadWord();
    ChunkLength -= 2;
    if (sampleDepth_ >= 8) {
      TransparentColor = static_cast<int32_t>(Sample8(sample) * 0x010101u);
    } else if (sample < (1u << sampleDepth_)) {
      // Grey below 8 bits is held as indices into the grey ramp: the sample is the index.
      TransparentColor = 0x01000000 + sample;
    }
  } else if (ColorType == 2) {
    TransparentColor = ReadRgbSample();
  } else {
    // Entries past the palette cannot be used; an empty chunk reads nothing.
    const int64_t count = std::min<int64_t>(ChunkLength, PaletteCount);
    if (count > 0) ReadBuf(std::span(AlphaTable).first(static_cast<size_t>(count)));
    ChunkLength -= std::max<int64_t>(count, 0);
    TransparentColor = kPaletteAlpha;
  }
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadBackground() {
  if (ColorType == 0) {
    BackgroundColor = static_cast<int32_t>(Sample8(ReadWord()) * 0x010101u);
    ChunkLength -= 2;
  } else if (ColorType == 2) {
    BackgroundColor = ReadRgbSample();
  } else {
    BackgroundColor = 0x01000000 + ReadByte();
    ChunkLength -= 1;
  }
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadSignificantBits() {
  const uint32_t red = ReadByte();
  const uint32_t green = ReadByte();
  const uint32_t blue = ReadByte();
  SignificantBits = red | green << 8 | blue << 16;
  ChunkLength -= 3;
  if (HasAlpha) {
    SignificantBits |= static_cast<uint32_t>(ReadByte()) << 24;
    ChunkLength -= 1;
  }
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadText() {
  // A length past the data ends the walk as the read would, without allocating for it.
  if (ChunkLength > DataSize - Position) {
    EndOfData = true;
    return;
  }
  std::string block(static_cast<size_t>(ChunkLength), '\0');
  ReadBuf({reinterpret_cast<uint8_t*>(block.data()), block.size()});
  ChunkLength = 0;
  const size_t zero = block.find('\0');
  if (std::string_view(block).substr(0, zero) != "Comment") return;
  if (zero == std::string::npos || zero + 1 == block.size()) {
    ProgressStep(0);
    return;
  }
  if (!Comment.empty()) Comment += "\r\n";
  Comment.append(block, zero + 1);
  Comment += "\r\n";
  ProgressStep(0);
}

}  // namespace tessel
