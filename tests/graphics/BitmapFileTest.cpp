// Bitmap files decoded by TBitmap::LoadStream, compared pixel by pixel with stb_image decoding the
// same bytes, or the same picture in a layout stb_image reads the same way.

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/BmpWriter.h"
#include "support/PixelCompare.h"
#include "support/StbImage.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

std::unique_ptr<TBitmap> Load(const std::vector<uint8_t>& bytes) {
  auto bitmap = std::make_unique<TBitmap>();
  TMemoryStream stream(bytes);
  bitmap->LoadStream(stream);
  return bitmap;
}

Colors StbColors(const std::vector<uint8_t>& reference) {
  std::optional<StbPixels> pixels = LoadWithStb(reference);
  // A refused reference records a non-fatal failure and yields empty Colors, so the comparison
  // that follows fails instead of dereferencing an empty optional.
  EXPECT_TRUE(pixels.has_value()) << "stb_image refused the reference file";
  return pixels ? ColorsOf(*pixels) : Colors{};
}

// One parameterised case. `file` goes to TBitmap::LoadStream and `reference` to stb_image. `width`
// and `height` are the dimensions the loaded bitmap must report, with height always positive.
struct DecodeCase {
  std::string name;
  std::vector<uint8_t> file;
  std::vector<uint8_t> reference;
  int32_t width = 0;
  int32_t height = 0;
  int bits = 8;  // per channel that the file keeps
};

// googletest calls this overload to print the parameter in failure messages, so a failing case
// shows its name rather than a dump of both byte vectors.
void PrintTo(const DecodeCase& c, std::ostream* os) {
  *os << c.name;
}

// Both decoders read the same bytes. Height is stored as its absolute value because a negative BMP
// height only marks rows stored top-down.
DecodeCase Same(std::string name, const BmpFile& file, int bits = 8) {
  std::vector<uint8_t> bytes = Serialize(file);
  return {std::move(name), bytes, bytes, file.width, std::abs(file.height), bits};
}

// The loader reads `file` and stb_image reads `reference`. The expected dimensions come from
// `file`, so the reference must describe a picture of the same size.
DecodeCase Versus(std::string name, const BmpFile& file, const BmpFile& reference, int bits = 8) {
  return {std::move(name), Serialize(file),       Serialize(reference),
          file.width,      std::abs(file.height), bits};
}

// The file cut to `size` bytes; stb_image reads zeros past the end, as the loader must.
DecodeCase Cut(std::string name, const BmpFile& file, size_t size, int bits = 8) {
  // resize drops every byte from `size` on, and both decoders receive this same truncated buffer.
  std::vector<uint8_t> bytes = Serialize(file);
  bytes.resize(size);
  return {std::move(name), bytes, bytes, file.width, std::abs(file.height), bits};
}

// Counts the bytes before the pixel data (headers, masks, table and any gap), taking the pixels to
// be the last bytes Serialize writes.
size_t PixelStart(const BmpFile& file) {
  return Serialize(file).size() - file.pixels.size();
}

// One pixel format. All-zero `masks` means the format without bit fields, and `bits` is the
// per-channel precision passed on to the comparison.
struct Depth {
  const char* name;
  uint16_t bitCount;
  std::array<uint32_t, 4> masks;
  int bits;
};

// HeaderCases, TableAndOffsetCases and one RGBX case pick entries by index ([0] 1-bit, [2] 8-bit,
// [4] 565, [5] 24-bit, [6] 32-bit, [8] RGBX), so reordering this table changes those cases.
constexpr Depth kDepths[] = {
    {"1bit", 1, {}, 8},
    {"4bit", 4, {}, 8},
    {"8bit", 8, {}, 8},
    {"16bit555", 16, {}, 5},
    {"16bit565", 16, kMasks565, 5},
    {"24bit", 24, {}, 8},
    {"32bit", 32, {}, 8},
    {"32bitFields", 32, kMasks888, 8},
    {"32bitFieldsRgbx", 32, {0x0000FF, 0x00FF00, 0xFF0000, 0}, 8},
};

