// Decoding a frame's LZW-coded image data into its colour indices.
//
// The data sub-blocks are gathered into one buffer first, so the decoder reads each code with one
// unaligned 64-bit load instead of carrying bits across sub-block boundaries. Every table entry
// is a (position, length) span of output already written: a string is one forward copy, with no
// prefix chains to walk and so no chain that could loop.

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFStreamIO.h"
#include "gif/GIFSubImage.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

namespace {

static_assert(std::endian::native == std::endian::little, "codes are read as little-endian words");

constexpr uint32_t kMaxCodes = 4096;
constexpr int kMaxCodeSize = 11;  // a wider initial code size leaves no room in the table
constexpr size_t kPadding = 8;    // zero bytes after the data for the 64-bit code loads

// The concatenated data of the image's sub-blocks.
struct ImageData {
  std::vector<uint8_t> bytes;  // the data, then kPadding zero bytes
  size_t size = 0;
  bool terminatorSeen = false;
};

// Reads the stream in chunks and, when done, puts it back right after what was consumed.
class ChunkReader {
 public:
  explicit ChunkReader(TStream& stream)
      : stream_(stream), left_(std::max<int64_t>(stream.Size() - stream.Position(), 0)) {}

  // Bytes of the stream not yet consumed.
  int64_t Left() const { return left_ - consumed_; }

  int ReadByte() {
    if (pos_ == end_ && !Fill()) return -1;
    ++consumed_;
    return buffer_[pos_++];
  }

  // Appends exactly `count` bytes to `out`, or raises "Premature end of data".
  void ReadInto(std::vector<uint8_t>& out, size_t count) {
    while (count > 0) {
      if (pos_ == end_ && !Fill()) RaiseGIFError(gifmsg::kPrematureEnd);
      const size_t take = std::min(count, end_ - pos_);
      out.insert(out.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(pos_),
                 buffer_.begin() + static_cast<std::ptrdiff_t>(pos_ + take));
      pos_ += take;
      consumed_ += static_cast<int64_t>(take);
      count -= take;
    }
  }

  void Finish() {
    if (end_ > pos_) stream_.Seek(-static_cast<int64_t>(end_ - pos_), SeekOrigin::soCurrent);
    pos_ = end_ = 0;
  }

 private:
  // Chunks start small, for the many small frames of animations, and grow for large ones.
  bool Fill() {
    buffer_.resize(buffer_.empty() ? kFirstChunk : std::min(buffer_.size() * 2, kLargestChunk));
    const int64_t read = stream_.Read(buffer_);
    pos_ = 0;
    end_ = read > 0 ? static_cast<size_t>(read) : 0;
    return end_ > 0;
  }

