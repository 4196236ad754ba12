// The block loop, the header and frame loads, their tolerant paths and the derived values.

#include <gtest/gtest.h>

#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"

namespace tessel::test {
namespace {

using Strings = std::vector<std::string>;

// Eight indices fill the 4x2 frame row by row and stay within the 4-colour table.
const std::vector<uint8_t> kIndices = {0, 1, 2, 3, 3, 2, 1, 0};

// A 4x2 picture of one frame with a 4-colour global table.
GifBuilder OneFrame(const std::string& signature = "GIF89a") {
  GifBuilder gif;
  // The fourth header argument is the background index, 0 here.
  gif.Header(4, 2, TestColors(4), 0, signature).Image(4, 2, kIndices);
  return gif;
}

std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
  // The first vector is taken by value, so appending to it leaves the caller's copy untouched.
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(GIFReader, SignatureIsFoundAtTheStartOrFourBytesIn) {
  const std::vector<uint8_t> gif = OneFrame().Trailer().Data();
  for (size_t junk : {0, 3, 4, 5}) {
    SCOPED_TRACE(junk);
    const GifLoad load = LoadGif(Concat(std::vector<uint8_t>(junk, 0xAB), gif));
    // Only zero or exactly four leading junk bytes are accepted; 3 and 5 fail and leave the stream
    // at its start.
    if (junk == 0 || junk == 4) {
      EXPECT_EQ(load.error, "");
      EXPECT_EQ(load.picture->FrameList().Count(), 1);
    } else {
      EXPECT_EQ(load.error, "Invalid GIF signature");
      EXPECT_EQ(load.endPosition, 0);
    }
  }
}

TEST(GIFReader, VersionBytesAndSignatureCaseDoNotMatter) {
  // Signature case and the three version bytes are ignored; the reported version is 87a because no
  // extension is present.
  for (const char* signature : {"GIF87a", "GIF89a", "GIFxyz", "gif89a", "Gif87a"}) {
    SCOPED_TRACE(signature);
    const GifLoad load = LoadGif(OneFrame(signature).Trailer().Data());
    EXPECT_EQ(load.error, "");
    EXPECT_TRUE(load.warnings.empty());
    ASSERT_EQ(load.picture->FrameList().Count(), 1);
    EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(0)), kIndices);
    EXPECT_EQ(load.picture->ImageVersion(), Version87a);
  }
}

TEST(GIFReader, ToleratesMissingTrailerAndStrayZeros) {
  GifBuilder gif = OneFrame();
  // Two stray zeros between blocks are skipped, and a second frame ends the data with no trailer,
  // without any warning.
  gif.Byte(0).Byte(0).Descriptor(0, 0, 4, 2).Bytes(LzwData(kIndices, {.codeSize = 2}));
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  EXPECT_TRUE(load.warnings.empty());
  ASSERT_EQ(load.picture->FrameList().Count(), 2);
  EXPECT_EQ(FramePixels(load.picture->FrameList().FrameAt(1)), kIndices);
  EXPECT_EQ(load.endPosition, static_cast<int64_t>(gif.Data().size()));
}

TEST(GIFReader, UnknownBlockEndsTheLoadWithWarnings) {
  GifBuilder gif = OneFrame();
  // An unknown block byte stops the load with two warnings, so the image that follows it is never
  // read.
  gif.Byte(0x42).Image(4, 2, kIndices).Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  EXPECT_EQ(load.warnings, (Strings{"Unknown GIF block type", "Invalid Image trailer"}));
  EXPECT_EQ(load.picture->FrameList().Count(), 1);
}

TEST(GIFReader, ExtensionsAfterTheLastImageFormAFrameWithoutImage) {
  GifBuilder gif = OneFrame();
  // A comment after the last image gets a frame of its own that has no image.
  gif.Comment({"end"}).Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_TRUE(load.warnings.empty());
  ASSERT_EQ(load.picture->FrameList().Count(), 2);
  const TGIFSubImage& last = load.picture->FrameList().FrameAt(1);
  EXPECT_TRUE(last.IsEmptyFrame());
  EXPECT_EQ(last.FrameExtensions().Count(), 1);
  EXPECT_EQ(load.picture->ImageVersion(), Version89a);

  // What a host reads of it: the comment with the frame it came before, no looping, and nothing
  // for frames that do not exist.
  const TGIFPicture& picture = *load.picture;
  ASSERT_EQ(picture.FrameCount(), 2);
  EXPECT_TRUE(picture.FrameInfo(0).HasImage);
  const TGIFFrameInfo info = picture.FrameInfo(1);
  EXPECT_FALSE(info.HasImage);
  EXPECT_FALSE(info.HasControl);
  EXPECT_EQ(info.TransparentIndex, -1);
  EXPECT_EQ(info.Comments, std::vector<std::string>{"end"});
  EXPECT_EQ(picture.LoopCount(), std::nullopt);
  // Indices before the first frame and past the last give empty info instead of an error.
  for (const int32_t index : {-1, 2})
    EXPECT_EQ(picture.FrameInfo(index).Width + picture.FrameInfo(index).Height, 0) << index;
}

