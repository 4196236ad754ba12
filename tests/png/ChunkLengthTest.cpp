// Chunks whose length does not fit their type, and lengths PNG forbids: each chunk is read within
// its own payload, so a bad one is passed over and the picture still decodes as libpng decodes it.

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

// 3 x 2 pictures of each colour type the chunks depend on.
const std::vector<std::vector<uint8_t>> kRgbRows = {{10, 20, 30, 40, 50, 60, 70, 80, 90},
                                                    {90, 80, 70, 60, 50, 40, 30, 20, 10}};
const std::vector<std::vector<uint8_t>> kByteRows = {{0, 1, 2}, {2, 1, 0}};

PngChunk Palette() {
  return {"PLTE", {255, 0, 0, 0, 255, 0, 0, 0, 255}};
}

std::vector<uint8_t> Bytes(size_t count) {
  std::vector<uint8_t> bytes(count);
  for (size_t i = 0; i < count; ++i) bytes[i] = static_cast<uint8_t>(i + 1);
  return bytes;
}

struct Loaded {
  std::string error;
  std::optional<Picture> pixels;
  int32_t resX = 0;
  double gamma = 0;
  int32_t background = -1;
  int32_t transparent = -1;
  uint32_t significantBits = 0;
  std::string comment;
};

Loaded Load(std::span<const uint8_t> file) {
  TKAUPNG png;
  Loaded loaded;
  try {
    LoadPng(png, file);
  } catch (const EKAUPNG& e) {
    loaded.error = e.Message();
  }
  if (!png.IsEmpty()) loaded.pixels = PixelsOf(png);
  loaded.resX = png.ResX;
  loaded.gamma = png.Gamma;
  loaded.background = png.BackgroundColor;
  loaded.transparent = png.TransparentColor;
  loaded.significantBits = png.SignificantBits;
  loaded.comment = png.Comment;
  return loaded;
}

