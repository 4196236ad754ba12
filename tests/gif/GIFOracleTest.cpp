// Decoded frames against giflib on files giflib writes and on hand-coded data no encoder writes.

#include <gtest/gtest.h>

#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"

namespace tessel::test {
namespace {

// giflib is the oracle: it must accept the file, and our loader must then match it, frame by
// frame, in placement, size, interlacing and indices, with no error or warning.
void ExpectSameAsGiflib(const std::vector<uint8_t>& bytes) {
  const std::vector<GiflibFrame> expected = DecodeWithGiflib(bytes);
  ASSERT_FALSE(expected.empty()) << "giflib refused the file";
  const GifLoad load = LoadGif(bytes);
  ASSERT_EQ(load.error, "");
  // The streamed message is only evaluated when the expectation fails, so front() is called only
  // when a warning exists.
  EXPECT_TRUE(load.warnings.empty()) << load.warnings.front();
  const TGIFFrameList& frames = load.picture->FrameList();
  ASSERT_EQ(frames.Count(), static_cast<int32_t>(expected.size()));
  for (size_t i = 0; i < expected.size(); ++i) {
    SCOPED_TRACE("frame " + std::to_string(i));
    const TGIFSubImage& frame = frames.FrameAt(static_cast<int32_t>(i));
    EXPECT_EQ(frame.Descriptor.ImageLeft, expected[i].left);
    EXPECT_EQ(frame.Descriptor.ImageTop, expected[i].top);
    EXPECT_EQ(frame.Descriptor.ImageWidth, expected[i].width);
    EXPECT_EQ(frame.Descriptor.ImageHeight, expected[i].height);
    EXPECT_EQ(frame.IsInterlaced(), expected[i].interlaced);
    // EXPECT_TRUE on == keeps a mismatch from printing both whole index buffers.
    EXPECT_TRUE(FramePixels(frame) == expected[i].indices) << "indices differ";
  }
}

// The other fields of GifFrame keep their defaults; the cases below set the ones they need.
GifFrame Frame(int width, int height, int colors, int run, uint32_t seed) {
  GifFrame frame;
  frame.width = width;
  frame.height = height;
  frame.indices = TestIndices(width, height, colors, run, seed);
  return frame;
}

struct GiflibCase {
  const char* name;
  GifFile file;
};

std::vector<GiflibCase> GiflibCases() {
  std::vector<GiflibCase> cases;
  // The counts include 3 and 100, which are not powers of two, and each uses its colour count as
  // the seed.
  for (int colors : {2, 3, 4, 16, 100, 256}) {
    GifFile file{97, 61, TestColors(colors), 0, -1, {Frame(97, 61, colors, 1, colors)}};
    cases.push_back({"global table", file});
  }
  {
    GifFile file{64, 48, TestColors(16), 0, -1, {Frame(64, 48, 16, 3, 7)}};
    file.frames[0].interlaced = true;
    cases.push_back({"interlaced", file});
    // Interlace passes start at rows 0, 4, 2 and 1; with heights 1, 2, 3, 5 and 9 some passes are
    // empty or hold a single row, e.g. height 3 puts row 2 in pass three and row 1 in pass four.
    for (int height : {1, 2, 3, 5, 9}) {
      GifFile small{7, height, TestColors(4), 0, -1, {Frame(7, height, 4, 1, height)}};
      small.frames[0].interlaced = true;
      cases.push_back({"interlaced, few rows", small});
    }
  }
  {
    // There is no global table, so each frame relies on its own local table.
    GifFile file{40, 30, {}, 0, 0, {}};
    // Frames grow from 10x8 to 21x19 and sit at most 11 to the right and 4 down, so even the last
    // one ends at 32 by 23, inside the 40x30 screen.
    for (int i = 0; i < 12; ++i) {
      GifFrame frame = Frame(10 + i, 8 + i, 8 + i, 1 + i % 4, static_cast<uint32_t>(i));
      frame.left = i;
      frame.top = i % 5;
      frame.localColors = TestColors(8 + i);
      frame.control = true;
      frame.delay = i;
      frame.disposal = i % 4;
      // Odd frames are transparent at their own number, which stays below their 8 + i colours.
      frame.transparentIndex = i % 2 ? i : -1;
      // Frames 0, 3, 6 and 9 are interlaced.
      frame.interlaced = i % 3 == 0;
      frame.comments = {"frame " + std::to_string(i)};
      file.frames.push_back(frame);
    }
    cases.push_back({"many frames, local tables", file});
  }
  {
    // A run of 40 here, against 1 in the global-table cases.
    GifFile file{300, 200, TestColors(256), 0, -1, {Frame(300, 200, 256, 40, 3)}};
    cases.push_back({"long runs", file});
  }
  return cases;
}

TEST(GIFOracle, FilesWrittenByGiflibDecodeAlike) {
  for (const GiflibCase& c : GiflibCases()) {
    SCOPED_TRACE(c.name);
    ExpectSameAsGiflib(MakeGif(c.file));
  }
}

// Every code size, full tables kept without a clear code, data without a leading clear code.
TEST(GIFOracle, HandCodedDataDecodesAlike) {
  struct Case {
    int colorBits;
    LzwOptions options;
    int run;
  };
  std::vector<Case> cases;
  // Every code size from 2 to 8, each with a table of exactly that many bits.
  for (int size = 2; size <= 8; ++size) cases.push_back({size, {.codeSize = size}, 2});
  // Two colours still need code size 2.
  cases.push_back({1, {.codeSize = 2}, 1});
  // A code size wider than the 16 colours need.
  cases.push_back({4, {.codeSize = 5}, 1});
  cases.push_back({8, {.codeSize = 8, .clearWhenFull = false}, 1});
  cases.push_back({2, {.codeSize = 2, .clearWhenFull = false}, 1});
  // Without a leading clear code the decoder must start from its initial table.
  cases.push_back({8, {.codeSize = 8, .clearWhenFull = false, .clearFirst = false}, 5});
  constexpr int kWidth = 203;
  constexpr int kHeight = 151;
  for (const Case& c : cases) {
    SCOPED_TRACE("code size " + std::to_string(c.options.codeSize) + ", sub-blocks of " +
                 std::to_string(c.options.subBlockSize) +
                 (c.options.clearWhenFull ? "" : ", full table kept"));
    // For example colorBits 8 gives 256 colours.
    const int colors = 1 << c.colorBits;
    const std::vector<uint8_t> indices = TestIndices(kWidth, kHeight, colors, c.run, 99);
    GifBuilder builder;
    builder.Header(kWidth, kHeight, TestColors(colors)).Image(kWidth, kHeight, indices, c.options);
    builder.Trailer();
    const GifLoad load = LoadGif(builder.Data());
    ASSERT_EQ(load.error, "");
    EXPECT_TRUE(load.warnings.empty());
    ASSERT_EQ(load.picture->FrameList().Count(), 1);
    // The test encoder, not giflib, wrote this data, so our decoder and giflib are each checked
    // against the source indices.
    EXPECT_TRUE(FramePixels(load.picture->FrameList().FrameAt(0)) == indices);
    const std::vector<GiflibFrame> giflib = DecodeWithGiflib(builder.Data());
    ASSERT_EQ(giflib.size(), 1u);
    EXPECT_TRUE(giflib[0].indices == indices) << "giflib disagrees";
  }
}

// The same codes cut into sub-blocks of every length from 1 to 255 bytes.
TEST(GIFOracle, EverySubBlockLengthDecodesAlike) {
  constexpr int kWidth = 101;
  constexpr int kHeight = 53;
  const std::vector<uint8_t> indices = TestIndices(kWidth, kHeight, 256, 3, 42);
  // The codes are encoded once; only their sub-block framing changes between iterations.
  const std::vector<uint8_t> codes = LzwCodes(indices, {});
  for (int size = 1; size <= 255; ++size) {
    SCOPED_TRACE(size);
    GifBuilder builder;
    builder.Header(kWidth, kHeight, TestColors(256)).Descriptor(0, 0, kWidth, kHeight);
    builder.Byte(8).Bytes(SubBlocks(codes, size)).Trailer();
    const GifLoad load = LoadGif(builder.Data());
    ASSERT_EQ(load.error, "");
    EXPECT_TRUE(load.warnings.empty());
    EXPECT_TRUE(FramePixels(load.picture->FrameList().FrameAt(0)) == indices);
    // With every framing the reader stops exactly after the trailer byte.
    EXPECT_EQ(load.endPosition, static_cast<int64_t>(builder.Data().size()));
    const std::vector<GiflibFrame> giflib = DecodeWithGiflib(builder.Data());
    ASSERT_EQ(giflib.size(), 1u);
    EXPECT_TRUE(giflib[0].indices == indices) << "giflib disagrees";
  }
}

TEST(GIFOracle, ExtensionsOfGiflibFilesAreRead) {
  // The loop count 7 is passed in the file fields and read back from the first frame below.
  GifFile file{20, 10, TestColors(4), 0, 7, {Frame(20, 10, 4, 1, 1), Frame(20, 10, 4, 1, 2)}};
  file.frames[1].control = true;
  file.frames[1].delay = 25;
  file.frames[1].disposal = 2;
  file.frames[1].transparentIndex = 3;
  file.frames[1].comments = {std::string(300, 'c')};
  const GifLoad load = LoadGif(MakeGif(file));
  ASSERT_EQ(load.error, "");
  const TGIFFrameList& frames = load.picture->FrameList();
  ASSERT_EQ(frames.Count(), 2);
  ASSERT_EQ(frames.FrameAt(0).FrameExtensions().Count(), 1);
  // The looping extension is kept in the first frame's extension list.
  auto* loop = dynamic_cast<TGIFAppExtNSLoop*>(&frames.FrameAt(0).FrameExtensions().ExtensionAt(0));
  ASSERT_NE(loop, nullptr);
  EXPECT_EQ(loop->LoopCount, 7);
  const TGIFSubImage& second = frames.FrameAt(1);
  ASSERT_EQ(second.FrameExtensions().Count(), 2);
  // Extension order follows the file: the comment comes first, and the graphic control is read
  // through FrameControl.
  auto* comment = dynamic_cast<TGIFCommentExtension*>(&second.FrameExtensions().ExtensionAt(0));
  ASSERT_NE(comment, nullptr);
  // The 300-byte comment arrives as sub-blocks of 255 and 45 bytes, each kept as its own line.
  EXPECT_EQ(comment->CommentLines,
            (std::vector<std::string>{std::string(255, 'c'), std::string(45, 'c')}));
  ASSERT_NE(second.FrameControl(), nullptr);
  EXPECT_EQ(second.FrameControl()->DelayTime(), 25);
  EXPECT_EQ(second.FrameControl()->DisposalMethod(), 2);
  EXPECT_EQ(second.FrameControl()->TransparentIndex(), 3);
  EXPECT_TRUE(second.HasTransparency());
  // Extensions make the picture report 89a; the reader tests show a picture without them reporting
  // 87a whatever its signature.
  EXPECT_EQ(load.picture->ImageVersion(), Version89a);
}

}  // namespace
}  // namespace tessel::test
