// Pictures written back as GIF files read the same, by giflib and by the reader.

#include <gtest/gtest.h>

#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"

namespace tessel::test {
namespace {

// Serializes the picture through an in-memory stream and copies the stream's bytes out, so callers
// can decode, compare or index a plain byte vector.
std::vector<uint8_t> SavedGif(TGIFPicture& picture) {
  TMemoryStream stream;
  picture.SaveStream(stream);
  const auto memory = stream.Memory();
  return {memory.begin(), memory.end()};
}

TEST(GIFWriter, WrittenFilesDecodeToTheSameIndices) {
  // The file has a 120 x 90 screen and 256 global colours, and its background index 3 is read back
  // after the round trip.
  GifFile file{120, 90, TestColors(256), 3, 2, {}};
  // Each of the four frames varies something: frame 1 is interlaced, frame 2 has a 6-entry local
  // table, and frame 3 is transparent at index 4. Offsets and sizes change too; frame 3 sits at
  // (9, 3) and is 103 x 77.
  for (int i = 0; i < 4; ++i) {
    GifFrame frame;
    frame.left = i * 3;
    frame.top = i;
    frame.width = 100 + i;
    frame.height = 80 - i;
    frame.interlaced = i == 1;
    // Frame 2 draws from only 6 index values, so its pixels stay inside its 6-entry local table.
    frame.indices = TestIndices(frame.width, frame.height, i == 2 ? 6 : 256, 1 + 20 * i, i);
    if (i == 2) frame.localColors = TestColors(6);
    frame.control = true;
    frame.delay = 5 * i;
    frame.transparentIndex = i == 3 ? 4 : -1;
    frame.comments = {"written " + std::to_string(i)};
    file.frames.push_back(frame);
  }
  const std::vector<uint8_t> original = MakeGif(file);
  GifLoad load = LoadGif(original);
  ASSERT_EQ(load.error, "");
  const std::vector<uint8_t> saved = SavedGif(*load.picture);

  // giflib decodes both files. Equal positions, interlace flags and indices show that the
  // rewritten file holds the same pixels, whatever its byte layout.
  const std::vector<GiflibFrame> expected = DecodeWithGiflib(original);
  const std::vector<GiflibFrame> actual = DecodeWithGiflib(saved);
  ASSERT_EQ(actual.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(actual[i].left, expected[i].left);
    EXPECT_EQ(actual[i].top, expected[i].top);
    EXPECT_EQ(actual[i].interlaced, expected[i].interlaced);
    EXPECT_TRUE(actual[i].indices == expected[i].indices) << "frame " << i;
  }

  GifLoad again = LoadGif(saved);
  ASSERT_EQ(again.error, "");
  EXPECT_TRUE(again.warnings.empty());
  ASSERT_EQ(again.picture->FrameList().Count(), 4);
  EXPECT_EQ(again.picture->FileHeader().ScreenDescriptor.BackgroundIndex, 3);
  EXPECT_EQ(again.picture->FileHeader().GlobalColors().EntryCount(), 256);
  const TGIFSubImage& last = again.picture->FrameList().FrameAt(3);
  EXPECT_TRUE(last.HasTransparency());
  // Frame 3's delay was set to 5 * 3 = 15.
  EXPECT_EQ(last.FrameControl()->DelayTime(), 15);
  // Bytes 3 and 4 are the version digits of the signature. A file with graphic control and comment
  // extensions is written as version 89a.
  EXPECT_EQ(saved[3], '8');
  EXPECT_EQ(saved[4], '9');
  // Saving the reloaded picture must reproduce the saved bytes exactly, so writing is stable
  // across a round trip.
  EXPECT_EQ(SavedGif(*again.picture), saved);
}

TEST(GIFWriter, PicturesWithoutExtensionsAre87a) {
  GifBuilder gif;
  gif.Header(2, 1, TestColors(2)).Image(2, 1, std::vector<uint8_t>{1, 0}, {.codeSize = 2});
  GifLoad load = LoadGif(gif.Trailer().Data());
  const std::vector<uint8_t> saved = SavedGif(*load.picture);
  // With no extensions at all, the signature is the older "GIF87a", and giflib still reads both
  // pixels.
  EXPECT_EQ(std::string(saved.begin(), saved.begin() + 6), "GIF87a");
  EXPECT_EQ(DecodeWithGiflib(saved).at(0).indices, (std::vector<uint8_t>{1, 0}));
}

}  // namespace
}  // namespace tessel::test
