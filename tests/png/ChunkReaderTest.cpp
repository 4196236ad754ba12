// The chunk walk: signature, header validation and its messages, palette, transparency and the
// ancillary values, on hand-built files.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

// A 2 x 2 grey picture: 0, 255 / 128, 64.
const std::vector<std::vector<uint8_t>> kGreyRows = {{0, 255}, {128, 64}};

// Returns the EKAUPNG message, or "loaded" if nothing was thrown; exceptions of other types
// propagate out of the test.
std::string LoadError(std::span<const uint8_t> file) {
  TKAUPNG png;
  try {
    LoadPng(png, file);
  } catch (const EKAUPNG& e) {
    return e.Message();
  }
  return "loaded";
}

// Entry i is the red, green, blue triple (i, 255 - i, i ^ 0x55); for example, entry 255 is (255,
// 0, 0xAA).
PngChunk Palette(int entries) {
  PngChunk chunk{"PLTE", {}};
  for (int i = 0; i < entries; ++i) {
    const auto v = static_cast<uint8_t>(i);
    chunk.data.insert(chunk.data.end(),
                      {v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(v ^ 0x55)});
  }
  return chunk;
}

TEST(PngChunks, SignatureMustComeFirst) {
  std::vector<uint8_t> file = SimplePng(Ihdr(2, 2, 8, 0), kGreyRows);
  EXPECT_EQ(LoadError(file), "loaded");
  for (size_t at : {0, 3, 7}) {
    std::vector<uint8_t> broken = file;
    // Flipping bit 0x20 in the first, a middle and the last signature byte must each spoil the
    // signature.
    broken[at] ^= 0x20;
    EXPECT_EQ(LoadError(broken), "PNG LoadStream: Not PNG Format") << at;
  }
  EXPECT_EQ(LoadError({}), "PNG LoadStream: Not PNG Format");
  // A file cut to seven bytes lacks the last signature byte and is refused the same way as an
  // empty one.
  EXPECT_EQ(LoadError(std::span(file).first(7)), "PNG LoadStream: Not PNG Format");
}

TEST(PngChunks, HeaderFieldsAreValidatedWithTheirMessages) {
  struct Case {
    PngChunk header;
    const char* result;
  };
  // Going by the messages, the fifth to seventh arguments of Ihdr are interlace, compression and
  // filter. Value 1 is still accepted for compression and filter; only 2 is refused.
  const std::vector<Case> cases = {
      {Ihdr(2, 2, 8, 8), "loaded"},  // only the low three bits count: grey
      {Ihdr(2, 2, 8, 1), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 5), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 7), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 9), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 13), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 15), "Read Header(PNG): Error ColorType"},
      {Ihdr(2, 2, 8, 0, 0, 1, 0), "loaded"},
      {Ihdr(2, 2, 8, 0, 0, 0, 1), "loaded"},
      {Ihdr(2, 2, 8, 0, 0, 2, 0), "Read Header(PNG): not support Compression"},
      {Ihdr(2, 2, 8, 0, 0, 0, 2), "Read Header(PNG): not supprt Filter"},
      {Ihdr(2, 2, 8, 0, 2), "Read Header(PNG): not interlace type"},
      // Depths are checked at the image data.
      {Ihdr(2, 2, 3, 0), "Read Header(PNG): Error Bitdepth"},
      {Ihdr(2, 2, 4, 4), "Read Header(PNG): not Use AlphaChannel"},
      {Ihdr(2, 2, 16, 3), "Read Header(PNG): Error BitDepth"},
      {Ihdr(2, 2, 4, 2), "Read Header(PNG): Error BitDepth"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.header.data));
    EXPECT_EQ(LoadError(SimplePng(c.header, kGreyRows)), c.result);
  }
  // Without image data a bad depth is never looked at.
  EXPECT_EQ(LoadError(BuildPng({Ihdr(2, 2, 3, 0), {"IEND", {}}})), "loaded");
  // A second IHDR is refused even when it matches the first.
  EXPECT_EQ(LoadError(BuildPng({Ihdr(2, 2, 8, 0), Ihdr(2, 2, 8, 0), {"IEND", {}}})),
            "Read Header(PNG): appear two IHDR");
}

TEST(PngChunks, ColorTypeTenIsTruecolour) {
  TKAUPNG png;
  // 10 has 2 in its low three bits, so it decodes as 8-bit truecolour, giving a bit count of 24
  // and opaque pixels.
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 10), {{10, 20, 30}}));
  EXPECT_EQ(PixelsOf(png).pixels, (std::vector<Rgba>{{10, 20, 30, 255}}));
  EXPECT_EQ(png.BitCount, 24);
}

