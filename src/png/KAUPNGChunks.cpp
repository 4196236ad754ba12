// The chunk walk of the PNG reader: signature, header, palette, transparency and the ancillary
// values the graphic keeps. Chunk CRCs are read and not compared.

#include <algorithm>
#include <new>
#include <string_view>

#include "png/KAUPNGStream.h"
#include "png/PNGChunkNames.h"
#include "png/PNGMessages.h"

namespace tessel {

namespace {

constexpr std::array<uint8_t, 8> kSignature = {137, 80, 78, 71, 13, 10, 26, 10};

[[noreturn]] void Fail(const char* message) {
  throw EKAUPNG(message);
}

uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

uint16_t BigEndian16(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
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
    if (signature != kSignature) Fail(pngmsg::kNotPNG);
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
    if (!ReadChunkStart()) break;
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
        if (std::array<uint8_t, 4> b{}; beforePalette && TakeChunk(b)) {
          Gamma = BigEndian32(b.data()) / 100000.0;
          ProgressStep(0);
        }
        break;
      case ksBIT:
        if (beforePalette && (ColorType == 2 || ColorType == 3)) ReadSignificantBits();
        break;
      case kpHYs:
        if (std::array<uint8_t, 9> b{}; beforeImage && TakeChunk(b)) {
          ResX = static_cast<int32_t>(BigEndian32(b.data()));
          ResY = static_cast<int32_t>(BigEndian32(b.data() + 4));
          ResUnit = b[8];
          ProgressStep(0);
        }
        break;
      case ktIME:
        if (std::array<uint8_t, 7> b{}; TimeDest && TakeChunk(b)) {
          *TimeDest = {BigEndian16(b.data()), b[2], b[3], b[4], b[5], b[6]};
          ProgressStep(0);
        }
        break;
      case kcHRM:
        if (std::array<uint8_t, 32> b{}; beforePalette && ChromaticityDest && TakeChunk(b)) {
          for (size_t i = 0; i < ChromaticityDest->size(); ++i)
            (*ChromaticityDest)[i] = static_cast<int32_t>(BigEndian32(b.data() + 4 * i));
          ProgressStep(0);
        }
        break;
      case kgIFg:
        if (TKAUPNGGifInfo b{}; beforePalette && GifDest && TakeChunk(b)) {
          *GifDest = b;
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

bool TKAUPNGReadStream::ReadChunkStart() {
  const auto length = static_cast<uint32_t>(ReadLong());
  ChunkType = static_cast<uint32_t>(ReadLong());
  ChunkLength = length;
  // Lengths stop below 2^31; a larger one is corrupt data, which ends here as if cut short.
  if (length > 0x7FFFFFFF) {
    ChunkLength = 0;
    EndOfData = true;
  }
  return !EndOfData;
}

bool TKAUPNGReadStream::TakeChunk(std::span<uint8_t> payload) {
  if (ChunkLength != static_cast<int64_t>(payload.size())) return false;
  ReadBuf(payload);
  ChunkLength = 0;
  return !EndOfData && !Stopped;
}

void TKAUPNGReadStream::ReadHeader() {
  if (state_ & kHeaderRead) Fail(pngmsg::kTwoHeaders);
  // Without its 13 bytes there is no header to read: the data is not a PNG.
  std::array<uint8_t, 13> h{};
  if (ChunkLength != static_cast<int64_t>(h.size())) Fail(pngmsg::kNotPNG);
  if (!TakeChunk(h)) return;
  ImageWidth = static_cast<int32_t>(BigEndian32(h.data()));
  ImageHeight = static_cast<int32_t>(BigEndian32(h.data() + 4));
  BitDepth = h[8];
  sampleDepth_ = BitDepth;
  int32_t colorType = h[9] & 7;
  if (colorType == 1 || colorType == 5 || colorType == 7) Fail(pngmsg::kColorType);
  if (colorType & 4) {
    HasAlpha = true;
    colorType &= 3;
  }
  IsGrey = colorType == 0;
  ColorType = colorType;
  if (h[10] >= 2) Fail(pngmsg::kCompression);
  if (h[11] >= 2) Fail(pngmsg::kFilter);
  if (h[12] >= 2) Fail(pngmsg::kInterlace);
  Interlace = h[12];
  state_ |= kHeaderRead;
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadPalette() {
  const int64_t entries = std::min<int64_t>(ChunkLength / 3, 256);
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

int32_t TKAUPNGReadStream::RgbSample(std::span<const uint8_t, 6> b) const {
  const uint32_t red = Sample8(BigEndian16(b.data()));
  const uint32_t green = Sample8(BigEndian16(b.data() + 2));
  const uint32_t blue = Sample8(BigEndian16(b.data() + 4));
  return static_cast<int32_t>(red | green << 8 | blue << 16);
}

void TKAUPNGReadStream::ReadTransparency() {
  if (ColorType == 0) {
    std::array<uint8_t, 2> b{};
    if (!TakeChunk(b)) return;
    const uint16_t sample = BigEndian16(b.data());
    if (sampleDepth_ >= 8) {
      TransparentColor = static_cast<int32_t>(Sample8(sample) * 0x010101u);
    } else if (sample < (1u << sampleDepth_)) {
      // Grey below 8 bits is held as indices into the grey ramp: the sample is the index.
      TransparentColor = 0x01000000 + sample;
    }
  } else if (ColorType == 2) {
    std::array<uint8_t, 6> b{};
    if (!TakeChunk(b)) return;
    TransparentColor = RgbSample(b);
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
    std::array<uint8_t, 2> b{};
    if (!TakeChunk(b)) return;
    BackgroundColor = static_cast<int32_t>(Sample8(BigEndian16(b.data())) * 0x010101u);
  } else if (ColorType == 2) {
    std::array<uint8_t, 6> b{};
    if (!TakeChunk(b)) return;
    BackgroundColor = RgbSample(b);
  } else {
    std::array<uint8_t, 1> b{};
    if (!TakeChunk(b)) return;
    BackgroundColor = 0x01000000 + b[0];
  }
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadSignificantBits() {
  // Red, green, blue, and alpha when there is an alpha channel.
  std::array<uint8_t, 4> b{};
  if (!TakeChunk(std::span(b).first(HasAlpha ? 4 : 3))) return;
  SignificantBits = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  ProgressStep(0);
}

void TKAUPNGReadStream::ReadText() {
  // A length past the data ends the walk as the read would, without allocating for it.
  if (ChunkLength > DataSize - Position) {
    EndOfData = true;
    return;
  }
  const auto size = static_cast<size_t>(ChunkLength);
  const std::unique_ptr<uint8_t[]> bytes = AllocateBytes(size);
  ReadBuf({bytes.get(), size});
  ChunkLength = 0;
  const std::string_view block(reinterpret_cast<const char*>(bytes.get()), size);
  const size_t zero = block.find('\0');
  if (block.substr(0, zero) != "Comment") return;
  if (zero != std::string_view::npos && zero + 1 < size) {
    const std::string_view text = block.substr(zero + 1);
    // Made room for first, so that running out of memory raises the library's error.
    try {
      Comment.reserve(Comment.size() + text.size() + 4);
    } catch (const std::bad_alloc&) {
      OutOfMemoryError();
    }
    if (!Comment.empty()) Comment += "\r\n";
    Comment += text;
    Comment += "\r\n";
  }
  ProgressStep(0);
}

}  // namespace tessel
