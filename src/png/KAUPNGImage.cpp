// The image data of the PNG reader: the consecutive IDAT chunks inflated a strip of rows at a
// time, filters reversed, rows converted into the bitmap (and the alpha mask), Adam7 passes
// scattered into place.

#include <zlib.h>

#include <algorithm>
#include <cstring>

#include "png/KAUPNGStream.h"
#include "png/PNGChunkNames.h"
#include "png/PNGMessages.h"
#include "png/PNGPasses.h"
#include "tessel/graphics/PackedPixels.h"
#include "tessel/platform/Bitmap.h"

namespace tessel {

namespace {

[[noreturn]] void ReadError() {
  throw EKAUPNG(pngmsg::kReadError);
}

// Rows are inflated in strips of about this many bytes: long zlib runs, data still in cache.
constexpr uint64_t kStripBytes = 64 * 1024;
// Deflate cannot expand data by more than this factor, so shorter data cannot fill the picture.
constexpr uint64_t kMaxInflateRatio = 1032;
// Row buffers are limited like a picture's pixels.
constexpr uint64_t kMaxBufferBytes = 0x7FFFFFFF;

}  // namespace

struct TKAUPNGReadStream::Inflater {
  z_stream stream{};
  Inflater() {
    if (inflateInit(&stream) != Z_OK) throw EKAUPNG(pngmsg::kZlib);
    // Nothing here depends on the stream's checksum; zlib then skips computing it.
    inflateValidate(&stream, 0);
  }
  ~Inflater() {
    inflateReset(&stream);
    inflateEnd(&stream);
  }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
};

void TKAUPNGReadStream::ValidateDepthAndSize() {
  const int32_t depth = BitDepth;
  if (ColorType == 0) {
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16)
      throw EKAUPNG(pngmsg::kGreyDepth);
    if (HasAlpha && depth < 8) throw EKAUPNG(pngmsg::kAlphaDepth);
  } else if (ColorType == 2) {
    if (depth != 8 && depth != 16) throw EKAUPNG(pngmsg::kDepth);
  } else if (depth != 1 && depth != 2 && depth != 4 && depth != 8) {
    throw EKAUPNG(pngmsg::kDepth);
  }
  // Sizes are signed 32-bit values on the way to the bitmap; nothing else makes sense either.
  if (ImageWidth <= 0 || ImageHeight <= 0) throw EKAUPNG(pngmsg::kImageSize);
}

void TKAUPNGReadStream::SetupBitmap(bool whole) {
  if (ColorType == 0) PaletteCount = BuildGreyRamp(PaletteTable(), sampleDepth_);
  if (TransparentColor == kPaletteAlpha) {
    // One fully transparent entry among opaque ones is a transparent colour; anything else
    // needs the mask.
    int32_t zeros = 0;
    int32_t opaque = 0;
    size_t zeroIndex = 0;
    for (size_t i = 0; i < AlphaTable.size(); ++i) {
      if (AlphaTable[i] == 0) {
        ++zeros;
        zeroIndex = i;
      } else if (AlphaTable[i] == 255) {
        ++opaque;
      }
    }
    if (zeros == 1 && opaque == 255) {
      TransparentColor = 0x01000000 + static_cast<int32_t>(zeroIndex);
    } else {
      TransparentColor = -1;
      UseAlphaMask = true;
    }
  }
  const bool wantMask = Bitmap() && (HasAlpha || UseAlphaMask) && MaskTarget;
  ClearBitmap();
  if (wantMask) {
    MaskTarget->AssignHandle(nullptr);
    MaskTarget->SetTransparent(false);
  }
  // Picture and mask are both made before either bitmap takes its part.
  if (TPictureBuilder* picture = NewPicture(whole)) {
    if (wantMask)
      picture->AddMask(TMaskKind::mkAlpha, whole && HasAlpha ? TPixelContents::pcOverwritten
                                                             : TPixelContents::pcZeroed);
    picture->AssignTo(*Bitmap());
    if (wantMask) picture->AssignMaskTo(*MaskTarget);
  }
  if (wantMask) MaskBitmap = MaskTarget;
}