// Depths up to 8 bits get a palette picture with 1 << bitCount colours (for example 4 bits gives
// 16). Deeper formats get a direct-colour picture using the depth's masks. The same seed always
// gives the same picture.
BmpFile DepthFile(const Depth& depth, int32_t width, int32_t height, bool topDown, uint32_t seed) {
  if (depth.bitCount <= 8) {
    return IndexedBmp(RandomIndexed(width, height, 1u << depth.bitCount, seed), depth.bitCount,
                      topDown);
  }
  return ColorBmp(RandomPicture(width, height, seed), depth.bitCount, depth.masks, topDown);
}

// 9 depths × 6 widths × 2 row orders make 108 cases, each 3 rows high. Each case takes the next
// seed, so no two share a picture.
std::vector<DecodeCase> LayoutCases() {
  std::vector<DecodeCase> cases;
  uint32_t seed = 1;
  for (const Depth& depth : kDepths) {
    // Odd widths leave every kind of row padding.
    for (int32_t width : {1, 3, 5, 7, 31, 33}) {
      for (bool topDown : {false, true}) {
        std::string name = std::string(depth.name) + "_w" + std::to_string(width) +
                           (topDown ? "_topDown" : "_bottomUp");
        cases.push_back(Same(name, DepthFile(depth, width, 3, topDown, seed++), depth.bits));
      }
    }
  }
  return cases;
}

std::vector<DecodeCase> HeaderCases() {
  std::vector<DecodeCase> cases;
  const int32_t w = 7;
  const int32_t h = 5;
  // stb_image misplaces core colour tables: the 40-byte form is the reference.
  for (const Depth& depth : {kDepths[0], kDepths[1], kDepths[2], kDepths[5]}) {
    BmpFile file = DepthFile(depth, w, h, false, 100 + depth.bitCount);
    // The copy differs only in its 12-byte core header, whose table entries are 3 bytes instead of
    // 4. The original, with its 40-byte header, is what stb_image decodes.
    BmpFile core = file;
    core.headerSize = 12;
    cases.push_back(Versus(std::string("core_") + depth.name, core, file));
  }
  // Covers 8-bit, 565, 24-bit, 32-bit and RGBX masks.
  const Depth some[] = {kDepths[2], kDepths[4], kDepths[5], kDepths[6], kDepths[8]};
  for (uint32_t size : {108u, 124u}) {
    for (const Depth& depth : some) {
      // 124-byte headers are written top-down and 108-byte ones bottom-up, so both row orders meet
      // the larger headers.
      BmpFile file = DepthFile(depth, w, h, size == 124, 200 + size + depth.bitCount);
      file.headerSize = size;
      cases.push_back(Same("header" + std::to_string(size) + "_" + depth.name, file, depth.bits));
    }
  }
  // Masks inside 52+ byte headers; stb_image looks for them after the header.
  for (uint32_t size : {52u, 56u, 64u}) {
    for (const Depth& depth : some) {
      // The file differs from the reference only in its header size, so the decoded pixels must
      // not depend on where the masks sit.
      BmpFile reference = DepthFile(depth, w, h, false, 300 + size + depth.bitCount);
      BmpFile file = reference;
      file.headerSize = size;
      cases.push_back(
          Versus("header" + std::to_string(size) + "_" + depth.name, file, reference, depth.bits));
    }
  }
  // Four bits per channel inside 16-bit pixels, compared at 4-bit precision.
  BmpFile fields444 = ColorBmp(RandomPicture(w, h, 7), 16, {0x0F00, 0x00F0, 0x000F, 0});
  cases.push_back(Same("16bit444", fields444, 4));
  BmpFile alpha = ColorBmp(RandomPicture(w, h, 8, true), 32);
  cases.push_back(Same("32bitWithAlpha", alpha));
  return cases;
}