TEST(GIFReader, ZeroByteSeparatesExtensionsFromTheirImage) {
  GifBuilder gif;
  // The zero byte sits where another block should start: it warns, and it closes the graphic
  // control into an empty frame, so the image after it loses the transparency.
  gif.Header(4, 2, TestColors(4)).GraphicControl(0x01, 10, 3).Byte(0).Image(4, 2, kIndices);
  gif.Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.error, "");
  EXPECT_EQ(load.warnings, Strings{"Invalid extension introducer"});
  const TGIFFrameList& frames = load.picture->FrameList();
  ASSERT_EQ(frames.Count(), 2);
  EXPECT_TRUE(frames.FrameAt(0).IsEmptyFrame());
  EXPECT_EQ(frames.FrameAt(0).FrameExtensions().Count(), 1);
  EXPECT_EQ(frames.FrameAt(1).FrameExtensions().Count(), 0);
  EXPECT_FALSE(frames.FrameAt(1).HasTransparency());
  EXPECT_EQ(FramePixels(frames.FrameAt(1)), kIndices);
}

TEST(GIFReader, ZeroSizedFrameTakesTheScreenSize) {
  GifBuilder gif;
  // A width of 0 makes the reader use the screen size for both sides, so 0 by 5 becomes 3 by 2,
  // with a warning.
  gif.Header(3, 2, TestColors(2)).Descriptor(1, 1, 0, 5);
  gif.Bytes(LzwData(std::vector<uint8_t>{1, 0, 1, 0, 1, 0}, {.codeSize = 2})).Trailer();
  const GifLoad load = LoadGif(gif.Data());
  EXPECT_EQ(load.warnings, Strings{"Image exceeds Logical Screen size"});
  ASSERT_EQ(load.picture->FrameList().Count(), 1);
  const TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  EXPECT_EQ(frame.Descriptor.ImageWidth, 3);
  EXPECT_EQ(frame.Descriptor.ImageHeight, 2);
  EXPECT_EQ(FramePixels(frame), (std::vector<uint8_t>{1, 0, 1, 0, 1, 0}));
}

TEST(GIFReader, FramesBeyondTheScreenLoadUnchanged) {
  GifBuilder gif;
  // A frame at 5,7 lies wholly off the 2x2 screen, yet it loads without warning and does not grow
  // the screen.
  gif.Header(2, 2, TestColors(4)).Descriptor(5, 7, 4, 2).Bytes(LzwData(kIndices, {.codeSize = 2}));
  const GifLoad load = LoadGif(gif.Trailer().Data());
  EXPECT_TRUE(load.warnings.empty());
  const TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  // Right and bottom are left plus width and top plus height: 5 + 4 = 9 and 7 + 2 = 9.
  EXPECT_EQ(frame.FrameRect(), (platform::RECT{5, 7, 9, 9}));
  EXPECT_EQ(load.picture->WidthOf(), 2);
}

TEST(GIFReader, ColourTableSizeCodes) {
  for (int code : {0, 3, 7}) {
    SCOPED_TRACE(code);
    // Size codes 0, 3 and 7 give 2, 16 and 256 colours.
    const int colors = 2 << code;
    GifBuilder gif;
    gif.Header(4, 2, TestColors(colors)).Image(4, 2, kIndices).Trailer();
    const GifLoad load = LoadGif(gif.Data());
    const TGIFGlobalColorMap& globals = load.picture->FileHeader().GlobalColors();
    EXPECT_EQ(globals.EntryCount(), colors);
    // The low three screen flag bits hold the size code, pixel bits are one more, and resolution
    // bits equal it.
    EXPECT_EQ(load.picture->FileHeader().ScreenDescriptor.ScreenFlags & 7, code);
    EXPECT_EQ(load.picture->PixelBits(), code + 1);
    EXPECT_EQ(load.picture->ResolutionBits(), code);
  }
}