TEST(PngChunks, SizesThatCannotBeABitmapFailBeforeAnythingIsMade) {
  // Zero width and negative height are refused by the header check before any bitmap exists.
  EXPECT_EQ(LoadError(SimplePng(Ihdr(0, 2, 8, 0), kGreyRows)), "Read Header(PNG): Error ImageSize");
  EXPECT_EQ(LoadError(SimplePng(Ihdr(2, -1, 8, 0), kGreyRows)),
            "Read Header(PNG): Error ImageSize");
  // These sizes pass the header check but are too large to allocate. The load throws EOutOfMemory
  // and the object must stay empty.
  for (const PngChunk& header : {Ihdr(0x7FFFFFFF, 0x7FFFFFFF, 8, 2), Ihdr(0x40000000, 3, 16, 6),
                                 Ihdr(0x7FFFFFFF, 1, 16, 0)}) {
    TKAUPNG png;
    EXPECT_THROW(LoadPng(png, SimplePng(header, kGreyRows)), EOutOfMemory);
    EXPECT_TRUE(png.IsEmpty());
  }
}

TEST(PngChunks, PaletteTakesAtMost256Entries) {
  PngChunk big{"PLTE", Palette(256).data};
  // 800 bytes hold 266 whole entries plus two spare bytes. Only the first 256 entries are kept,
  // and pixels 0 and 255 read entries 0 and 255.
  big.data.resize(800, 7);
  TKAUPNG png;
  LoadPng(png, SimplePng(Ihdr(2, 1, 8, 3), {{0, 255}}, {big}));
  EXPECT_EQ(png.PaletteOf()->entries.size(), 256u);
  EXPECT_EQ(PixelsOf(png).pixels, (std::vector<Rgba>{{0, 255, 0x55, 255}, {255, 0, 0xAA, 255}}));
}

TEST(PngChunks, TransparencyFollowsTheColourType) {
  const PngChunk grey16{"tRNS", {0x12, 0x34}};
  const PngChunk rgb{"tRNS", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}};
  struct Case {
    PngChunk header;
    PngChunk trns;
    int32_t color;
  };
  // Stored colours are RGB values with red in the low byte. For 16-bit samples the high byte is
  // used: 0x1234 gives 0x12 in every channel, and the RGB sample gives R 0x12, G 0x56, B 0x9A,
  // which is 0x9A5612. For 8-bit samples the low byte is used, giving 0xBC7834.
  const Case cases[] = {
      {Ihdr(1, 1, 16, 0), grey16, 0x121212},
      {Ihdr(1, 1, 8, 0), {"tRNS", {0, 0x34}}, 0x343434},
      {Ihdr(1, 1, 16, 2), rgb, 0x9A5612},  // high bytes
      {Ihdr(1, 1, 8, 2), rgb, 0xBC7834},   // low bytes
      // Grey below 8 bits is held as ramp indices: the sample names its index.
      {Ihdr(1, 1, 2, 0), {"tRNS", {0, 2}}, 0x01000002},
      {Ihdr(1, 1, 2, 0), {"tRNS", {0, 4}}, -1},  // no such sample
      {Ihdr(1, 1, 8, 6), rgb, -1},               // skipped beside an alpha channel
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.header.data));
    TKAUPNG png;
    // One row of eight zero bytes covers one pixel of every format in the table; 16-bit RGB needs
    // only six.
    LoadPng(png, SimplePng(c.header, {std::vector<uint8_t>(8, 0)}, {c.trns}));
    EXPECT_EQ(png.TransparentColor, c.color);
    EXPECT_EQ(png.IsTransparent(), c.color != -1);
  }
  // After the image data tRNS is skipped.
  std::vector<PngChunk> chunks = ParseChunks(SimplePng(Ihdr(1, 1, 8, 0), {{5}}));
  // Inserting before the last chunk puts tRNS between the image data and IEND.
  chunks.insert(chunks.end() - 1, {"tRNS", {0, 5}});
  TKAUPNG png;
  LoadPng(png, BuildPng(chunks));
  EXPECT_EQ(png.TransparentColor, -1);
  EXPECT_FALSE(png.IsTransparent());
}