std::vector<DecodeCase> TableAndOffsetCases() {
  std::vector<DecodeCase> cases;
  const int32_t w = 9;
  const int32_t h = 4;
  // Colour tables shorter than the depth allows; the pixels use only entries present.
  cases.push_back(Same("short8", IndexedBmp(RandomIndexed(w, h, 5, 1), 8)));
  cases.push_back(Same("short4", IndexedBmp(RandomIndexed(w, h, 3, 2), 4)));
  cases.push_back(Same("short1", IndexedBmp(RandomIndexed(w, h, 1, 3), 1)));

  IndexedPicture full = RandomIndexed(w, h, 256, 4);
  BmpFile overlong = IndexedBmp(full, 8);
  // 300 entries is more than an 8-bit image can index. The reference carries the same picture with
  // its normal table, so the 44 extra entries must not shift or change any pixel.
  overlong.colorTable.resize(300, Rgba{1, 2, 3});
  cases.push_back(Versus("colorsUsed300", overlong, IndexedBmp(full, 8)));

  BmpFile direct = ColorBmp(RandomPicture(w, h, 5), 24);
  BmpFile tabled = direct;
  // A 24-bit image needs no table, so these two entries must be skipped rather than read as
  // pixels.
  tabled.colorTable = {{9, 8, 7}, {6, 5, 4}};
  tabled.pixelOffset = 0;
  cases.push_back(Versus("tableBeforeDirectColors", tabled, direct));

  // Masks come first, then the table, then the pixels.
  BmpFile fields = ColorBmp(RandomPicture(w, h, 14), 16, kMasks565);
  BmpFile fieldsTabled = fields;
  fieldsTabled.colorTable = {{9, 8, 7}, {6, 5, 4}, {3, 2, 1}};
  fieldsTabled.pixelOffset = 0;
  cases.push_back(Versus("masksThenTable", fieldsTabled, fields, 5));

  // Bit fields whose masks are all zero read as the plain layout of their depth.
  for (uint16_t bits : {16, 32}) {
    BmpFile plain = ColorBmp(RandomPicture(w, h, 15), bits);
    BmpFile zeroMasks = plain;
    zeroMasks.compression = 3;
    zeroMasks.masks = {};
    cases.push_back(
        Versus("zeroMasks" + std::to_string(bits), zeroMasks, plain, bits == 16 ? 5 : 8));
  }

  BmpFile indexed = IndexedBmp(RandomIndexed(w, h, 256, 6), 8);
  BmpFile gap = indexed;
  // Ten bytes between the table and the pixels that the pixel offset must skip.
  gap.gap = 10;
  cases.push_back(Versus("offsetPastTable8", gap, indexed));
  BmpFile directGap = direct;
  directGap.gap = 6;
  cases.push_back(Versus("offsetPastTable24", directGap, direct));
  BmpFile inHeader = indexed;
  // Offset 20 points inside the 14 + 40 bytes of headers; the expected result is the normal
  // decode.
  inHeader.pixelOffset = 20;
  cases.push_back(Versus("offsetInsideHeader", inHeader, indexed));
  BmpFile inTable = indexed;
  // 62 is two 4-byte entries into the table, again expecting the normal decode.
  inTable.pixelOffset = 14 + 40 + 8;
  cases.push_back(Versus("offsetInsideTable", inTable, indexed));
  BmpFile pastEnd = direct;
  pastEnd.pixelOffset = 0xFFFFFF00;
  cases.push_back(Versus("offsetPastEnd", pastEnd, direct));
  // An offset past the end falls back to right after the table: the junk becomes pixels.
  BmpFile gapPastEnd = indexed;
  gapPastEnd.gap = 4;
  // Computed after `gap` is set, so the offset lies 100 bytes past the end of the file that
  // actually gets serialised.
  gapPastEnd.pixelOffset = static_cast<uint32_t>(Serialize(gapPastEnd).size() + 100);
  BmpFile junkFirst = indexed;
  // The reference puts four 0xA5 bytes first and drops the last four, so the test expects the four
  // gap bytes to decode as 0xA5 pixels.
  junkFirst.pixels.insert(junkFirst.pixels.begin(), 4, 0xA5);
  junkFirst.pixels.resize(indexed.pixels.size());
  cases.push_back(Versus("offsetPastEndWithGap", gapPastEnd, junkFirst));

  // The image size bounds the pixel data; zero or too large takes the file's remainder.
  BmpFile noSize = direct;
  noSize.sizeImage = 0;
  cases.push_back(Same("sizeImageZero", noSize));
  BmpFile hugeSize = direct;
  hugeSize.sizeImage = 0xFFFFFFFF;
  cases.push_back(Versus("sizeImageHuge", hugeSize, direct));
  // For width 9: 27 bytes per row, rounded up to 28.
  const size_t stride24 = (w * 3 + 3) / 4 * 4;
  BmpFile smallSize = direct;
  // 28 + 14 = 42 bytes, which is one full row and half of the next. Rows are bottom-up, so these
  // are the bottom rows.
  smallSize.sizeImage = static_cast<uint32_t>(stride24 + stride24 / 2);
  BmpFile firstRows = direct;
  // The reference holds only those 42 pixel bytes, so everything past them reads as zero.
  firstRows.pixels.resize(*smallSize.sizeImage);
  cases.push_back(Versus("sizeImageSmall", smallSize, firstRows));

  // Cut-short pixel data leaves the rest zero.
  BmpFile wide8 = IndexedBmp(RandomIndexed(33, 7, 256, 7), 8);
  // 33 one-byte pixels are padded to 36 bytes per row; 36 × 3 + 17 gives three rows and 17 pixels
  // of the fourth.
  cases.push_back(Cut("cut8", wide8, PixelStart(wide8) + 36 * 3 + 17));
  BmpFile wide4 = IndexedBmp(RandomIndexed(33, 7, 16, 8), 4);
  // 33 four-bit pixels take 17 bytes, padded to 20; 21 bytes give one row and the two pixels of
  // one byte.
  cases.push_back(Cut("cut4", wide4, PixelStart(wide4) + 21));
  BmpFile wide24 = ColorBmp(RandomPicture(33, 7, 9), 24);
  // 99 bytes are padded to 100 per row; 204 bytes give two rows, one pixel and one byte of the
  // next pixel.
  cases.push_back(Cut("cut24MidPixel", wide24, PixelStart(wide24) + 100 * 2 + 4));
  BmpFile wide16 = ColorBmp(RandomPicture(33, 7, 10), 16, kMasks565);
  // 66 bytes are padded to 68 per row; 71 bytes give one row, one pixel and half of the next.
  cases.push_back(Cut("cut16MidPixel", wide16, PixelStart(wide16) + 71, 5));
  BmpFile topDown32 = ColorBmp(RandomPicture(33, 7, 11), 32, {}, true);
  // Rows are 132 bytes with no padding; 264 + 40 bytes give two rows and 10 pixels. Because the
  // file is top-down, these are the top rows.
  cases.push_back(Cut("cut32TopDown", topDown32, PixelStart(topDown32) + 33 * 4 * 2 + 40));
  // Masks of their own are converted: rows the file never gave must stay black.
  BmpFile rgbx = ColorBmp(RandomPicture(33, 7, 12), 32, kDepths[8].masks);
  // 396 + 50 bytes give three rows, 12 pixels and two bytes of the 13th.
  cases.push_back(Cut("cut32RgbxMidRow", rgbx, PixelStart(rgbx) + 33 * 4 * 3 + 50));
  BmpFile fields444 = ColorBmp(RandomPicture(33, 7, 13), 16, {0x0F00, 0x00F0, 0x000F, 0});
  // 68 × 2 + 7 bytes give two rows, three pixels and one byte of the fourth.
  cases.push_back(Cut("cut16bit444MidPixel", fields444, PixelStart(fields444) + 68 * 2 + 7, 4));
  // The file stops where the pixels would begin, so every pixel must come out zero.
  cases.push_back(Cut("noPixelsAtAll", wide24, PixelStart(wide24)));
  return cases;
}

