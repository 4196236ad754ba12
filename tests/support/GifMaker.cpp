/*
 * Makes GIF test data in three ways. MakeGif drives giflib's encoder through a callback that
 * appends to a byte vector. DecodeWithGiflib reads a buffer through a read callback and copies
 * each frame out. The remaining functions write the bytes by hand: LzwData chains LzwCodes, which
 * picks codes and their widths, PackCodes, which packs them into bytes, and SubBlocks, which cuts
 * those bytes up. GifBuilder appends each block to one vector in call order, so a well-formed file
 * needs Header first and Trailer last, and any other order writes a broken one.
 */
#include "support/GifMaker.h"

#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <stdexcept>

namespace tessel::test {

namespace {

// Start row and row step of the four interlace passes. MakeGif hands giflib the rows in this
// order, so an 8-row frame goes 0, 4, 2, 6, 1, 3, 5, 7.
constexpr std::array<std::array<int, 2>, 4> kInterlacePasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};

// The smallest power of 2 that holds `colors`, never below 2: 0 or 1 give 2, 5 gives 8, 256 gives
// 256.
int TableSize(size_t colors) {
  int size = 2;
  while (static_cast<size_t>(size) < colors) size *= 2;
  return size;
}

struct MapDeleter {
  void operator()(ColorMapObject* map) const { GifFreeMapObject(map); }
};
using ColorMap = std::unique_ptr<ColorMapObject, MapDeleter>;

// No colours give a null map, which means no table. Otherwise the entries are padded with zeroed
// (black) entries up to TableSize, so 5 colours become an 8-entry map.
ColorMap MakeMap(const std::vector<Rgba>& colors) {
  if (colors.empty()) return nullptr;
  std::vector<GifColorType> entries(static_cast<size_t>(TableSize(colors.size())));
  for (size_t i = 0; i < colors.size(); ++i) entries[i] = {colors[i].r, colors[i].g, colors[i].b};
  return ColorMap(GifMakeMapObject(static_cast<int>(entries.size()), entries.data()));
}

// giflib's write callback. UserData is the vector MakeGif passed to EGifOpen, and returning
// `length` reports every byte as written.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

struct MemoryInput {
  std::span<const uint8_t> data;
  size_t position = 0;
};

// giflib's read callback. It copies what is left, up to `length`, so near the end of the data it
// returns a short count, and 0 once the data is used up.
int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(length), input->data.size() - input->position);
  std::memcpy(bytes, input->data.data() + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

// The size code n of a table of 2 << n entries.
int SizeCode(size_t colors) {
  // Example: 5 colours give 2 (2 << 2 is 8) and 256 give 7. For any non-empty table, 2 << SizeCode
  // equals TableSize, so the size field and the entries Colors writes agree.
  int code = 0;
  while ((size_t{2} << code) < colors) ++code;
  return code;
}

// The encoder keeps a copy of each frame's local table and loses it when the next frame has none
// or the file is closed.
void FreeLocalMapCopy(GifFileType* gif) {
  if (!gif->Image.ColorMap) return;
  GifFreeMapObject(gif->Image.ColorMap);
  gif->Image.ColorMap = nullptr;
}

// Turns any giflib result other than GIF_OK into an exception naming the step.
void Check(int result, const char* what) {
  if (result != GIF_OK) throw std::runtime_error(std::string("giflib failed: ") + what);
}

}  // namespace

