// Image data the decoder meets in damaged or unusual files.

#include <gtest/gtest.h>

#include "gif/GifLoading.h"
#include "support/AddressSpaceLimit.h"

namespace tessel::test {
namespace {

using Strings = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// A 4x3 frame (interlaced or not) over a 4-colour table, optionally with transparent index 3.
GifBuilder Frame(bool transparent, bool interlaced = false) {
  // Transparency comes from a graphic control block whose flags byte 0x01 sets the transparent
  // bit, with delay 0 and index 3, written before the descriptor it applies to.
  GifBuilder gif;
  gif.Header(4, 3, TestColors(4));
  if (transparent) gif.GraphicControl(0x01, 0, 3);
  // The descriptor covers the whole 4x3 screen and has no local table, so every caller appends the
  // code-size byte and the image data itself.
  gif.Descriptor(0, 0, 4, 3, interlaced);
  return gif;
}

// Five values for twelve pixels, then an end code: the load succeeds without warnings, and the
// pixels never written keep the frame's fill value.
TEST(GIFDecoder, EarlyEndCodeLeavesTheFillValue) {
  const Bytes values = {1, 2, 1, 2, 1};
  for (bool transparent : {false, true}) {
    for (bool interlaced : {false, true}) {
      SCOPED_TRACE(std::to_string(transparent) + std::to_string(interlaced));
      GifBuilder gif = Frame(transparent, interlaced);
      gif.Bytes(LzwData(values, {.codeSize = 2})).Trailer();
      const GifLoad load = LoadGif(gif.Data());
      EXPECT_EQ(load.error, "");
      EXPECT_TRUE(load.warnings.empty());
      // The fill value is the transparent index when the frame has one, otherwise 0.
      const uint8_t f = transparent ? 3 : 0;
      // Interlaced rows arrive in the order 0, 2, 1.
      const Bytes expected = interlaced ? Bytes{1, 2, 1, 2, f, f, f, f, 1, f, f, f}
                                        : Bytes{1, 2, 1, 2, 1, f, f, f, f, f, f, f};
      // Traced for the interlaced case: the first four values fill row 0, the fifth lands at the
      // start of row 2, and row 1 is never reached, so it stays all f.
      EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), expected);
    }
  }
}

// Without an end code the decoder reads past its last bits, warns once, and keeps the 200 decoded
// pixels; the other 200 of the 20x20 frame stay 0.
TEST(GIFDecoder, TerminatorBeforeTheLastPixelWarns) {
  Bytes values(200);
  // Multiplying by 7 wraps modulo 256, so the indices cover the whole 256-colour table.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i * 7);
  GifBuilder gif;
  gif.Header(20, 20, TestColors(256)).Image(20, 20, values, {.endCode = false}).Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  EXPECT_EQ(load.warnings, Strings{"Decoder bit buffer under-run"});
  Bytes expected = values;
  expected.resize(400, 0);
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), expected);
}

TEST(GIFDecoder, SubBlockLongerThanTheFileIsCutShort) {
  Bytes values(300);
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i);
  // Raw codes with no sub-block framing, so the test can frame and cut them by hand.
  const Bytes codes = LzwCodes(values, {});
  GifBuilder gif;
  // Code size 8, then a sub-block length of 255 of which only 100 bytes follow before the file
  // ends.
  gif.Header(300, 1, TestColors(256)).Descriptor(0, 0, 300, 1).Byte(8).Byte(255);
  gif.Bytes({codes.data(), 100});
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  EXPECT_EQ(load.warnings, Strings{"Premature end of data"});
  const Bytes pixels = FramePixels(load.picture->FrameList().FrameAt(0));
  // 100 bytes hold 88 whole 9-bit codes: the clear code and 87 values.
  EXPECT_EQ(Bytes(pixels.begin(), pixels.begin() + 87), Bytes(values.begin(), values.begin() + 87));
  // 300 - 87 = 213 trailing pixels are left at the fill value 0.
  EXPECT_EQ(Bytes(pixels.begin() + 87, pixels.end()), Bytes(213, 0));
}

TEST(GIFDecoder, SurplusDataAfterTheEndCodeIsSkipped) {
  const Bytes values = {0, 1, 2, 3, 3, 2, 1, 0, 0, 1, 2, 3};
  Bytes data = LzwData(values, {.codeSize = 2, .terminator = false});
  // The 1-byte sub-block holds 0x2C, the image separator; the reader must skip it by its length
  // rather than take it as a new image, so exactly two frames load.
  data.insert(data.end(), {3, 9, 9, 9, 1, 0x2C, 0});  // two more sub-blocks, then the terminator
  GifBuilder gif = Frame(false);
  gif.Bytes(data).Descriptor(0, 0, 4, 3).Bytes(LzwData(values, {.codeSize = 2})).Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_TRUE(load.warnings.empty());
  ASSERT_EQ(load.picture->FrameList().Count(), 2);
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), values);
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(1)), values);
}