// Stores the builder's command bytes as the compressed data of a file described by `picture`.
BmpFile RleFile(const RleBuilder& builder, const IndexedPicture& picture, uint16_t bitCount) {
  return RleBmp(picture, bitCount, builder.Bytes());
}

// Run-length files compared with the same picture uncompressed.
std::vector<DecodeCase> RleCases() {
  std::vector<DecodeCase> cases;
  // Compressions 1 and 2 correspond to 8-bit and 4-bit indices.
  for (uint16_t bits : {uint16_t{8}, uint16_t{4}}) {
    const std::string prefix = "rle" + std::to_string(bits) + "_";
    const uint32_t tableSize = 1u << bits;
    for (auto [name, picture] :
         {std::pair{"banded", BandedIndexed(33, 7, tableSize, bits)},
          std::pair{"noisy", RandomIndexed(5, 3, tableSize, bits + 1)},
          std::pair{"oneColumn", RandomIndexed(1, 4, tableSize, bits + 2)},
          std::pair{"longRows", BandedIndexed(300, 2, tableSize, bits + 3)}}) {
      // The reference is the same picture stored uncompressed.
      cases.push_back(Versus(prefix + name, RleBmp(picture, bits), IndexedBmp(picture, bits)));
    }
    // Taken from a random 1x1 picture only for its full-size palette.
    const std::vector<Rgba> palette = RandomIndexed(1, 1, tableSize, 40 + bits).palette;
    // An RLE8 run repeats one index, while an RLE4 run alternates the two nibbles of its byte,
    // here 9 and 0xA.
    const uint8_t pair = bits == 8 ? 9 : 0x9A;
    const std::vector<uint8_t> literal = {3, 4, 5, 6, 7};

    RleBuilder jumps(11, 6, bits);
    // Delta moves the drawing position right and down, and a second EndOfLine leaves a whole row
    // unwritten. Expected builds the picture these commands produce, and that picture is used on
    // both sides.
    jumps.Run(3, pair).Delta(2, 1).Run(2, 2).EndOfLine().Absolute(literal).EndOfLine();
    jumps.EndOfLine().Delta(4, 0).Run(7, 1).EndOfBitmap();
    IndexedPicture expected = jumps.Expected(palette);
    cases.push_back(Versus(prefix + "deltaAndEndOfLine", RleFile(jumps, expected, bits),
                           IndexedBmp(expected, bits)));

    RleBuilder early(8, 5, bits);
    // The run after EndOfBitmap must be ignored.
    early.Run(3, pair).Absolute(literal).EndOfBitmap().Run(8, 1);
    expected = early.Expected(palette);
    cases.push_back(Versus(prefix + "endOfBitmapEarly", RleFile(early, expected, bits),
                           IndexedBmp(expected, bits)));

    RleBuilder cut(8, 5, bits);
    // The data ends after the literal with neither EndOfLine nor EndOfBitmap.
    cut.Run(8, 1).EndOfLine().Absolute(literal);
    expected = cut.Expected(palette);
    cases.push_back(
        Versus(prefix + "cutShort", RleFile(cut, expected, bits), IndexedBmp(expected, bits)));

    BmpFile unsized = RleBmp(BandedIndexed(12, 4, tableSize, 50), bits);
    // With no image size, the compressed data runs to the end of the file.
    unsized.sizeImage = 0;
    cases.push_back(Versus(prefix + "sizeImageZero", unsized,
                           IndexedBmp(BandedIndexed(12, 4, tableSize, 50), bits)));
  }
  return cases;
}