TEST(GIFReader, TruncationKeepsTheFramesBeforeAndRewinds) {
  GifBuilder gif;
  gif.Header(4, 2, TestColors(4)).Image(4, 2, kIndices).Image(4, 2, kIndices);
  gif.Descriptor(0, 0, 4, 2, false, TestColors(16));
  std::vector<uint8_t> bytes = gif.Data();
  // The third descriptor's 16-entry local table is cut 20 bytes short.
  bytes.resize(bytes.size() - 20);  // inside the third frame's local table
  const std::vector<uint8_t> prefixed = Concat({'x', 'y'}, bytes);
  TGIFPicture picture;
  TMemoryStream stream(prefixed);
  // The load starts at offset 2, and the stream must be restored to that offset, not to 0.
  stream.SetPosition(2);
  try {
    picture.LoadStream(stream);
    FAIL() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "Premature end of data");
  }
  EXPECT_EQ(stream.Position(), 2);
  // The two complete frames are kept after the exception.
  EXPECT_EQ(picture.FrameList().Count(), 2);
}

TEST(GIFReader, TruncationsAnywhereEndCleanly) {
  GifBuilder gif;
  gif.Header(9, 7, TestColors(16)).GraphicControl(0x05, 3, 2).Comment({"hi"});
  gif.Application("NETSCAPE2.0", {{1, 2, 0}});
  gif.Image(9, 7, TestIndices(9, 7, 16), {.codeSize = 4, .subBlockSize = 7}, true, TestColors(8));
  gif.Trailer();
  const std::vector<uint8_t>& full = gif.Data();
  // Every proper prefix, from empty to one byte short, must load at most the one frame and, when
  // it fails, leave the stream at its start.
  for (size_t size = 0; size < full.size(); ++size) {
    const GifLoad load = LoadGif({full.begin(), full.begin() + static_cast<std::ptrdiff_t>(size)});
    EXPECT_LE(load.picture->FrameList().Count(), 1);
    if (!load.error.empty()) {
      EXPECT_EQ(load.endPosition, 0);
    }
  }
}

TEST(GIFReader, DerivedValues) {
  GifLoad empty = LoadGif(GifBuilder().Header(4, 2).Trailer().Data());
  EXPECT_TRUE(empty.picture->IsEmpty());
  EXPECT_EQ(empty.picture->ImageVersion(), VersionUnknown);
  // With no global table there is no background colour, and reading it throws.
  EXPECT_THROW(empty.picture->BackgroundRGB(), GIFException);
  EXPECT_EQ(empty.warnings, Strings{"Invalid color index"});

  // Background index 9 lies past the 4-colour table: it warns, and the colour falls back to entry
  // 0.
  GifLoad load = LoadGif(GifBuilder().Header(4, 2, TestColors(4), 9).Trailer().Data());
  const Rgba first = TestColors(4)[0];
  EXPECT_EQ(load.picture->BackgroundRGB(), platform::RGB(first.r, first.g, first.b));
  EXPECT_EQ(load.warnings, Strings{"Invalid color index"});

  GifBuilder gif;
  gif.Header(4, 2, TestColors(4), 2).Image(4, 2, kIndices);
  gif.Image(4, 2, kIndices, {.codeSize = 3}, false, TestColors(8)).Trailer();
  GifLoad frames = LoadGif(gif.Data());
  const Rgba third = TestColors(4)[2];
  EXPECT_EQ(frames.picture->BackgroundRGB(), platform::RGB(third.r, third.g, third.b));
  TGIFSubImage& global = frames.picture->FrameList().FrameAt(0);
  TGIFSubImage& local = frames.picture->FrameList().FrameAt(1);
  EXPECT_EQ(&global.ActiveColors(), &frames.picture->FileHeader().GlobalColors());
  EXPECT_EQ(&local.ActiveColors(), &local.LocalColors());
  // A frame without a local table reports 0 pixel bits and -1 resolution bits.
  EXPECT_EQ(global.PixelBits(), 0);
  EXPECT_EQ(global.ResolutionBits(), -1);
  EXPECT_EQ(local.PixelBits(), 3);
  // The picture reports 3 bits, as the second frame's 8-colour local table has, not the 2 bits of
  // the global table.
  EXPECT_EQ(frames.picture->PixelBits(), 3);
  // No extensions, so 87a.
  EXPECT_EQ(frames.picture->ImageVersion(), Version87a);
}