TEST(GIFDecoder, ClearCodesAreAbsorbed) {
  // Code size 2: clear 4, end 5, 3-bit codes.
  const std::vector<uint16_t> codes = {4, 4, 1, 4, 4, 0, 6, 5};
  // Three bits per code: after a clear, entries 6 and 7 fit before the width would grow at 8, and
  // these codes never reach it.
  const Bytes packed = PackCodes(codes, std::vector<int>(codes.size(), 3));
  GifBuilder gif;
  gif.Header(4, 1, TestColors(4)).Descriptor(0, 0, 4, 1).Byte(2).Bytes(SubBlocks(packed));
  const GifLoad load = LoadGif(gif.Trailer().Data());
  EXPECT_EQ(load.error, "");
  // Traced: repeated clears add nothing, 1 is output, the clears drop the table, 0 is output, and
  // 6 is the next free code, so it is read as 0 followed by its own first index, 0 0, giving 1 0 0
  // 0.
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), (Bytes{1, 0, 0, 0}));
}

TEST(GIFDecoder, MissingImageDataLeavesTheFillValue) {
  for (bool transparent : {false, true}) {
    // The frame has a descriptor but no code-size byte, no data and no trailer, yet it loads
    // without error and keeps the fill value in all 12 pixels.
    const GifLoad load = LoadGif(Frame(transparent).Data());
    EXPECT_EQ(load.error, "");
    EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), Bytes(12, transparent ? 3 : 0));
  }
}

// Tables the decoder cannot hold, and codes that lead to no string: the load fails cleanly.
TEST(GIFDecoder, RefusesCodesOutsideTheTable) {
  struct Case {
    const char* name;
    int codeSize;
    std::vector<uint16_t> codes;
    const char* error;
  };
  const std::vector<Case> cases = {
      {"initial code size 12", 12, {4096, 1, 4097}, "Invalid GIF data"},
      {"initial code size 255", 255, {1}, "Invalid GIF data"},
      {"code above the next free one", 2, {4, 0, 7, 5}, "Circular decoder table entry"},
      {"code defining itself", 2, {4, 0, 7, 7, 7, 5}, "Circular decoder table entry"},
      {"string code right after a clear", 2, {4, 6, 5}, "Circular decoder table entry"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Codes are packed at code size plus one bits, capped at 12 for the two oversized code sizes,
    // which are rejected on the size alone.
    const int width = c.codeSize <= 11 ? c.codeSize + 1 : 12;
    const Bytes packed = PackCodes(c.codes, std::vector<int>(c.codes.size(), width));
    GifBuilder gif = Frame(false);
    // The code-size byte follows the descriptor directly; 255 still fits in a byte.
    gif.Byte(static_cast<uint8_t>(c.codeSize)).Bytes(SubBlocks(packed)).Trailer();
    const GifLoad load = LoadGif(gif.Data());
    EXPECT_EQ(load.error, c.error);
    // On every one of these failures the stream is expected back at its start.
    EXPECT_EQ(load.endPosition, 0);
  }
}

// Initial code sizes wider than the 8 bits that 256 colours need must still decode to the same
// indices.
TEST(GIFDecoder, WideInitialCodeSizesDecode) {
  const Bytes values = TestIndices(30, 20, 256, 2, 5);
  for (int codeSize : {9, 10, 11}) {
    SCOPED_TRACE(codeSize);
    GifBuilder gif;
    gif.Header(30, 20, TestColors(256)).Image(30, 20, values, {.codeSize = codeSize}).Trailer();
    const GifLoad load = LoadGif(gif.Data());
    EXPECT_EQ(load.error, "");
    EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), values);
  }
}

#if TESSEL_ADDRESS_LIMIT_TESTS
// Exits with 3 when the load ends in EOutOfMemory with nothing kept and the stream rewound.
[[noreturn]] void LoadWithLittleMemory(const Bytes& gif) {
  // The limit is set inside the death-test child, so neither it nor the exit calls reach the test
  // process.
  LimitAddressSpace();
  TGIFPicture picture;
  TMemoryStream stream(gif);
  try {
    picture.LoadStream(stream);
  } catch (const EOutOfMemory&) {
    // Exit 4 marks an out-of-memory error that left frames behind or the stream moved; 5 marks a
    // load that did not fail.
    std::exit(picture.FrameList().Count() == 0 && stream.Position() == 0 ? 3 : 4);
  }
  std::exit(5);
}

TEST(GIFDecoderDeathTest, FrameTooLargeForMemoryIsAnOutOfMemoryError) {
  GifBuilder gif;
  // 65535 × 65535 = 4,294,836,225 pixels, far more than the limited address space can hold.
  gif.Header(0xFFFF, 0xFFFF, TestColors(2)).Descriptor(0, 0, 0xFFFF, 0xFFFF);
  gif.Bytes(LzwData(Bytes(100, 1), {.codeSize = 2})).Trailer();
  EXPECT_EXIT(LoadWithLittleMemory(gif.Data()), ::testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
}  // namespace tessel::test