TEST(PngChunks, PaletteAlphaIsOneColourOrAMask) {
  struct Case {
    std::vector<uint8_t> alpha;
    int32_t color;
    bool mask;
  };
  // If only one entry is fully transparent and every other one is opaque, the result is that
  // single index, written as 0x01000000 plus the index (5 here), with no mask. Any partial value,
  // or more than one zero, gives an alpha mask and no transparent colour instead.
  const Case cases[] = {
      {{255, 255, 255, 255, 255, 0}, 0x01000005, false},
      {{255, 128}, -1, true},
      {{0, 0}, -1, true},
      {{}, -1, true},  // an empty chunk: every entry opaque, and the picture still loads
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.alpha));
    TKAUPNG png;
    LoadPng(png, SimplePng(Ihdr(3, 1, 8, 3), {{5, 1, 0}}, {Palette(8), {"tRNS", c.alpha}}));
    ASSERT_FALSE(png.IsEmpty());
    EXPECT_EQ(png.TransparentColor, c.color);
    EXPECT_EQ(png.IsTransparent(), c.color != -1);
    EXPECT_EQ(png.HasAlpha, c.mask);
    EXPECT_EQ(png.AlphaBitmap().IsEmpty(), !c.mask);
    if (c.mask) {
      std::vector<uint8_t> expected;
      // The pixels use indices 5, 1 and 0. Entries past the end of the alpha chunk count as
      // opaque.
      for (uint8_t index : {5, 1, 0})
        expected.push_back(index < c.alpha.size() ? c.alpha[index] : 255);
      std::vector<uint8_t> alpha;
      for (const Rgba& p : PixelsOf(png).pixels) alpha.push_back(p.a);
      EXPECT_EQ(alpha, expected);
    }
  }
}

TEST(PngChunks, OpaqueAlphaStillGivesAMaskAndUnblendedColours) {
  TKAUPNG png;
  // Alpha that is 255 everywhere still gives HasAlpha, but no transparent colour.
  LoadPng(png, SimplePng(Ihdr(2, 1, 8, 6), {{1, 2, 3, 255, 4, 5, 6, 255}}));
  EXPECT_TRUE(png.HasAlpha);
  EXPECT_FALSE(png.IsTransparent());
  EXPECT_EQ(PixelsOf(png).pixels, (std::vector<Rgba>{{1, 2, 3, 255}, {4, 5, 6, 255}}));
  // A fully transparent pixel keeps its colour samples 1, 2, 3 rather than being blended to black.
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 6), {{1, 2, 3, 0}}));
  EXPECT_EQ(PixelsOf(png).pixels, (std::vector<Rgba>{{1, 2, 3, 0}}));
}

TEST(PngChunks, AncillaryValuesAreKept) {
  const std::vector<PngChunk> extra = {
      {"gAMA", {0, 0, 0xB1, 0x8F}},
      {"cHRM", std::vector<uint8_t>(32, 1)},
      {"gIFg", {1, 2, 3, 4}},
      {"sBIT", {5, 6, 7}},
      {"pHYs", {0, 0, 0x0B, 0x13, 0, 0, 0x0B, 0x14, 1}},
      {"bKGD", {0, 1, 0, 2, 0, 3}},
      {"tIME", {0x07, 0xD0, 1, 2, 3, 4, 5}},
      {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'a'}},
      {"tEXt", {'c', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}},
      {"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'b'}},
  };
  TKAUPNG png;
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 2), {{0, 0, 0}}, extra));
  // gAMA holds 0x0000B18F = 45455, read as 45455 / 100000.
  EXPECT_DOUBLE_EQ(png.Gamma, 0.45455);
  TKAUPNGChromaticity chromaticity;
  chromaticity.fill(0x01010101);
  EXPECT_EQ(png.Chromaticity, chromaticity);
  EXPECT_EQ(png.GifInfo, (TKAUPNGGifInfo{1, 2, 3, 4}));
  // The sBIT bytes 5, 6, 7 are packed with the first byte lowest: 0x070605.
  EXPECT_EQ(png.SignificantBits, 0x070605u);
  // pHYs holds 0x0B13 = 2835 and 0x0B14 = 2836 per unit, and unit 1.
  EXPECT_EQ(png.ResX, 2835);
  EXPECT_EQ(png.ResY, 2836);
  EXPECT_EQ(png.ResUnit, 1);
  // The bKGD samples are 16-bit pairs (0,1), (0,2), (0,3); at depth 8 the low bytes give R 1, G 2,
  // B 3, that is 0x030201.
  EXPECT_EQ(png.BackgroundColor, 0x030201);
  EXPECT_EQ(png.TimeStamp, (TKAUPNGTime{2000, 1, 2, 3, 4, 5}));
  // Only the keyword spelt "Comment" with a capital letter is kept, so 'x' is dropped. Each kept
  // text ends in CRLF, and the two are separated by a blank line.
  EXPECT_EQ(png.Comment, "a\r\n\r\nb\r\n");

  // A file without them resets them.
  LoadPng(png, SimplePng(Ihdr(1, 1, 8, 2), {{0, 0, 0}}));
  // Reloading the same object with a file that lacks these chunks puts each value back to its
  // empty default.
  EXPECT_EQ(png.Gamma, 0);
  EXPECT_EQ(png.TimeStamp, TKAUPNGTime{});
  EXPECT_EQ(png.Chromaticity, TKAUPNGChromaticity{});
  EXPECT_EQ(png.BackgroundColor, -1);
  EXPECT_EQ(png.Comment, "");
}