class BitmapFileDecode : public ::testing::TestWithParam<DecodeCase> {};

// The size checks are fatal, so pixels are compared only when both dimensions already match.
TEST_P(BitmapFileDecode, MatchesReferenceDecoder) {
  const DecodeCase& c = GetParam();
  std::unique_ptr<TBitmap> bitmap = Load(c.file);
  ASSERT_EQ(bitmap->WidthOf(), c.width);
  ASSERT_EQ(bitmap->HeightOf(), c.height);
  EXPECT_TRUE(SameColors(CanvasPixels(*bitmap), StbColors(c.reference), c.width, c.bits));
}

// googletest appends this to each test name; every name must be unique and use only letters,
// digits and underscores.
std::string CaseName(const ::testing::TestParamInfo<DecodeCase>& info) {
  return info.param.name;
}

INSTANTIATE_TEST_SUITE_P(Layouts, BitmapFileDecode, ::testing::ValuesIn(LayoutCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(Headers, BitmapFileDecode, ::testing::ValuesIn(HeaderCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(TablesAndOffsets, BitmapFileDecode,
                         ::testing::ValuesIn(TableAndOffsetCases()), CaseName);
INSTANTIATE_TEST_SUITE_P(RunLength, BitmapFileDecode, ::testing::ValuesIn(RleCases()), CaseName);

TEST(BitmapFileTest, IndicesPastAShortTableAreBlack) {
  for (uint16_t bits : {uint16_t{4}, uint16_t{8}}) {
    IndexedPicture picture = RandomIndexed(16, 4, 1u << bits, bits);
    // Indices still range up to 15 or 255, but only three entries remain. The expected colours
    // come from the picture itself, not from stb_image.
    picture.palette.resize(3);
    std::unique_ptr<TBitmap> bitmap = Load(Serialize(IndexedBmp(picture, bits)));
    EXPECT_TRUE(SameColors(CanvasPixels(*bitmap), ColorsOf(picture.Colors()), 16)) << bits;
  }
}

TEST(BitmapFileTest, NothingLeftToReadGivesAnEmptyBitmap) {
  const std::vector<uint8_t> file = Serialize(ColorBmp(RandomPicture(3, 2, 1), 24));
  for (bool atEnd : {false, true}) {
    // Loading a valid file first gives the bitmap content, so the check that follows shows that
    // loading from a stream at its end clears it. Both an empty stream and the full file seeked to
    // its end are tried.
    std::unique_ptr<TBitmap> bitmap = Load(file);
    TMemoryStream stream(atEnd ? file : std::vector<uint8_t>{});
    stream.Seek(0, SeekOrigin::soEnd);
    EXPECT_NO_THROW(bitmap->LoadStream(stream));
    EXPECT_TRUE(bitmap->IsEmpty());
    EXPECT_EQ(bitmap->WidthOf(), 0);
    EXPECT_EQ(bitmap->HeightOf(), 0);
  }
}

TEST(BitmapFileTest, ReadsFromTheStreamPosition) {
  const std::vector<uint8_t> file = Serialize(IndexedBmp(RandomIndexed(5, 3, 256, 2), 8));
  // The seven-byte prefix starts with "BM", so a loader that rewinds to offset 0 would parse it
  // instead of the real file at position 7.
  std::vector<uint8_t> prefixed = {'B', 'M', 0, 0, 0, 0, 0};
  prefixed.insert(prefixed.end(), file.begin(), file.end());
  TMemoryStream stream(prefixed);
  stream.SetPosition(7);
  TBitmap bitmap;
  bitmap.LoadStream(stream);
  EXPECT_TRUE(SameColors(CanvasPixels(bitmap), StbColors(file), 5));
}

// A successful load, or any std::exception other than EInvalidGraphic, records a failure. The
// expected message is converted from UTF-8 by Utf8ToAnsi before comparison.
void ExpectInvalidBitmap(const std::vector<uint8_t>& bytes, const std::string& what) {
  try {
    Load(bytes);
    ADD_FAILURE() << what << ": loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("ビットマップイメージが不正です")) << what;
  } catch (const std::exception& e) {
    ADD_FAILURE() << what << ": " << e.what();
  }
}

TEST(BitmapFileTest, WrongSignatureOrPlanesIsInvalid) {
  const BmpFile file = IndexedBmp(RandomIndexed(4, 4, 16, 3), 4);
  // Each replaces the required "BM" signature.
  for (const char* signature : {"BA", "MB", "bm", "\0\0"}) {
    std::vector<uint8_t> bytes = Serialize(file);
    bytes[0] = static_cast<uint8_t>(signature[0]);
    bytes[1] = static_cast<uint8_t>(signature[1]);
    ExpectInvalidBitmap(bytes, std::string("signature ") + signature);
  }
  for (uint32_t headerSize : {12u, 40u, 124u}) {
    // BMP requires exactly one plane; 0 and 2 are tried with the core, info and v5 header sizes.
    for (uint16_t planes : {0, 2}) {
      BmpFile bad = file;
      bad.headerSize = headerSize;
      bad.planes = planes;
      ExpectInvalidBitmap(Serialize(bad), "header " + std::to_string(headerSize) + " planes " +
                                              std::to_string(planes));
    }
  }
}

TEST(BitmapFileTest, TruncatedHeadersAndTablesAreReadErrors) {
  BmpFile indexed = IndexedBmp(RandomIndexed(4, 4, 256, 4), 8);
  BmpFile core = indexed;
  core.headerSize = 12;
  BmpFile fields = ColorBmp(RandomPicture(4, 4, 5), 32, kMasks888);
  BmpFile v5 = ColorBmp(RandomPicture(4, 4, 6), 24);
  v5.headerSize = 124;
  const struct {
    const char* name;
    // Refers to the locals above, which outlive the array.
    const BmpFile& file;
    size_t size;
  } cuts[] = {
      {"one byte", indexed, 1},
      {"signature only", indexed, 2},
      {"file header", indexed, 13},
      {"no info size", indexed, 14},
      {"info size", indexed, 17},
      {"info header", indexed, 14 + 20},
      {"info header end", indexed, 14 + 39},
      {"core header", core, 14 + 11},
      {"v5 header", v5, 14 + 100},
      {"masks", fields, 14 + 40 + 6},
      {"colour table", indexed, 14 + 40 + 4 * 100 + 2},
      {"core colour table", core, 14 + 12 + 3 * 200},
  };
  for (const auto& cut : cuts) {
    std::vector<uint8_t> bytes = Serialize(cut.file);
    bytes.resize(cut.size);
    EXPECT_THROW(Load(bytes), EReadError) << cut.name;
  }
}

// Impossible sizes are refused with EInvalidGraphic or an out-of-memory or out-of-resources
// error; a size that can be had may load, at the size the header states.
TEST(BitmapFileTest, AbsurdSizesAreRefusedOrBounded) {
  const struct {
    int32_t width;
    int32_t height;
    uint16_t bitCount;
    bool mustRefuse;
  } sizes[] = {
      {100000, 100000, 24, true}, {100000, -100000, 32, true}, {0x7FFFFFFF, 1, 32, true},
      {1, 0x7FFFFFFF, 8, true},   {-8, 4, 24, true},           {4, INT32_MIN, 24, true},
      {0x40000000, 1, 32, true},  {70000, 70000, 1, false},    {50000, -50000, 8, true},
      {16, 16, 7, true},          {16, 16, 0, true},           {16, 16, 64, true},
  };
  for (const auto& size : sizes) {
    BmpFile file;
    file.width = size.width;
    file.height = size.height;
    file.bitCount = size.bitCount;
    // The file stays a few dozen bytes long whatever the header claims.
    file.colorTable = {{1, 2, 3}, {4, 5, 6}};
    file.pixels.assign(64, 0x5A);
    const std::string what = std::to_string(size.width) + "x" + std::to_string(size.height) + "x" +
                             std::to_string(size.bitCount);
    try {
      std::unique_ptr<TBitmap> bitmap = Load(Serialize(file));
      EXPECT_FALSE(size.mustRefuse) << what << " loaded";
      // A load that succeeds must still report the stated width and the absolute height.
      EXPECT_EQ(bitmap->WidthOf(), size.width) << what;
      EXPECT_EQ(bitmap->HeightOf(), std::abs(size.height)) << what;
    } catch (const EInvalidGraphic&) {
    } catch (const EOutOfMemory&) {
    } catch (const std::exception& e) {
      ADD_FAILURE() << what << ": " << e.what();
    }
  }
}

TEST(BitmapFileTest, ColorsUsedPastTheFileIsAnError) {
  // At 4 bytes per entry, 0x40000000 entries come to 2^32 bytes, which wraps to 0 in 32-bit
  // arithmetic. Either exception type is accepted.
  for (uint32_t colorsUsed : {1000000u, 0x40000000u, 0xFFFFFFFFu}) {
    BmpFile file = IndexedBmp(RandomIndexed(4, 4, 256, 5), 8);
    file.colorsUsed = colorsUsed;
    try {
      Load(Serialize(file));
      ADD_FAILURE() << colorsUsed << ": loaded";
    } catch (const EReadError&) {
    } catch (const EInvalidGraphic&) {
    }
  }
}

// Compression values: 1 is RLE8, 2 is RLE4, 3 is bit fields and 4 is JPEG. Each is set on a depth
// it does not fit, or in the JPEG case a format the loader is expected to reject. Exceptions other
// than these two propagate and fail the test.
TEST(BitmapFileTest, UnusableCompressionsAreRefused) {
  const Picture picture = RandomPicture(4, 4, 6);
  BmpFile rleOn24 = ColorBmp(picture, 24);
  rleOn24.compression = 1;
  BmpFile rle4On8 = IndexedBmp(RandomIndexed(4, 4, 256, 7), 8);
  rle4On8.compression = 2;
  BmpFile fieldsOn24 = ColorBmp(picture, 24);
  fieldsOn24.compression = 3;
  BmpFile jpeg = ColorBmp(picture, 24);
  jpeg.compression = 4;
  for (const BmpFile* file : {&rleOn24, &rle4On8, &fieldsOn24, &jpeg}) {
    try {
      Load(Serialize(*file));
      ADD_FAILURE() << "compression " << file->compression << " on " << file->bitCount
                    << " bits loaded";
    } catch (const EInvalidGraphic&) {
    } catch (const EOutOfMemory&) {
    }
  }
}

}  // namespace
}  // namespace tessel::test