TEST(GIFReader, ClearResetsTheScreen) {
  GifLoad load = LoadGif(OneFrame().Trailer().Data());
  load.picture->Clear();
  EXPECT_TRUE(load.picture->IsEmpty());
  EXPECT_EQ(load.picture->WidthOf(), 0);
  EXPECT_EQ(load.picture->HeightOf(), 0);
  EXPECT_EQ(load.picture->FileHeader().GlobalColors().EntryCount(), 0);
  EXPECT_EQ(load.picture->FileHeader().ScreenDescriptor.ScreenFlags, 0x77);
}

TEST(GIFReader, LoadReportsProgress) {
  GifBuilder gif = OneFrame();
  // Two frames give four progress calls: start, one per frame, and end.
  gif.Image(4, 2, kIndices).Trailer();
  TGIFPicture picture;
  std::vector<std::pair<TProgressStage, int>> steps;
  picture.OnProgress = [&](TPersistent*, TProgressStage stage, uint8_t percent, bool,
                           const platform::RECT&, const std::string& message) {
    EXPECT_EQ(message, "Loading...");
    steps.emplace_back(stage, percent);
  };
  TMemoryStream stream(gif.Data());
  picture.LoadStream(stream);
  ASSERT_EQ(steps.size(), 4u);
  EXPECT_EQ(steps[0], std::make_pair(TProgressStage::psStarting, 0));
  EXPECT_EQ(steps[1].first, TProgressStage::psRunning);
  // The last frame ends just before the trailer byte.
  const int64_t size = static_cast<int64_t>(gif.Data().size());
  // The position is rounded to a percentage of the size, e.g. size 150 gives (149 × 100 + 75) /
  // 150 = 99.
  const int percent = static_cast<int>(((size - 1) * 100 + size / 2) / size);
  EXPECT_EQ(steps[2], std::make_pair(TProgressStage::psRunning, percent));
  EXPECT_EQ(steps[3], std::make_pair(TProgressStage::psEnding, 100));
}

TEST(GIFFrame, PixelAccessAndBounds) {
  GifLoad load = LoadGif(OneFrame().Trailer().Data());
  TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  // Rows are 4 pixels wide: (3,0) is kIndices[3] = 3, and (1,1) is kIndices[5] = 2.
  EXPECT_EQ(frame.PixelAt(3, 0), 3);
  EXPECT_EQ(frame.PixelAt(1, 1), 2);
  EXPECT_EQ(frame.RowAt(1), frame.Pixels() + 4);
  // Each coordinate out of range by one on every side must throw.
  for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, -1}, {0, 2}}) {
    try {
      frame.PixelAt(x, y);
      ADD_FAILURE() << x << "," << y;
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), "Invalid pixel coordinates");
    }
  }

  // Arguments are left, top, width, height: 1 + 3 = 4 and 0 + 2 = 2 fit the 4x2 screen.
  frame.SetFrameBounds(1, 0, 3, 2);  // no larger than the screen: silent
  EXPECT_TRUE(load.warnings.empty());
  EXPECT_EQ(frame.PixelCount(), 6u);
  EXPECT_EQ(frame.PixelAt(2, 1), 0);  // a new, zeroed buffer
  // 2 + 5 = 7 and 1 + 4 = 5 exceed the screen, so it grows to 7x5 and three warnings are logged.
  frame.SetFrameBounds(2, 1, 5, 4);
  EXPECT_EQ(load.warnings, (Strings{"Image width too small for contained frames",
                                    "Image height too small for contained frames",
                                    "Image exceeds Logical Screen size"}));
  EXPECT_EQ(load.picture->WidthOf(), 7);
  EXPECT_EQ(load.picture->HeightOf(), 5);

  // A frame built without bounds has no pixel buffer to provide.
  TGIFSubImage empty(load.picture.get());
  try {
    empty.EnsurePixels();
    ADD_FAILURE();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "Image is empty");
  }
  EXPECT_TRUE(empty.IsEmptyFrame());
}

}  // namespace
}  // namespace tessel::test