void TKAUPNGReadStream::ReadImageData() {
  if (ColorType == -1) {
    // Image data before any header: an empty picture.
    SetupBitmap(false);
    state_ |= kImageRead;
    return;
  }
  ValidateDepthAndSize();
  const RowFormat format = SelectRowFormat(ColorType, HasAlpha, BitDepth);
  BitsPerPixel = format.bitsPerPixel;
  if (ColorType == 2) BitDepth *= 3;
  if (NoBitmap()) {
    state_ |= kImageRead;
    return;
  }

  // The row buffers are checked before anything is allocated; the picture's own limits are the
  // picture builder's. Rows below 2^31 bytes keep the products with the height from wrapping.
  const auto width = static_cast<uint64_t>(ImageWidth);
  const auto height = static_cast<uint64_t>(ImageHeight);
  const uint64_t rowBytes = (width * static_cast<uint64_t>(format.dataBits) + 7) / 8 + 1;
  const uint64_t stride =
      platform::DibStride(ImageWidth, static_cast<uint16_t>(format.bitsPerPixel));
  const uint64_t buffers = 2 * std::max(kStripBytes, rowBytes) + rowBytes + stride + width;
  if (stride == 0 || buffers > kMaxBufferBytes) OutOfMemoryError();

  Inflater inflater;
  inflater_ = &inflater;
  struct Release {
    TKAUPNGReadStream& reader;
    ~Release() {
      reader.inflater_ = nullptr;
      reader.ProgressPhase(0, 0, 0);
    }
  } release{*this};

  // Data too short to fill the picture leaves rows unwritten: its pixels come zeroed, and the
  // pages nothing reaches are never touched. Other pictures take memory that may hold old pixels
  // (often the last picture's pages, already mapped) and every byte is written.
  const uint64_t available = static_cast<uint64_t>(std::max<int64_t>(DataSize - Position, 0));
  const bool whole = height * rowBytes <= available * kMaxInflateRatio;
  SetupBitmap(whole);
  DecodeRows(format, whole);
  state_ |= kImageRead;
}

void TKAUPNGReadStream::DecodeRows(const RowFormat& format, bool whole) {
  TPictureBuilder& picture = *Picture();
  const bool mask = picture.HasMask() && format.alpha;
  const int32_t width = picture.Width();
  const int32_t height = picture.Height();
  const size_t stride = picture.Stride();

  const std::span<const Pass> passes = PassesOf(Interlace != 0);
  // Rows of every pass, also of passes too narrow to hold a pixel.
  int64_t totalRows = 0;
  for (const Pass& pass : passes) totalRows += PassCount(height, pass.firstRow, pass.rowStep);
  ProgressPhase(1, totalRows, 98);

  const size_t maxRowBytes = (static_cast<size_t>(width) * format.dataBits + 7) / 8 + 1;
  const size_t half = std::max<size_t>(kStripBytes, maxRowBytes);
  const size_t blockSize = 2 * half + maxRowBytes + stride + static_cast<size_t>(width);
  const std::unique_ptr<uint8_t[]> block = AllocateBytes(blockSize);
  uint8_t* const halves[2] = {block.get(), block.get() + half};
  uint8_t* const zeroRow = block.get() + 2 * half;
  uint8_t* const outRow = zeroRow + maxRowBytes;
  uint8_t* const maskRow = outRow + stride;
  std::memset(zeroRow, 0, maxRowBytes);
  std::memset(outRow, 0, stride);

  // Without interlace rows go straight into the scan lines: the bytes past the pixels are set to
  // zero so that a bitmap that did not start zeroed holds nothing undefined.
  const size_t pixelBytes = picture.PixelBytes();
  const size_t maskPad = mask ? picture.MaskRow(0).size() - static_cast<size_t>(width) : 0;

  // Passes write pixels here and there and not the bytes past them: they start on zeros.
  if (whole && Interlace) {
    std::ranges::fill(picture.Pixels(), uint8_t{0});
    if (mask)
      for (int32_t y = 0; y < height; ++y) std::ranges::fill(picture.MaskRow(y), uint8_t{0});
  }
  int32_t rowsWritten = 0;  // without interlace, rows from the top
  struct ZeroRest {
    bool active;
    TPictureBuilder& picture;
    bool mask;
    const int32_t& rowsWritten;
    ~ZeroRest() {
      if (!active) return;
      for (int32_t y = rowsWritten; y < picture.Height(); ++y) {
        std::ranges::fill(picture.Row(y), uint8_t{0});
        if (mask) std::ranges::fill(picture.MaskRow(y), uint8_t{0});
      }
    }
  } zeroRest{whole && !Interlace, picture, mask, rowsWritten};

  int64_t counter = 1;
  for (const Pass& pass : passes) {
    const int32_t passWidth = PassCount(width, pass.firstColumn, pass.columnStep);
    const int32_t rows = PassCount(height, pass.firstRow, pass.rowStep);
    if (passWidth == 0 || rows == 0) continue;
    const size_t rowBytes = (static_cast<size_t>(passWidth) * format.dataBits + 7) / 8 + 1;
    const size_t stripRows = std::max<size_t>(1, kStripBytes / rowBytes);
    const int32_t columnStart = format.bitsPerPixel == 24 ? 3 * pass.firstColumn : pass.firstColumn;
    const int32_t columnStep = format.bitsPerPixel == 24 ? 3 * pass.columnStep : pass.columnStep;
    const uint8_t* prev = zeroRow + 1;
    int32_t y = pass.firstRow;
    bool stopped = false;
    for (int32_t done = 0, strip = 0; done < rows && !stopped; strip ^= 1) {
      const auto count = static_cast<int32_t>(std::min<size_t>(stripRows, rows - done));
      uint8_t* const rowsStart = halves[strip];
      const size_t produced = InflateRows({rowsStart, count * rowBytes});
      const auto complete = static_cast<int32_t>(produced / rowBytes);
      bool unfiltered = false;  // by the pair function, with the row before
      for (int32_t i = 0; i < complete; ++i) {
        uint8_t* const row = rowsStart + i * rowBytes;
        if (unfiltered) {
          unfiltered = false;
        } else if (format.averagePair && row[0] == kAverage && i + 1 < complete &&
                   row[rowBytes] == kAverage) {
          format.averagePair(row + 1, row + 1 + rowBytes, prev, rowBytes - 1);
          unfiltered = true;
        } else {
          if (row[0] >= kFilterTypes) ReadError();
          format.unfilter[row[0]](row + 1, prev, rowBytes - 1);
        }
        prev = row + 1;
        if (!Interlace) {
          uint8_t* const line = picture.Row(y).data();
          uint8_t* const maskLine = mask ? picture.MaskRow(y).data() : maskRow;
          if (format.convert) {
            format.convert(row + 1, line, maskLine, width);
          } else {
            std::memcpy(line, row + 1, rowBytes - 1);
          }
          std::memset(line + pixelBytes, 0, stride - pixelBytes);
          if (maskPad) std::memset(maskLine + width, 0, maskPad);
          rowsWritten = y + 1;
        } else {
          const uint8_t* pixels = row + 1;
          if (format.convert) {
            format.convert(row + 1, outRow, maskRow, passWidth);
            pixels = outRow;
          }
          format.place(pixels, picture.Row(y).data(), columnStart, columnStep, passWidth);
          if (mask)
            PlaceMask(maskRow, picture.MaskRow(y).data(), pass.firstColumn, pass.columnStep,
                      passWidth);
        }
        y += pass.rowStep;
        if (counter % 4 == 2 || height < 4) ProgressStep(counter);
        ++counter;
        if (Stopped) {
          stopped = true;
          break;
        }
      }
      if (complete < count && !stopped) ReadError();
      done += count;
    }
    if (EndOfData || Stopped) break;
  }
  zeroRest.active = zeroRest.active && rowsWritten < height;
}

