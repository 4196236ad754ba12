// Copying into a GIF picture (another GIF picture, a bitmap), adding frames, and the clipboard.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GIFModule.h"
#include "gif/GifLoading.h"
#include "gif/ModelPictures.h"
#include "support/PixelCompare.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/runtime/StringTable.h"

namespace tessel::test {
namespace {

// Two frames: the first with transparency, a delay and a comment, the second smaller, placed
// inside the screen, with local colours.
std::vector<uint8_t> TwoFrameGif() {
  const std::vector<uint8_t> second = TestIndices(5, 4, 4, 1, 3);
  // The first frame's delay of 12 and transparent index of 5 are what the copy test reads back
  // from the copied picture.
  return MakeGif(
      {9,
       7,
       TestColors(16),
       3,
       0,
       {{0, 0, 9, 7, false, {}, TestIndices(9, 7, 16, 2, 1), true, 1, 12, 5, {"first frame"}},
        {2, 1, 5, 4, true, TestColors(4), second, false, 0, 0, -1, {}}}});
}

// Copying a picture into a bitmap goes through its snapshot, so comparing these colours compares
// how two pictures look as stills.
Colors SnapshotColors(TGIFPicture& picture) {
  TBitmap bitmap;
  bitmap.CopyFrom(&picture);
  return CanvasPixels(bitmap);
}

TEST(PictureCopyTest, AnotherGifPictureIsCopiedFrameByFrameWithItsExtensionsAndOptions) {
  GifLoad source = LoadGif(TwoFrameGif());
  ASSERT_EQ(source.error, "");
  TGIFPicture& from = *source.picture;
  // Paint options, the still frame and the dither mode are set on the source to show that CopyFrom
  // carries them across.
  from.PaintOptions = dpTile | dpTransparent;
  from.StillFrame = 1;
  from.DitherMode = dmFloydSteinberg;
  std::vector<std::pair<TProgressStage, int>> progress;
  from.OnProgress = [&](TPersistent*, TProgressStage stage, uint8_t percent, bool,
                        const platform::RECT&, const std::string& message) {
    // Only progress reported with the "Copying..." message is recorded, so other reports cannot
    // change the expected sequence.
    if (message == "Copying...") progress.emplace_back(stage, percent);
  };

  TGIFPicture copy;
  // The copy has a warning handler before CopyFrom, yet afterwards it has none. Event handlers are
  // neither copied from the source nor kept on the target.
  copy.WarningHandler = [](TPersistent*, int32_t, const std::string&) {};
  copy.CopyFrom(&from);
  using S = TProgressStage;
  // With two frames, progress steps to 50 after the first and to 100 after the second, framed by a
  // start at 0 and an end at 100.
  EXPECT_EQ(progress,
            (std::vector<std::pair<S, int>>{
                {S::psStarting, 0}, {S::psRunning, 50}, {S::psRunning, 100}, {S::psEnding, 100}}));
  EXPECT_FALSE(copy.OnProgress);
  EXPECT_FALSE(copy.WarningHandler);
  EXPECT_EQ(copy.PaintOptions, dpTile | dpTransparent);
  EXPECT_EQ(copy.StillFrame, 1);
  EXPECT_EQ(copy.DitherMode, dmFloydSteinberg);
  EXPECT_EQ(copy.WidthOf(), 9);
  EXPECT_EQ(copy.HeightOf(), 7);
  EXPECT_EQ(copy.FileHeader().ScreenDescriptor.BackgroundIndex, 3);
  ASSERT_EQ(copy.FrameList().Count(), 2);
  for (int32_t i = 0; i < 2; ++i) {
    TGIFSubImage& a = from.FrameList().FrameAt(i);
    TGIFSubImage& b = copy.FrameList().FrameAt(i);
    EXPECT_EQ(b.OwnerImage(), &copy);
    EXPECT_EQ(b.Descriptor.ImageLeft, a.Descriptor.ImageLeft);
    EXPECT_EQ(b.Descriptor.ImageFlags, a.Descriptor.ImageFlags);
    EXPECT_EQ(FramePixels(b), FramePixels(a)) << i;
    // The pixels are equal but stored at different addresses, so each frame's buffer was copied
    // and not shared.
    EXPECT_NE(b.Pixels(), a.Pixels());
    EXPECT_TRUE(std::ranges::equal(b.LocalColors().Entries(), a.LocalColors().Entries()));
    EXPECT_EQ(b.FrameExtensions().Count(), a.FrameExtensions().Count());
  }
  TGIFSubImage& first = copy.FrameList().FrameAt(0);
  ASSERT_NE(first.FrameControl(), nullptr);
  EXPECT_TRUE(first.HasTransparency());
  EXPECT_EQ(first.FrameControl()->TransparentIndex(), 5);
  EXPECT_EQ(first.FrameControl()->DelayTime(), 12);
  EXPECT_EQ(SnapshotColors(copy), SnapshotColors(from));
}

TEST(PictureCopyTest, BitmapsBecomeOneFrame) {
  // The picture uses at most 40 colours, so the frame's local table needs no more than 40 entries.
  const IndexedPicture indexed = RandomIndexed(7, 5, 40, 6);
  const Picture picture = indexed.Colors();
  TBitmap bitmap;
  FillBitmap(bitmap, picture);

  TGIFPicture gif;
  gif.CopyFrom(&bitmap);
  ASSERT_EQ(gif.FrameList().Count(), 1);
  EXPECT_EQ(gif.WidthOf(), 7);
  EXPECT_LE(gif.FrameList().FrameAt(0).LocalColors().EntryCount(), 40);
  EXPECT_TRUE(SameColors(SnapshotColors(gif), ColorsOf(picture), 7));
  // Add returns the index of the new frame, here 1 because it follows the frame CopyFrom made.
  EXPECT_EQ(gif.Add(&bitmap), 1);

  TBitmap many;
  many.SetPixelFormat(TPixelFormat::pf24bit);
  many.SetSize(20, 20);
  // Red takes i modulo 256 and blue is 1 from i = 256 on, giving 400 distinct colours. For
  // example, pixel i = 300 is RGB(44, 0, 1).
  for (int32_t i = 0; i < 400; ++i)
    many.Canvas().SetPixel(i % 20, i / 20, platform::RGB(static_cast<uint8_t>(i), 0, i / 256));
  // More colours than a frame holds are reduced to 256.
  TGIFPicture reduced;
  EXPECT_EQ(reduced.Add(&many), 0);
  EXPECT_EQ(reduced.FrameList().FrameAt(0).LocalColors().EntryCount(), 256);
  TBitmap wide;
  wide.SetPixelFormat(TPixelFormat::pf1bit);
  // A width of 70000 does not fit a GIF's 16-bit dimension, so the copy must throw EConvertError
  // with exactly this message.
  wide.SetSize(70000, 1);
  try {
    gif.CopyFrom(&wide);
    ADD_FAILURE() << "no error";
  } catch (const EConvertError& e) {
    EXPECT_EQ(e.Message(), "TBitmap を TGIFPicture に代入することはできません");
  }
  TIcon icon;
  EXPECT_THROW(gif.CopyFrom(&icon), EConvertError);
  // A copy that fails leaves the picture as it was.
  ASSERT_EQ(gif.FrameList().Count(), 2);
  EXPECT_TRUE(SameColors(SnapshotColors(gif), ColorsOf(picture), 7));
  // Copying a picture into itself must not throw. Copying from nullptr then empties the picture.
  gif.CopyFrom(&gif);
  gif.CopyFrom(nullptr);
  EXPECT_TRUE(gif.IsEmpty());
}

// A canvas is not a picture, and a frame created for another picture cannot join this one. Both
// are refused with the same GIFException, and nothing is added.
TEST(PictureCopyTest, AddRefusesWhatIsNoPictureAndFramesOfOtherPictures) {
  TGIFPicture gif;
  TGIFPicture other;
  TCanvas canvas;
  for (const auto& add : std::vector<std::function<void()>>{
           [&] { gif.Add(&canvas); }, [&] { gif.Add(std::make_unique<TGIFSubImage>(&other)); }}) {
    try {
      add();
      ADD_FAILURE() << "no error";
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), "Object type not supported for operation");
    }
  }
  EXPECT_TRUE(gif.IsEmpty());
}

