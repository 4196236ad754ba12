#pragma once
// GIF files for tests: made by giflib's encoder (what real files look like), assembled byte by
// byte (for the damaged and unusual files no encoder writes), and decoded by giflib as the
// oracle for frame indices.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "support/TestPicture.h"

namespace tessel::test {

// One frame of a file made by giflib.
struct GifFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<Rgba> localColors;  // none when empty
  std::vector<uint8_t> indices;   // width x height, top row first
  // A graphic control extension before the image when `control` is set.
  bool control = false;
  int disposal = 0;
  int delay = 0;
  int transparentIndex = -1;          // -1: no transparency
  std::vector<std::string> comments;  // comment extensions before the image
};

struct GifFile {
  int width = 0;
  int height = 0;
  std::vector<Rgba> globalColors;  // none when empty; sizes are rounded up to a power of 2
  int backgroundIndex = 0;
  int loopCount = -1;  // 0 and above: a NETSCAPE2.0 looping extension before the first frame
  std::vector<GifFrame> frames;
};

// Encodes with giflib's EGif API.
std::vector<uint8_t> MakeGif(const GifFile& file);

// A frame as giflib decodes it (DGifSlurp), rows in top-to-bottom order.
struct GiflibFrame {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool interlaced = false;
  std::vector<uint8_t> indices;
  std::vector<Rgba> colors;   // the frame's colour table, else the global one
  int transparentIndex = -1;  // from the frame's graphic control block
};
// Frames of a file as giflib reads it; empty when giflib refuses the file.
std::vector<GiflibFrame> DecodeWithGiflib(std::span<const uint8_t> gif);

// LZW coding under the test's control.
struct LzwOptions {
  int codeSize = 8;           // initial code size
  int subBlockSize = 255;     // data bytes a sub-block
  bool clearWhenFull = true;  // false: keep coding with a full table
  bool clearFirst = true;     // a clear code before the first value
  bool endCode = true;        // an end code after the last value
  bool terminator = true;     // the zero-length sub-block
};
// The initial code size byte, then the data sub-blocks (and terminator).
std::vector<uint8_t> LzwData(std::span<const uint8_t> values, const LzwOptions& options = {});
// The coded bytes alone, before they are cut into sub-blocks.
std::vector<uint8_t> LzwCodes(std::span<const uint8_t> values, const LzwOptions& options);
// Codes of a given width each, packed least significant bit first (for hand-made code streams).
std::vector<uint8_t> PackCodes(std::span<const uint16_t> codes, std::span<const int> widths);
// Bytes cut into sub-blocks of `size` bytes, with a terminator.
std::vector<uint8_t> SubBlocks(std::span<const uint8_t> bytes, int size = 255,
                               bool terminator = true);

// A GIF file assembled block by block.
class GifBuilder {
 public:
  // "GIF89a", the screen descriptor and, when `colors` is not empty, the global table (its size
  // rounded up to a power of 2 with black entries).
  GifBuilder& Header(int width, int height, const std::vector<Rgba>& colors = {},
                     int backgroundIndex = 0, const std::string& signature = "GIF89a");
  GifBuilder& GraphicControl(int flags, int delay, int transparentIndex);
  GifBuilder& Comment(const std::vector<std::string>& subBlocks);
  // Application extension with the given block size, identification bytes and data sub-blocks.
  GifBuilder& Application(const std::string& identification,
                          const std::vector<std::vector<uint8_t>>& subBlocks, int blockSize = 11);
  // The image descriptor and local colours (sized as for Header).
  GifBuilder& Descriptor(int left, int top, int width, int height, bool interlaced = false,
                         const std::vector<Rgba>& localColors = {});
  // Descriptor, then the values coded with `options`.
  GifBuilder& Image(int width, int height, std::span<const uint8_t> values,
                    const LzwOptions& options = {}, bool interlaced = false,
                    const std::vector<Rgba>& localColors = {});
  GifBuilder& Bytes(std::span<const uint8_t> bytes);
  GifBuilder& Byte(uint8_t byte) { return Bytes({&byte, 1}); }
  GifBuilder& Trailer() { return Byte(0x3B); }
  const std::vector<uint8_t>& Data() const { return data_; }

 private:
  void Colors(const std::vector<Rgba>& colors);
  std::vector<uint8_t> data_;
};

// Colour tables of `count` reproducible colours.
std::vector<Rgba> TestColors(int count);
// Reproducible indices below `colors`, with runs of about `run` equal values.
std::vector<uint8_t> TestIndices(int width, int height, int colors, int run = 1, uint32_t seed = 1);

}  // namespace tessel::test
