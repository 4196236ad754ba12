// Frame bitmaps and masks: the 8-bit image with the frame's colours, the mask of transparent
// pixels, the cache, progress and aborts, and dithering to the colour cube.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/ModelPictures.h"
#include "graphics/ColorCube.h"
#include "graphics/Ditherer.h"
#include "graphics/PaletteDisplay.h"
#include "support/GifMaker.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// Copies WidthOf bytes of an 8-bit row, one index per pixel, leaving out any padding at the end of
// the row.
std::vector<uint8_t> RowOf(TBitmap& bitmap, int32_t y) {
  const uint8_t* row = bitmap.ScanLine(y);
  return {row, row + bitmap.WidthOf()};
}

TEST(FrameBitmapTest, IndicesStayAndTheTableIsTheFramesColoursThenBlack) {
  TGIFPicture image;
  // Dithering is turned off so the bitmap keeps the frame's own indices and colour table.
  image.PaintOptions &= ~dpDither;
  // A 13 x 9 frame of random indices with a 4-colour table, as the checks below read it.
  FrameSetup setup{0, 0, RandomIndexed(13, 9, 4, 1)};
  setup.picture.At(3, 2) = 200;  // past the table: black
  TGIFSubImage& frame = AddFrame(image, setup);

  TBitmap* bitmap = frame.RenderFrame();
  ASSERT_NE(bitmap, nullptr);
  // A second call returns the cached bitmap instead of rendering again.
  EXPECT_EQ(frame.RenderFrame(), bitmap);
  ASSERT_EQ(bitmap->PixelFormat(), TPixelFormat::pf8bit);
  const std::span<const platform::RGBQUAD> table = platform::ColorTableOf(*bitmap->HandleOf());
  ASSERT_EQ(table.size(), 256u);
  for (size_t i = 0; i < 256; ++i) {
    // Entries past the frame's four colours are black.
    const Rgba c = i < 4 ? setup.picture.palette[i] : Rgba{0, 0, 0, 0};
    EXPECT_EQ(table[i], (platform::RGBQUAD{c.b, c.g, c.r, 0})) << i;
  }
  for (int32_t y = 0; y < 9; ++y) {
    EXPECT_EQ(RowOf(*bitmap, y), std::vector<uint8_t>(setup.picture.indices.begin() + y * 13,
                                                      setup.picture.indices.begin() + y * 13 + 13));
  }
  // Index 200 has no colour in the table and shows as black.
  EXPECT_EQ(platform::PixelColor(*bitmap->HandleOf(), 3, 2), platform::RGB(0, 0, 0));

  // Dropping the cache clears FrameBitmap, and the next RenderFrame builds a fresh bitmap.
  frame.DropFrameBitmap();
  EXPECT_EQ(frame.FrameBitmap, nullptr);
  EXPECT_NE(frame.RenderFrame(), nullptr);
}

TEST(FrameBitmapTest, FrameWithoutColoursUsesTheGlobalTableAndEmptyFramesGetNoBitmap) {
  TGIFPicture image;
  image.PaintOptions &= ~dpDither;
  const IndexedPicture picture = RandomIndexed(5, 5, 16, 2);
  // The frame below is added without colours of its own, so its pixels take their colours from
  // this global table.
  SetGlobalColors(image, picture.palette);
  TGIFSubImage& frame = AddFrame(image, {0, 0, picture, false});
  TBitmap* bitmap = frame.RenderFrame();
  ASSERT_NE(bitmap, nullptr);
  EXPECT_EQ(platform::PixelColor(*bitmap->HandleOf(), 4, 4), FrameColor({0, 0, picture}, 4, 4));

  // A frame made directly, with no image data, renders to null rather than to an empty bitmap.
  auto empty = std::make_unique<TGIFSubImage>(&image);
  EXPECT_EQ(empty->RenderFrame(), nullptr);
}