std::vector<uint8_t> MakeGif(const GifFile& file) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &WriteToVector, &error);
  if (!gif) throw std::runtime_error("giflib: EGifOpen");
  // Closes the file if a Check throws. It holds `gif` by reference, so clearing `gif` after the
  // explicit close below stops a second close.
  struct Closer {
    GifFileType*& gif;
    ~Closer() {
      int closeError = 0;
      if (gif) EGifCloseFile(gif, &closeError);
    }
  } closer{gif};
  // Asks for a GIF89a header, which the extensions written below need.
  EGifSetGifVersion(gif, true);
  ColorMap global = MakeMap(file.globalColors);
  // The colour resolution is 8 bits; a null global map writes no global table.
  Check(EGifPutScreenDesc(gif, file.width, file.height, 8, file.backgroundIndex, global.get()),
        "screen descriptor");
  // The application extension is the 11 bytes NETSCAPE2.0, then a 3-byte sub-block of 1 and the
  // loop count low byte first. A count of 300 is written 1, 44, 1.
  if (file.loopCount >= 0) {
    Check(EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE), "application leader");
    Check(EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0"), "application block");
    const std::array<uint8_t, 3> loop{1, static_cast<uint8_t>(file.loopCount),
                                      static_cast<uint8_t>(file.loopCount >> 8)};
    Check(EGifPutExtensionBlock(gif, 3, loop.data()), "loop block");
    Check(EGifPutExtensionTrailer(gif), "application trailer");
  }
  for (const GifFrame& frame : file.frames) {
    // Each frame's comments and its graphic control extension go before its image descriptor, in
    // that order.
    for (const std::string& comment : frame.comments)
      Check(EGifPutComment(gif, comment.c_str()), "comment");
    if (frame.control) {
      // The fields are disposal, user input (off), delay in hundredths of a second and transparent
      // index. EGifGCBToExtension packs them into the 4 extension bytes.
      GraphicsControlBlock control{frame.disposal, false, frame.delay, frame.transparentIndex};
      std::array<GifByteType, 4> bytes;
      EGifGCBToExtension(&control, bytes.data());
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes.data()), "graphic control");
    }
    // Drops the previous frame's local map copy before the next descriptor is written.
    FreeLocalMapCopy(gif);
    ColorMap local = MakeMap(frame.localColors);
    Check(EGifPutImageDesc(gif, frame.left, frame.top, frame.width, frame.height, frame.interlaced,
                           local.get()),
          "image descriptor");
    // Each row is copied out of `indices` into a writable buffer before EGifPutLine takes it, so
    // `indices` must hold width x height values.
    std::vector<GifPixelType> row(static_cast<size_t>(frame.width));
    const auto putRow = [&](int y) {
      std::copy_n(frame.indices.begin() + static_cast<std::ptrdiff_t>(y) * frame.width, frame.width,
                  row.begin());
      Check(EGifPutLine(gif, row.data(), frame.width), "line");
    };
    if (frame.interlaced) {
      for (const auto& [first, step] : kInterlacePasses)
        for (int y = first; y < frame.height; y += step) putRow(y);
    } else {
      for (int y = 0; y < frame.height; ++y) putRow(y);
    }
  }
  FreeLocalMapCopy(gif);
  // The last frame's map copy is freed first. `gif` is cleared before Check, so a failed close is
  // not followed by the Closer closing again.
  const int result = EGifCloseFile(gif, &error);
  gif = nullptr;
  Check(result, "close");
  return out;
}

std::vector<GiflibFrame> DecodeWithGiflib(std::span<const uint8_t> gifData) {
  MemoryInput input{gifData};
  int error = 0;
  GifFileType* gif = DGifOpen(&input, &ReadFromMemory, &error);
  // A buffer giflib cannot open gives no frames.
  if (!gif) return {};
  std::vector<GiflibFrame> frames;
  // If DGifSlurp fails, no frames are returned, even ones already read, but the handle is still
  // closed below.
  if (DGifSlurp(gif) == GIF_OK) {
    for (int i = 0; i < gif->ImageCount; ++i) {
      const SavedImage& image = gif->SavedImages[i];
      const GifImageDesc& desc = image.ImageDesc;
      GiflibFrame frame{desc.Left, desc.Top, desc.Width, desc.Height, desc.Interlace, {}};
      frame.indices.assign(image.RasterBits,
                           image.RasterBits + static_cast<size_t>(desc.Width) * desc.Height);
      // Uses the frame's own map if it has one, else the global one; with neither, `colors` stays
      // empty. Every colour is made opaque.
      if (const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap) {
        for (int c = 0; c < map->ColorCount; ++c) {
          const GifColorType& color = map->Colors[c];
          frame.colors.push_back({color.Red, color.Green, color.Blue, 255});
        }
      }
      GraphicsControlBlock control;
      // A frame without a graphic control block keeps -1.
      if (DGifSavedExtensionToGCB(gif, i, &control) == GIF_OK)
        frame.transparentIndex = control.TransparentColor;
      frames.push_back(std::move(frame));
    }
  }
  DGifCloseFile(gif, &error);
  return frames;
}