TEST(PictureCopyTest, ClipboardCarriesTheGifAndItsSnapshot) {
  platform::EmptyClipboard();
  TGIFPicture empty;
  uint32_t format = 0;
  std::vector<uint8_t> data;
  platform::HPALETTE palette = nullptr;
  // An empty picture puts nothing on the clipboard: the format stays 0 and the GIF format does not
  // become available.
  empty.SaveClipboard(format, data, palette);
  EXPECT_EQ(format, 0u);
  EXPECT_FALSE(platform::IsClipboardFormatAvailable(GIFClipboardFormat()));

  GifLoad source = LoadGif(TwoFrameGif());
  source.picture->SaveClipboard(format, data, palette);
  // Saving registers the GIF under its own clipboard format and hands back a bitmap snapshot as
  // CF_BITMAP data.
  EXPECT_EQ(format, platform::CF_BITMAP);
  ASSERT_TRUE(platform::IsClipboardFormatAvailable(GIFClipboardFormat()));

  TGIFPicture fromGif;
  // With the GIF format, the data comes from the clipboard itself, so no data or palette is passed
  // and both frames come back.
  fromGif.LoadClipboard(GIFClipboardFormat(), nullptr, nullptr);
  EXPECT_EQ(fromGif.FrameList().Count(), 2);
  EXPECT_EQ(SnapshotColors(fromGif), SnapshotColors(*source.picture));

  TGIFPicture fromBitmap;
  // From the bitmap data, only the snapshot comes back, as a single frame that looks the same.
  fromBitmap.LoadClipboard(format, &data, palette);
  EXPECT_EQ(fromBitmap.FrameList().Count(), 1);
  EXPECT_EQ(SnapshotColors(fromBitmap), SnapshotColors(*source.picture));

  // Both an unrelated standard format and the number just past the GIF format are refused with the
  // resource string for an unknown format.
  for (const uint32_t unknown : {platform::CF_ENHMETAFILE, GIFClipboardFormat() + 1}) {
    try {
      fromBitmap.LoadClipboard(unknown, nullptr, nullptr);
      ADD_FAILURE() << unknown;
    } catch (const EInvalidGraphic& e) {
      EXPECT_EQ(e.Message(), LoadResString(StringId::UnknownClipboardFormat));
    }
  }
  // The clipboard is emptied again so that later tests start without the GIF format available.
  platform::EmptyClipboard();
}

}  // namespace
}  // namespace tessel::test