TEST(FrameBitmapTest, MaskMarksTransparentPixelsAndLeavesPaddingClear) {
  // Widths on both sides of multiples of 8 exercise the last, partial byte of each 1-bit mask row.
  for (int32_t width : {1, 7, 8, 9, 16, 17, 33}) {
    TGIFPicture image;
    image.PaintOptions &= ~dpDither;
    FrameSetup setup{0, 0, RandomIndexed(width, 5, 3, static_cast<uint32_t>(width)), true, 1};
    // Puts index 1, the setup's last field, into the frame, so the mask the assertion below
    // requires has a pixel to mark.
    setup.picture.At(0, 0) = 1;
    TGIFSubImage& frame = AddFrame(image, setup);
    ASSERT_TRUE(frame.HasFrameMask()) << width;
    const platform::Bitmap& mask = *frame.FrameMask;
    ASSERT_EQ(mask.bitsPerPixel, 1);
    for (int32_t y = 0; y < 5; ++y) {
      const uint8_t* row = mask.Row(y);
      // Mask bits run from the most significant bit first, and every bit of the stride is checked,
      // padding included.
      for (int32_t x = 0; x < static_cast<int32_t>(mask.stride) * 8; ++x) {
        const bool bit = (row[x / 8] >> (7 - x % 8)) & 1;
        // Bits at x >= width are row padding and must stay clear.
        const bool expected = x < width && IsTransparentPixel(setup, x, y);
        EXPECT_EQ(bit, expected) << "width " << width << " at " << x << "," << y;
      }
    }
  }
}

TEST(FrameBitmapTest, TransparentIndexThatNeverOccursGivesNoMaskAndIsNotRetried) {
  TGIFPicture image;
  image.PaintOptions &= ~dpDither;
  FrameSetup setup{0, 0, RandomIndexed(6, 6, 3, 3), true, 3};
  setup.picture.palette.push_back({1, 2, 3, 255});  // index 3 exists but is never used
  TGIFSubImage& frame = AddFrame(image, setup);
  EXPECT_FALSE(frame.HasFrameMask());
  // MaskPending is already false after adding the frame, so rendering does not try to build the
  // mask again.
  EXPECT_FALSE(frame.MaskPending);
  TBitmap* bitmap = frame.RenderFrame();
  EXPECT_FALSE(frame.HasFrameMask());
  EXPECT_EQ(frame.RenderFrame(), bitmap);  // not rebuilt for the mask
}

TEST(FrameBitmapTest, ProgressReportsEvery32RowsAndAnAbortLeavesNoBitmap) {
  TGIFPicture image;
  image.PaintOptions &= ~dpDither;
  // Seventy rows give running reports at rows 0, 32 and 64: 32*100/70 = 45.7 rounds to 46, and
  // 64*100/70 = 91.4 rounds to 91.
  TGIFSubImage& frame = AddFrame(image, {0, 0, RandomIndexed(3, 70, 2, 4)});
  std::vector<std::pair<TProgressStage, int>> seen;
  image.OnProgress = [&](TPersistent* sender, TProgressStage stage, uint8_t percent, bool,
                         const platform::RECT&, const std::string& message) {
    EXPECT_EQ(sender, &frame);
    EXPECT_EQ(message, "Rendering...");
    seen.emplace_back(stage, percent);
  };
  ASSERT_NE(frame.RenderFrame(), nullptr);
  using S = TProgressStage;
  EXPECT_EQ(seen, (std::vector<std::pair<S, int>>{{S::psStarting, 0},
                                                  {S::psRunning, 0},
                                                  {S::psRunning, 46},
                                                  {S::psRunning, 91},
                                                  {S::psEnding, 100}}));

  frame.DropFrameBitmap();
  seen.clear();
  image.OnProgress = [&](TPersistent*, TProgressStage stage, uint8_t percent, bool,
                         const platform::RECT&, const std::string&) {
    seen.emplace_back(stage, percent);
    // Throwing EAbort from the handler at the first nonzero running report cancels the render.
    if (stage == S::psRunning && percent > 0) throw EAbort("");
  };
  // An aborted render returns null and keeps no bitmap, yet it still sends a final psEnding report
  // with 0 percent.
  EXPECT_EQ(frame.RenderFrame(), nullptr);
  EXPECT_EQ(frame.FrameBitmap, nullptr);
  EXPECT_EQ(seen.back(), std::make_pair(S::psEnding, 0));
}

TEST(FrameBitmapTest, ShouldDitherFollowsTheOptionsAndTheDisplay) {
  // The screen setting is shared by all tests, so it is saved here and restored after the loop.
  const platform::ScreenInfo saved = platform::Screen();
  struct Case {
    TGIFPaintOptions options;
    int32_t screenBits;
    bool dither;
  };
  // With dpDitherOnPalette added, dithering happens only on an 8-bit display. dpDither alone
  // dithers at any depth, and without dpDither nothing dithers.
  for (const Case c :
       {Case{dpDither | dpDitherOnPalette, 8, true}, Case{dpDither | dpDitherOnPalette, 16, false},
        Case{dpDither, 32, true}, Case{dpDitherOnPalette, 8, false}, Case{0, 8, false}}) {
    platform::SetScreen({.bitsPerPixel = c.screenBits});
    // Called after each SetScreen so that the display state ShouldDither depends on matches the
    // new depth.
    ProbePaletteDisplay();
    TGIFPicture image;
    image.PaintOptions = c.options;
    EXPECT_EQ(image.ShouldDither(), c.dither) << c.options << " on " << c.screenBits;
  }
  // Restores the saved screen and probes it again, so later tests see the original display.
  platform::SetScreen(saved);
  ProbePaletteDisplay();
}