TEST(PngChunks, LateChunksAreReadWithTheHeadersDepth) {
  // bKGD may follow the image data, when the bit count already says 24 for truecolour: its
  // samples are still 8-bit ones.
  std::vector<PngChunk> chunks = ParseChunks(SimplePng(Ihdr(1, 1, 8, 2), {{0, 0, 0}}));
  chunks.insert(chunks.end() - 1, {"bKGD", {0x12, 0x34, 0x56, 0x78, 0x9A, 0xBC}});
  TKAUPNG png;
  LoadPng(png, BuildPng(chunks));
  EXPECT_EQ(png.BitCount, 24);
  // After the image data has set the bit count to 24, bKGD still takes the low bytes of the 16-bit
  // fields, as for the header's depth of 8.
  EXPECT_EQ(png.BackgroundColor, 0xBC7834);
}

TEST(PngChunks, TextLongerThanTheFileEndsTheWalkWithoutError) {
  std::vector<uint8_t> file = SimplePng(Ihdr(1, 1, 8, 0), {{1}}, {{"tEXt", {'C', 0, 'x'}}});
  // The tEXt length field, just after the signature and the 25-byte header chunk.
  file[33] = 0x7F;
  file[34] = 0xFF;
  TKAUPNG png;
  EXPECT_NO_THROW(LoadPng(png, file));
  // The walk stops at the oversized chunk, so the image data is never reached and the picture
  // stays empty.
  EXPECT_TRUE(png.IsEmpty());
}

TEST(PngChunks, WrongChecksumsLoadLikeRightOnes) {
  std::vector<PngChunk> chunks = ParseChunks(SimplePng(Ihdr(2, 2, 8, 0), kGreyRows));
  // Every chunk's CRC is spoiled, and the pixels must still come out exactly.
  for (PngChunk& chunk : chunks) chunk.badCrc = true;
  TKAUPNG png;
  LoadPng(png, BuildPng(chunks));
  EXPECT_EQ(PixelsOf(png).pixels,
            (std::vector<Rgba>{
                {0, 0, 0, 255}, {255, 255, 255, 255}, {128, 128, 128, 255}, {64, 64, 64, 255}}));
}

TEST(PngChunks, FileWithoutImageDataLeavesThePictureAsItWas) {
  TKAUPNG png;
  // A file with no image data leaves a fresh object empty.
  LoadPng(png, BuildPng({Ihdr(2, 2, 8, 0), {"tRNS", {0, 0}}, {"IEND", {}}}));
  EXPECT_TRUE(png.IsEmpty());
  LoadPng(png, SimplePng(Ihdr(2, 2, 8, 0), kGreyRows));
  const Picture before = PixelsOf(png);
  // After a good load, a file without image data keeps the earlier pixels. Its tRNS does not make
  // them transparent either.
  LoadPng(png, BuildPng({Ihdr(2, 2, 8, 0), {"tRNS", {0, 0}}, {"IEND", {}}}));
  EXPECT_EQ(PixelsOf(png).pixels, before.pixels);
  EXPECT_FALSE(png.IsTransparent());
  // Image data before any header gives an empty picture.
  LoadPng(png, BuildPng({{"IDAT", Deflate(UnfilteredRows(kGreyRows))}, {"IEND", {}}}));
  EXPECT_TRUE(png.IsEmpty());
}

TEST(PngChunks, MacBinaryHeaderIsSkipped) {
  // A 128-byte block with a zero first byte and a nonzero second byte is placed before the real
  // file.
  std::vector<uint8_t> file(128, 0);
  file[1] = 'x';
  const std::vector<uint8_t> png = SimplePng(Ihdr(2, 2, 8, 0), kGreyRows);
  file.insert(file.end(), png.begin(), png.end());
  TKAUPNG graphic;
  LoadPng(graphic, file);
  EXPECT_EQ(graphic.WidthOf(), 2);
  // With the check turned off, the block is taken as the start of the file and the signature test
  // fails.
  graphic.CheckMacBinary = false;
  EXPECT_THROW(LoadPng(graphic, file), EKAUPNG);
}

}  // namespace
}  // namespace tessel::test