  static constexpr size_t kFirstChunk = 4096;
  static constexpr size_t kLargestChunk = 1024 * 1024;
  TStream& stream_;
  std::vector<uint8_t> buffer_;
  size_t pos_ = 0;
  size_t end_ = 0;
  int64_t left_;
  int64_t consumed_ = 0;
};

// Gathers sub-blocks up to the terminator or the end of the stream. A sub-block longer than the
// rest of the stream is cut to what is there, with a warning.
ImageData ReadImageData(ChunkReader& reader, TGIFSubImage& frame) {
  ImageData data;
  for (;;) {
    const int length = reader.ReadByte();
    if (length < 0) break;
    if (length == 0) {
      data.terminatorSeen = true;
      break;
    }
    int64_t count = length;
    if (count > reader.Left()) {
      frame.ReportWarning(kGIFWarningSeverity, gifmsg::kPrematureEnd);
      count = reader.Left();
    }
    if (count > 0) reader.ReadInto(data.bytes, static_cast<size_t>(count));
  }
  data.size = data.bytes.size();
  data.bytes.resize(data.size + kPadding);
  return data;
}

enum class LzwStop { kComplete, kEndCode, kOutOfData };

// A string of the table: `length` bytes of output starting at `position`.
struct Span {
  uint32_t position;
  uint32_t length;
};

// Copies a string forwards, so that a string overlapping its own copy (a code defined by the
// step that uses it) repeats correctly.
inline void CopyString(uint8_t* out, size_t to, size_t from, size_t length, size_t limit) {
  if (to - from >= 8 && to + length + 7 <= limit) {
    for (size_t i = 0; i < length; i += 8) std::memcpy(out + to + i, out + from + i, 8);
  } else {
    for (size_t i = 0; i < length; ++i) out[to + i] = out[from + i];
  }
}

// Decodes into out[0, total); `written` receives the number of bytes decoded.
LzwStop DecodeLzw(const ImageData& data, int codeSize, uint8_t* out, size_t total,
                  size_t& written) {
  const uint32_t clearCode = 1u << codeSize;
  const uint32_t endCode = clearCode + 1;
  const uint64_t dataBits = static_cast<uint64_t>(data.size) * 8;
  const uint8_t* bytes = data.bytes.data();
  std::array<Span, kMaxCodes> table;

  uint32_t width = 0;
  uint32_t widthLimit = 0;
  uint32_t nextFree = 0;
  const auto reset = [&] {
    width = static_cast<uint32_t>(codeSize) + 1;
    widthLimit = clearCode * 2;
    nextFree = clearCode + 2;
  };
  reset();
  bool hasPrevious = false;  // false right after a clear code
  size_t previousPosition = 0;
  size_t previousLength = 0;
  uint64_t bitPosition = 0;
  size_t pos = 0;

  while (pos < total) {
    if (bitPosition + width > dataBits) {
      written = pos;
      return LzwStop::kOutOfData;
    }
    uint64_t word;
    std::memcpy(&word, bytes + (bitPosition >> 3), 8);
    const uint32_t code = static_cast<uint32_t>(word >> (bitPosition & 7)) & ((1u << width) - 1);
    bitPosition += width;

    if (code == clearCode) {
      reset();
      hasPrevious = false;
      continue;
    }
    if (code == endCode) {
      written = pos;
      return LzwStop::kEndCode;
    }
    // The string before this one plus this one's first value is the next entry: in the output
    // it is the previous string extended by one byte.
    if (hasPrevious && nextFree < kMaxCodes) {
      table[nextFree++] = {static_cast<uint32_t>(previousPosition),
                           static_cast<uint32_t>(previousLength + 1)};
      if (nextFree >= widthLimit && widthLimit < kMaxCodes) {
        widthLimit *= 2;
        ++width;
      }
    }
    if (code < clearCode) {
      out[pos] = static_cast<uint8_t>(code);
      previousPosition = pos;
      previousLength = 1;
      ++pos;
    } else {
      // A code beyond the table refers to a string no encoder has defined; following it is how
      // damaged data builds tables whose entries lead back to themselves.
      if (!hasPrevious || code >= nextFree) RaiseGIFError(gifmsg::kCircularTableEntry);
      const Span string = table[code];
      const size_t length = std::min<size_t>(string.length, total - pos);
      CopyString(out, pos, string.position, length, total);
      previousPosition = pos;
      previousLength = string.length;
      pos += length;
    }
    hasPrevious = true;
  }
  written = pos;
  return LzwStop::kComplete;
}

// Row order of interlaced frames: (first row, step) of each pass.
constexpr std::array<std::array<uint32_t, 2>, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// Places the `decoded` bytes that arrived into their rows; the rest of a row cut short gets
// `fill`, and rows never reached keep what the buffer holds.
void Deinterlace(const uint8_t* decoded, size_t decodedBytes, uint8_t* pixels, uint32_t width,
                 uint32_t height, uint8_t fill) {
  size_t from = 0;
  for (const auto& [first, step] : kInterlacePasses) {
    for (uint32_t row = first; row < height && from < decodedBytes; row += step) {
      uint8_t* to = pixels + size_t{row} * width;
      const size_t count = std::min<size_t>(width, decodedBytes - from);
      std::memcpy(to, decoded + from, count);
      std::memset(to + count, fill, width - count);
      from += width;
    }
  }
}

}  // namespace

void TGIFSubImage::DecodePixels(TStream& stream) {
  AllocatePixels();
  const uint8_t fill =
      hasTransparency_ && frameControl_ ? frameControl_->ControlBlock.TransparentIndex : 0;
  const size_t total = pixelCount_;

  ChunkReader reader(stream);
  const int codeSize = reader.ReadByte();
  if (codeSize < 0) {
    if (pixels_) std::memset(pixels_.get(), fill, total);
    return;
  }
  if (codeSize > kMaxCodeSize) RaiseGIFError(gifmsg::kInvalidData);
  const ImageData data = ReadImageData(reader, *this);
  reader.Finish();
  if (total == 0) return;

  // Interlaced rows arrive out of order; they are decoded in arrival order and then placed.
  TGIFPixelBuffer scratch;
  uint8_t* out = pixels_.get();
  if (IsInterlaced()) {
    scratch.reset(static_cast<uint8_t*>(std::malloc(total)));
    if (!scratch) OutOfMemoryError();
    out = scratch.get();
  }
  size_t written = 0;
  const LzwStop stop = DecodeLzw(data, codeSize, out, total, written);
  if (stop == LzwStop::kOutOfData && data.terminatorSeen)
    ReportWarning(kGIFWarningSeverity, gifmsg::kBitBufferUnderrun);
  if (!scratch) {
    if (fill != 0) std::memset(out + written, fill, total - written);
    return;
  }
  if (fill != 0 && written < total) std::memset(pixels_.get(), fill, total);
  Deinterlace(scratch.get(), written, pixels_.get(), Descriptor.ImageWidth, Descriptor.ImageHeight,
              fill);
}

}  // namespace tessel