size_t TKAUPNGReadStream::InflateRows(std::span<uint8_t> out) {
  z_stream& z = inflater_->stream;
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  while (z.avail_out > 0) {
    if (z.avail_in == 0 && FillInput() != 0) break;
    // The end of the stream, or a stream that wants a preset dictionary, ends the rows as surely
    // as an error: calling again would make no progress.
    if (inflate(&z, Z_NO_FLUSH) != Z_OK) break;
  }
  return out.size() - z.avail_out;
}

int TKAUPNGReadStream::FillInput() {
  // Empty IDAT chunks between others are passed over.
  while (ChunkLength <= 0) {
    Skip(4);  // the CRC of the finished chunk
    if (!ReadChunkStart() || Stopped || ChunkType != kIDAT) return -1;
  }
  const std::span<const uint8_t> input = TakeWindow(std::min<int64_t>(ChunkLength, 32768));
  if (input.empty()) return -1;
  ChunkLength -= static_cast<int64_t>(input.size());
  z_stream& z = inflater_->stream;
  z.next_in = const_cast<Bytef*>(input.data());
  z.avail_in = static_cast<uInt>(input.size());
  return 0;
}

void TKAUPNGReadStream::MaskFromPaletteAlpha() {
  if (!Picture() || !Picture()->HasMask()) return;
  TPictureBuilder& picture = *Picture();
  std::array<uint8_t, 256> transparency;
  for (size_t i = 0; i < transparency.size(); ++i)
    transparency[i] = static_cast<uint8_t>(255 - AlphaTable[i]);
  const int bits = picture.BitsPerPixel();
  const auto width = static_cast<size_t>(picture.Width());
  for (int32_t y = 0; y < picture.Height(); ++y) {
    const std::span<uint8_t> out = picture.MaskRow(y).first(width);
    packed::UnpackRow(bits, picture.Row(y), out);
    for (uint8_t& value : out) value = transparency[value];
  }
  HasAlpha = true;
}

}  // namespace tessel