// Codes go in least significant bit first through a 64-bit accumulator. Whole bytes leave as soon
// as 8 bits are ready, and the last partial byte is padded with zero bits. Example: 256 and 65 at
// 9 bits each give 0x00, 0x83, 0x00. `widths` needs an entry for each code.
std::vector<uint8_t> PackCodes(std::span<const uint16_t> codes, std::span<const int> widths) {
  std::vector<uint8_t> out;
  uint64_t bits = 0;
  int count = 0;
  for (size_t i = 0; i < codes.size(); ++i) {
    bits |= static_cast<uint64_t>(codes[i]) << count;
    count += widths[i];
    while (count >= 8) {
      out.push_back(static_cast<uint8_t>(bits));
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out.push_back(static_cast<uint8_t>(bits));
  return out;
}

std::vector<uint8_t> LzwCodes(std::span<const uint8_t> values, const LzwOptions& options) {
  // Codes are at most 12 bits, so a table ends at 4096 entries.
  constexpr uint32_t kMaxCodes = 4096;
  const uint32_t clearCode = 1u << options.codeSize;
  std::vector<uint16_t> codes;
  std::vector<int> widths;
  std::map<uint32_t, uint32_t> table;  // (prefix << 8 | value) -> code
  uint32_t nextCode = clearCode + 2;
  int width = options.codeSize + 1;
  // The reader variables follow the table a decoder builds, which lags one entry behind `nextCode`
  // because a decoder adds no entry for the first code after a clear. The width rises when the
  // decoder's next entry reaches 2 to the power of the width, up to 12 bits.
  uint32_t readerNext = clearCode + 2;
  uint32_t readerLimit = clearCode * 2;
  bool readerFirst = true;
  // Each code is recorded at the width in force before it is counted, since a decoder reads a code
  // before adding its entry. Example, codeSize 2 and values 1, 1, 1, 1: the codes clear 4, 1, 6,
  // 1, end 5 get widths 3, 3, 3, 3, 4, because the decoder's next entry reaches 8 after the second
  // 1.
  const auto emit = [&](uint32_t code) {
    codes.push_back(static_cast<uint16_t>(code));
    widths.push_back(width);
    if (code == clearCode) {
      width = options.codeSize + 1;
      readerNext = clearCode + 2;
      readerLimit = clearCode * 2;
      readerFirst = true;
    } else if (readerFirst) {
      readerFirst = false;
    } else if (readerNext < kMaxCodes && ++readerNext >= readerLimit && readerLimit < kMaxCodes) {
      readerLimit *= 2;
      ++width;
    }
  };
  const auto clear = [&] {
    emit(clearCode);
    table.clear();
    nextCode = clearCode + 2;
  };
  if (options.clearFirst) clear();
  if (!values.empty()) {
    uint32_t prefix = values[0];
    for (size_t i = 1; i < values.size(); ++i) {
      // The prefix grows while prefix plus value is in the table. Otherwise the prefix's code is
      // emitted and the pair gets the next free code.
      const auto found = table.find(prefix << 8 | values[i]);
      if (found != table.end()) {
        prefix = found->second;
        continue;
      }
      emit(prefix);
      // With a full table and clearWhenFull off, no entries are added and coding goes on with the
      // existing ones.
      if (nextCode < kMaxCodes) table[prefix << 8 | values[i]] = nextCode++;
      prefix = values[i];
      // The clear comes after the new prefix is set, so that one-value prefix is carried into the
      // fresh table.
      if (nextCode == kMaxCodes && options.clearWhenFull) clear();
    }
    // Empty `values` give only the optional clear and end codes.
    emit(prefix);
  }
  // The end code is clearCode + 1, written at the current width.
  if (options.endCode) emit(clearCode + 1);
  return PackCodes(codes, widths);
}

// Each sub-block is a length byte followed by up to `size` bytes, so 600 bytes at 255 give blocks
// of 255, 255 and 90. Empty input gives only the terminator. `size` must be above 0, since `at`
// advances by it.
std::vector<uint8_t> SubBlocks(std::span<const uint8_t> bytes, int size, bool terminator) {
  std::vector<uint8_t> out;
  for (size_t at = 0; at < bytes.size(); at += static_cast<size_t>(size)) {
    const size_t length = std::min(static_cast<size_t>(size), bytes.size() - at);
    out.push_back(static_cast<uint8_t>(length));
    out.insert(out.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
               bytes.begin() + static_cast<std::ptrdiff_t>(at + length));
  }
  if (terminator) out.push_back(0);
  return out;
}

std::vector<uint8_t> LzwData(std::span<const uint8_t> values, const LzwOptions& options) {
  // The minimum code size byte comes first, then the sub-blocks.
  std::vector<uint8_t> out{static_cast<uint8_t>(options.codeSize)};
  const std::vector<uint8_t> blocks =
      SubBlocks(LzwCodes(values, options), options.subBlockSize, options.terminator);
  out.insert(out.end(), blocks.begin(), blocks.end());
  return out;
}

void GifBuilder::Colors(const std::vector<Rgba>& colors) {
  // Pads to TableSize with opaque black and writes three bytes an entry; alpha is dropped.
  const size_t size = static_cast<size_t>(TableSize(colors.size()));
  for (size_t i = 0; i < size; ++i) {
    const Rgba color = i < colors.size() ? colors[i] : Rgba{0, 0, 0, 255};
    data_.insert(data_.end(), {color.r, color.g, color.b});
  }
}

GifBuilder& GifBuilder::Header(int width, int height, const std::vector<Rgba>& colors,
                               int backgroundIndex, const std::string& signature) {
  data_.insert(data_.end(), signature.begin(), signature.end());
  // 0x80 marks a global table, 0x70 is a colour resolution of 8 bits, and the low 3 bits hold the
  // size code. No colours give flags 0 and no table. The signature is written as given, whatever
  // its length.
  const uint8_t flags = colors.empty() ? 0 : static_cast<uint8_t>(0xF0 | SizeCode(colors.size()));
  // Width and height go low byte first, then the flags, the background index and a zero aspect
  // ratio byte. Values above 65535 lose their high bits.
  data_.insert(data_.end(), {static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                             static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), flags,
                             static_cast<uint8_t>(backgroundIndex), 0});
  if (!colors.empty()) Colors(colors);
  return *this;
}

GifBuilder& GifBuilder::GraphicControl(int flags, int delay, int transparentIndex) {
  // Writes introducer 0x21, label 0xF9, block size 4, the packed flags as given, the delay low
  // byte first, the transparent index and the block terminator.
  data_.insert(data_.end(),
               {0x21, 0xF9, 4, static_cast<uint8_t>(flags), static_cast<uint8_t>(delay),
                static_cast<uint8_t>(delay >> 8), static_cast<uint8_t>(transparentIndex), 0});
  return *this;
}

GifBuilder& GifBuilder::Comment(const std::vector<std::string>& subBlocks) {
  data_.insert(data_.end(), {0x21, 0xFE});
  for (const std::string& text : subBlocks) {
    // Each string becomes one sub-block. An empty string writes a zero length, which a reader
    // takes as the end of the extension.
    data_.push_back(static_cast<uint8_t>(text.size()));
    data_.insert(data_.end(), text.begin(), text.end());
  }
  data_.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::Application(const std::string& identification,
                                    const std::vector<std::vector<uint8_t>>& subBlocks,
                                    int blockSize) {
  data_.insert(data_.end(), {0x21, 0xFF, static_cast<uint8_t>(blockSize)});
  // The identification is cut or padded with zero bytes to `blockSize`, so the block holds exactly
  // `blockSize` bytes.
  std::string block = identification;
  block.resize(static_cast<size_t>(blockSize), '\0');
  data_.insert(data_.end(), block.begin(), block.end());
  for (const auto& sub : subBlocks) {
    data_.push_back(static_cast<uint8_t>(sub.size()));
    data_.insert(data_.end(), sub.begin(), sub.end());
  }
  data_.push_back(0);
  return *this;
}

GifBuilder& GifBuilder::Descriptor(int left, int top, int width, int height, bool interlaced,
                                   const std::vector<Rgba>& localColors) {
  // 0x40 marks interlacing; a local table adds 0x80 and its size code.
  uint8_t flags = interlaced ? 0x40 : 0;
  if (!localColors.empty()) flags |= static_cast<uint8_t>(0x80 | SizeCode(localColors.size()));
  data_.insert(data_.end(),
               {0x2C, static_cast<uint8_t>(left), static_cast<uint8_t>(left >> 8),
                static_cast<uint8_t>(top), static_cast<uint8_t>(top >> 8),
                static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8),
                static_cast<uint8_t>(height), static_cast<uint8_t>(height >> 8), flags});
  if (!localColors.empty()) Colors(localColors);
  return *this;
}

GifBuilder& GifBuilder::Image(int width, int height, std::span<const uint8_t> values,
                              const LzwOptions& options, bool interlaced,
                              const std::vector<Rgba>& localColors) {
  // The image always sits at 0, 0 of the screen.
  Descriptor(0, 0, width, height, interlaced, localColors);
  const std::vector<uint8_t> data = LzwData(values, options);
  data_.insert(data_.end(), data.begin(), data.end());
  return *this;
}

GifBuilder& GifBuilder::Bytes(std::span<const uint8_t> bytes) {
  data_.insert(data_.end(), bytes.begin(), bytes.end());
  return *this;
}

std::vector<Rgba> TestColors(int count) {
  std::vector<Rgba> colors(static_cast<size_t>(count));
  // Channels wrap modulo 256, so colour 7 has red 3 (7 x 37 = 259).
  for (int i = 0; i < count; ++i)
    colors[static_cast<size_t>(i)] = {static_cast<uint8_t>(i * 37), static_cast<uint8_t>(255 - i),
                                      static_cast<uint8_t>(i * 11 + 5), 255};
  return colors;
}

std::vector<uint8_t> TestIndices(int width, int height, int colors, int run, uint32_t seed) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  // The seed is scrambled, then each pixel steps a linear congruential generator. A new value is
  // drawn on about one pixel in `run`, so runs average about `run` and continue across row ends. A
  // drawn value may repeat the last one. `colors` must be above 0.
  uint32_t state = seed * 2654435761u + 12345;
  uint8_t value = 0;
  for (size_t i = 0; i < indices.size(); ++i) {
    state = state * 1664525u + 1013904223u;
    if (run <= 1 || (state >> 8) % static_cast<uint32_t>(run) == 0)
      value = static_cast<uint8_t>((state >> 16) % static_cast<uint32_t>(colors));
    indices[i] = value;
  }
  return indices;
}

}  // namespace tessel::test