TEST(PngChunkLengths, ChunksOfTheWrongLengthArePassedOver) {
  struct Case {
    const char* name;
    PngChunk header;
    std::vector<PngChunk> before;
  };
  const PngChunk rgb = Ihdr(3, 2, 8, 2);
  const PngChunk grey = Ihdr(3, 2, 8, 0);
  const PngChunk indexed = Ihdr(3, 2, 8, 3);
  const Case cases[] = {
      {"short pHYs", rgb, {{"pHYs", Bytes(2)}}},
      {"long pHYs", rgb, {{"pHYs", Bytes(10)}}},
      {"empty gAMA", rgb, {{"gAMA", {}}}},
      {"long gAMA", rgb, {{"gAMA", Bytes(5)}}},
      {"short sBIT", rgb, {{"sBIT", Bytes(2)}}},
      {"sBIT with alpha bits, no alpha", rgb, {{"sBIT", Bytes(4)}}},
      {"grey bKGD in truecolour", rgb, {{"bKGD", Bytes(2)}}},
      {"long bKGD", rgb, {{"bKGD", Bytes(7)}}},
      {"empty palette bKGD", indexed, {Palette(), {"bKGD", {}}}},
      {"truecolour bKGD in grey", grey, {{"bKGD", Bytes(6)}}},
      {"short tRNS", rgb, {{"tRNS", Bytes(2)}}},
      {"long tRNS", rgb, {{"tRNS", Bytes(7)}}},
      {"truecolour tRNS in grey", grey, {{"tRNS", Bytes(6)}}},
      {"short cHRM", rgb, {{"cHRM", Bytes(31)}}},
      {"short tIME", rgb, {{"tIME", Bytes(6)}}},
      {"long gIFg", rgb, {{"gIFg", Bytes(5)}}},
      {"every one at once",
       rgb,
       {{"gAMA", {}},
        {"sBIT", Bytes(1)},
        {"pHYs", Bytes(2)},
        {"bKGD", Bytes(1)},
        {"tRNS", Bytes(3)}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<PngChunk> before = c.before;
    // A good chunk after the bad ones shows that the walk kept its place.
    before.push_back({"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'o', 'k'}});
    const std::vector<std::vector<uint8_t>>& rows = c.header.data[9] == 2 ? kRgbRows : kByteRows;
    const std::vector<uint8_t> file = SimplePng(c.header, rows, before);
    const Loaded loaded = Load(file);
    EXPECT_EQ(loaded.error, "");
    const std::optional<LibPngPicture> reference = DecodeWithLibPng(file);
    ASSERT_TRUE(reference);
    ASSERT_TRUE(loaded.pixels);
    EXPECT_EQ(loaded.pixels->pixels, reference->picture.pixels);
    EXPECT_EQ(loaded.comment, "ok\r\n");
    // Nothing of a bad chunk is kept.
    EXPECT_EQ(loaded.resX, 0);
    EXPECT_EQ(loaded.gamma, 0);
    EXPECT_EQ(loaded.background, -1);
    EXPECT_EQ(loaded.transparent, -1);
    EXPECT_EQ(loaded.significantBits, 0u);
  }
}

TEST(PngChunkLengths, HeaderOfTheWrongLengthIsNotAPng) {
  for (size_t length : {0, 10, 12, 14, 20}) {
    SCOPED_TRACE(length);
    PngChunk header = Ihdr(3, 2, 8, 2);
    header.data.resize(length, 0x55);
    EXPECT_EQ(Load(SimplePng(header, kRgbRows)).error, "PNG LoadStream: Not PNG Format");
  }
}

// The file with the length field of its chunk number `index` (0 is IHDR) replaced.
std::vector<uint8_t> WithLength(std::vector<uint8_t> file, size_t index, uint32_t length) {
  size_t at = 8;
  for (size_t i = 0; i < index; ++i)
    at += 12 + (size_t{file[at]} << 24 | size_t{file[at + 1]} << 16 | size_t{file[at + 2]} << 8 |
                file[at + 3]);
  for (int i = 0; i < 4; ++i) file[at + i] = static_cast<uint8_t>(length >> (24 - 8 * i));
  return file;
}

TEST(PngChunkLengths, LengthsFrom2To31AreDataCutShort) {
  const std::vector<uint8_t> raw = UnfilteredRows(kRgbRows);
  std::vector<PngChunk> chunks = {Ihdr(3, 2, 8, 2), {"tEXt", {'C', 0, 'x'}}};
  const std::vector<uint8_t> compressed = Deflate(raw);
  for (const PngChunk& idat : IdatChunks(compressed, compressed.size() / 2 + 1))
    chunks.push_back(idat);
  chunks.push_back({"tRNS", Bytes(6)});
  chunks.push_back({"IEND", {}});
  const std::vector<uint8_t> file = BuildPng(chunks);
  const Loaded whole = Load(file);
  ASSERT_EQ(whole.error, "");
  ASSERT_TRUE(whole.pixels);

  for (uint32_t length : {0x80000000u, 0xFFFFFFF4u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(length);
    // Before the image data: the picture is never reached, as in a file that ends there.
    Loaded loaded = Load(WithLength(file, 1, length));
    EXPECT_EQ(loaded.error, "");
    EXPECT_FALSE(loaded.pixels);
    // Inside it: the image data ends early.
    EXPECT_EQ(Load(WithLength(file, 3, length)).error, "Read Image (PNG): Read Error");
    // After it: the picture is kept, without what the rest of the file would have added.
    loaded = Load(WithLength(file, 4, length));
    EXPECT_EQ(loaded.error, "");
    ASSERT_TRUE(loaded.pixels);
    EXPECT_EQ(loaded.pixels->pixels, whole.pixels->pixels);
  }

  // A first IDAT chunk with a forbidden length is not read on from the bytes behind it.
  const std::vector<PngChunk> hidden = {
      Ihdr(3, 2, 8, 2), {"IDAT", {}}, {"IDAT", compressed}, {"IEND", {}}};
  const Loaded loaded = Load(WithLength(BuildPng(hidden), 1, 0x80000000u));
  EXPECT_EQ(loaded.error, "");
  EXPECT_FALSE(loaded.pixels);
}

}  // namespace
}  // namespace tessel::test