TEST(FrameBitmapTest, DitheredFramesUseTheCubeAndKeepTransparentPixelsOutOfTheError) {
  TGIFPicture image;
  image.PaintOptions = dpDither;
  FrameSetup setup{0, 0, RandomIndexed(11, 7, 6, 5), true, 2};
  setup.picture.palette[2] = {51, 204, 255, 255};  // on the cube: entry 36 + 24 + 5
  TGIFSubImage& frame = AddFrame(image, setup);
  TBitmap* bitmap = frame.RenderFrame();
  ASSERT_NE(bitmap, nullptr);
  // Transparency is on, so a mask is built alongside the dithered bitmap.
  ASSERT_TRUE(frame.FrameMask);

  const std::span<const platform::RGBQUAD> table = platform::ColorTableOf(*bitmap->HandleOf());
  const std::unique_ptr<platform::Palette> cube = CubePalette();
  // A dithered frame's table is the 216 colours of the cube followed by black.
  for (size_t i = 0; i < 256; ++i) {
    const platform::PALETTEENTRY e = i < 216 ? cube->entries[i] : platform::PALETTEENTRY{};
    EXPECT_EQ(table[i], (platform::RGBQUAD{e.peBlue, e.peGreen, e.peRed, 0})) << i;
  }
  // A fresh ditherer of the same width replays the error diffusion over the opaque pixels to
  // predict each written index.
  TFloydSteinbergDitherer ditherer(11);
  for (int32_t y = 0; y < 7; ++y) {
    const std::vector<uint8_t> row = RowOf(*bitmap, y);
    // Walks columns in whatever order the ditherer sets, until ColumnIndex leaves 0..10.
    while (ditherer.ColumnIndex >= 0 && ditherer.ColumnIndex < 11) {
      const int32_t x = ditherer.ColumnIndex;
      if (IsTransparentPixel(setup, x, y)) {
        // Transparent pixels are written as the cube index of the transparent colour and marked in
        // the mask.
        EXPECT_EQ(row[x], 36 + 24 + 5) << x << "," << y;
        EXPECT_TRUE((frame.FrameMask->Row(y)[x / 8] >> (7 - x % 8)) & 1);
        // Skipping moves to the next column without diffusing this pixel's colour, so the
        // predictions for the following pixels match only if the renderer does the same.
        ditherer.SkipPixel();
      } else {
        const Rgba& c = setup.picture.palette[setup.picture.At(x, y)];
        EXPECT_EQ(row[x], ditherer.DitherPixel(c.r, c.g, c.b)) << x << "," << y;
      }
    }
    ditherer.AdvanceRow();
  }
}

// The largest frame a file can describe (65535 x 65535) is more than any bitmap can hold: the
// load refuses it instead of reserving 4 GiB, and keeps the frames before it. A host may set a
// lower limit.
TEST(FrameBitmapTest, FramesAboveTheLimitAreRefusedAtLoad) {
  // The pixel data is 4 x 4, but the descriptor declares side x side, so the load refuses the
  // frame on its declared size.
  const std::vector<uint8_t> values = TestIndices(4, 4, 4);
  struct Case {
    int side;
    uint32_t limit;
  };
  for (const Case c :
       {Case{65535, MaxFramePixels}, Case{46341, MaxFramePixels}, Case{101, 10000}}) {
    GifBuilder gif;
    gif.Header(c.side, c.side, TestColors(4)).Image(4, 4, values).Descriptor(0, 0, c.side, c.side);
    gif.Bytes(LzwData(values, {.codeSize = 2})).Trailer();
    TMemoryStream stream(gif.Data());
    TGIFPicture image;
    // MaxFramePixels is a global the host may set. It is lowered for one load and restored
    // straight after, which still happens when the load throws because EXPECT_THROW catches the
    // exception.
    const uint32_t saved = MaxFramePixels;
    MaxFramePixels = c.limit;
    EXPECT_THROW(image.LoadStream(stream), EOutOfMemory) << c.side;
    MaxFramePixels = saved;
    EXPECT_EQ(image.FrameList().Count(), 1) << c.side;
    // The failed load leaves the stream at the position it started from, 0 here.
    EXPECT_EQ(stream.Position(), 0);
  }
}

}  // namespace
}  // namespace tessel::test
