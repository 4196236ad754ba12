// Drawing GIF pictures: still frames at their place, transparency through the mask, tiling, the
// snapshot that copies into bitmaps, and the picture's palette and size.

#include <gtest/gtest.h>

#include <memory>
#include <tuple>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GifLoading.h"
#include "gif/ModelPictures.h"
#include "support/Surface.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Raster.h"
#include "tessel/runtime/Exception.h"

namespace tessel::test {
namespace {

using platform::COLORREF;
using platform::RECT;

// The paper colour that the snapshot lays under frame zero.
constexpr COLORREF kWhite = platform::RGB(255, 255, 255);

// What a still drawing of `setup` (a frame of a `screenWidth` x `screenHeight` picture) into
// `rect` leaves on the surface, at whole-number scales.
Colors StillDrawing(const Surface& surface, const FrameSetup& setup, int32_t screenWidth,
                    int32_t screenHeight, const RECT& rect, bool transparent) {
  // Whole-number scale from screen to rectangle; for example, a 12-wide rectangle over a 6-wide
  // screen gives 2. A fractional scale is truncated.
  const int32_t sx = (rect.right - rect.left) / screenWidth;
  const int32_t sy = (rect.bottom - rect.top) / screenHeight;
  Colors expected;
  for (int32_t y = 0; y < surface.Height(); ++y) {
    for (int32_t x = 0; x < surface.Width(); ++x) {
      COLORREF color = Surface::Background(x, y);
      // Maps a surface pixel back to a frame pixel by removing the rectangle's origin, dividing by
      // the scale and removing the frame offset. For example, x 6 with left 2, scale 2 and frame
      // left 2 gives fx 0.
      const int32_t fx = (x - rect.left) / sx - setup.left;
      const int32_t fy = (y - rect.top) / sy - setup.top;
      // The rect.left and rect.top checks are needed because division truncates toward zero: x 1
      // with left 2 and scale 2 gives 0, not -1.
      if (x >= rect.left && y >= rect.top && fx >= 0 && fy >= 0 && fx < setup.picture.width &&
          fy < setup.picture.height && !(transparent && IsTransparentPixel(setup, fx, fy)))
        color = FrameColor(setup, fx, fy);
      expected.push_back(color);
    }
  }
  return expected;
}

TEST(PictureDrawTest, StillFrameLandsAtItsPlaceOpaqueOrThroughItsMask) {
  for (bool transparent : {true, false}) {
    TGIFPicture image;
    image.PaintOptions = transparent ? dpTransparent : 0;
    // A 4 x 3 frame at (2, 1) with its own colours and transparent index 3.
    FrameSetup setup{2, 1, RandomIndexed(4, 3, 5, 7), true, 3};
    // Forces at least one pixel onto the transparent index, so the masked drawing really has
    // something to leave out.
    setup.picture.At(0, 0) = 3;
    AddFrame(image, setup);
    // AddFrame grew the screen to 6 x 4; a height of 5 keeps the screen larger than the frame. The
    // 12 x 10 rectangle then scales by 2 both ways.
    image.ResizeHeight(5);
    ASSERT_EQ(image.WidthOf(), 6);

    Surface surface(16, 14);
    const RECT rect{2, 2, 14, 12};
    image.Render(surface.Canvas(), rect);
    EXPECT_TRUE(SameColors(surface.Pixels(), StillDrawing(surface, setup, 6, 5, rect, transparent),
                           surface.Width()))
        << (transparent ? "through the mask" : "opaque");
    // Drawing a still frame leaves no snapshot behind.
    EXPECT_EQ(image.Snapshot, nullptr);
  }
}

// On an 8-bit palette canvas whose table has black and white anywhere, an enlarged frame shows
// its colours and lets the canvas show through at its transparent pixels.
TEST(PictureDrawTest, EnlargedMaskedFrameOnAPaletteCanvasKeepsItsColours) {
  // Every colour the frame and the background use is in this table, so an 8-bit canvas can show
  // them exactly. Black and white sit at indices 2 and 1, not at the ends.
  const std::vector<platform::PALETTEENTRY> entries = {
      {0, 0, 200, 0}, {255, 255, 255, 0}, {0, 0, 0, 0},     {200, 0, 0, 0},
      {0, 150, 0, 0}, {90, 90, 90, 0},    {30, 200, 250, 0}};
  TBitmap canvas;
  canvas.SetPixelFormat(TPixelFormat::pf8bit);
  canvas.SetSize(12, 8);
  canvas.SetPalette(platform::CreatePalette(entries));
  // The background alternates between two table colours by (x + 2y) modulo 3, so holes in the mask
  // show a pattern rather than a flat fill.
  const auto under = [](int32_t x, int32_t y) {
    return (x + 2 * y) % 3 ? platform::RGB(90, 90, 90) : platform::RGB(0, 150, 0);
  };
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 12; ++x)
      platform::SetPixel(canvas.Canvas().Handle(), x, y, under(x, y));

  TGIFPicture image;
  image.PaintOptions = dpTransparent;
  FrameSetup setup{0, 0, {5, 3, {}, {{255, 255, 255}, {0, 0, 0}, {200, 0, 0}, {30, 200, 250}}}};
  setup.picture.indices = {0, 1, 2, 3, 0, 3, 1, 0, 2, 3, 2, 0, 3, 1, 1};
  setup.transparent = 3;
  AddFrame(image, setup);
  // The 10 x 6 target over a 5 x 3 frame scales by 2, starting at (1, 1).
  canvas.Canvas().StretchDraw({1, 1, 11, 7}, &image);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 12; ++x) {
      // Canvas x 1 and 2 map to frame column 0, and x 11 maps to column 5, outside the frame. The
      // x >= 1 test below catches x 0, which truncates to column 0.
      const int32_t fx = (x - 1) / 2;
      const int32_t fy = (y - 1) / 2;
      const bool drawn = x >= 1 && y >= 1 && fx < 5 && fy < 3 && !IsTransparentPixel(setup, fx, fy);
      EXPECT_EQ(canvas.Canvas().Pixel(x, y), drawn ? FrameColor(setup, fx, fy) : under(x, y))
          << x << "," << y;
    }
  }
}

TEST(PictureDrawTest, FrameRectangleScalesWithTheDestination) {
  struct Case {
    int32_t left, top, width, height, screen;
    RECT rect;
    RECT expected;
  };
  // Case one scales a 20 screen by 2, so the frame at 5..15 lands at 10..30. Case two scales by
  // 5/3, and the frame edges land at 12 and 13. Case three is an inverted rectangle, which maps to
  // itself.
  for (const Case& c : {Case{5, 5, 10, 10, 20, {0, 0, 40, 40}, {10, 10, 30, 30}},
                        Case{1, 0, 1, 3, 3, {10, 20, 15, 25}, {12, 20, 13, 25}},
                        Case{0, 0, 3, 3, 3, {4, 4, 0, 0}, {4, 4, 0, 0}}}) {
    TGIFPicture image;
    TGIFSubImage& frame = AddFrame(image, {c.left, c.top, RandomIndexed(c.width, c.height, 2, 1)});
    image.ResizeWidth(c.screen);
    image.ResizeHeight(c.screen);
    EXPECT_EQ(frame.MapFrameRect(c.rect), c.expected);
  }
}

FrameSetup Uniform(int32_t width, int32_t height, Rgba color) {
  // Every index is 0 into a one-colour table, so the whole frame is `color`.
  IndexedPicture picture{
      width, height, std::vector<uint8_t>(static_cast<size_t>(width) * height), {color}};
  return {0, 0, picture};
}

TEST(PictureDrawTest, StillFrameChoiceAndSingleFramesAreNeverAnimated) {
  const std::vector<Rgba> colors{{200, 0, 0, 255}, {0, 200, 0, 255}, {0, 0, 200, 255}};
  struct Case {
    int32_t frames;
    TGIFPaintOptions options;
    int32_t still;
    int32_t shown;
  };
  for (const Case c :
       {Case{3, 0, 2, 2}, Case{3, 0, 7, 0}, Case{3, 0, -1, 0}, Case{1, dpAnimate, 0, 0}}) {
    TGIFPicture image;
    for (int32_t i = 0; i < c.frames; ++i) AddFrame(image, Uniform(4, 4, colors[i]));
    image.PaintOptions = c.options;
    image.StillFrame = c.still;
    Surface surface(4, 4);
    image.Render(surface.Canvas(), {0, 0, 4, 4});
    const Rgba& shown = colors[c.shown];
    EXPECT_EQ(surface.Pixel(2, 2), platform::RGB(shown.r, shown.g, shown.b)) << c.still;
    EXPECT_EQ(image.Snapshot, nullptr);
  }
}

TEST(PictureDrawTest, TilesAreDrawnWholeAtTheLogicalScreensSize) {
  TGIFPicture image;
  image.PaintOptions = dpTile;
  const FrameSetup setup{0, 0, RandomIndexed(10, 10, 9, 11)};
  AddFrame(image, setup);
  // Starting far outside the surface changes nothing but the phase.
  for (const auto& [rect, dx, dy] :
       {std::tuple{RECT{0, 0, 25, 25}, 0, 0}, std::tuple{RECT{-1000003, -997, 25, 25}, 3, 7}}) {
    Surface surface(30, 30);
    image.Render(surface.Canvas(), rect);
    Colors expected;
    for (int32_t y = 0; y < 30; ++y)
      for (int32_t x = 0; x < 30; ++x) {
        // Cells start left of and above the rectangle's far edges.
        const bool drawn = x - (x + dx) % 10 < 25 && y - (y + dy) % 10 < 25;
        expected.push_back(drawn ? FrameColor(setup, (x + dx) % 10, (y + dy) % 10)
                                 : Surface::Background(x, y));
      }
    EXPECT_TRUE(SameColors(surface.Pixels(), expected, 30)) << rect.left;
  }
}

// A file may give its logical screen no size while its frame has one: tiling then steps by the
// frame's own reach instead of never leaving the first cell, and the snapshot is empty.
TEST(PictureDrawTest, ScreenWithoutSizeStillTilesAndCopiesNothing) {
  const std::vector<uint8_t> values = TestIndices(4, 3, 4);
  // The header gives the logical screen a size of 0 x 0 while the single frame is 4 x 3.
  GifLoad load =
      LoadGif(GifBuilder().Header(0, 0, TestColors(4)).Image(4, 3, values).Trailer().Data());
  ASSERT_EQ(load.error, "");
  TGIFPicture& image = *load.picture;
  ASSERT_EQ(image.WidthOf(), 0);
  image.PaintOptions = dpTile;
  Surface surface(10, 7);
  image.Render(surface.Canvas(), {0, 0, 10, 7});
  const std::vector<Rgba> colors = TestColors(4);
  for (int32_t y = 0; y < 7; ++y)
    for (int32_t x = 0; x < 10; ++x) {
      // Tiles repeat every 4 pixels across and every 3 down, the frame's own size. For example,
      // pixel (5, 4) shows frame pixel (1, 1).
      const Rgba& c = colors[values[static_cast<size_t>(y % 3) * 4 + x % 4]];
      EXPECT_EQ(surface.Pixel(x, y), platform::RGB(c.r, c.g, c.b)) << x << "," << y;
    }
  TBitmap copy;
  copy.CopyFrom(&image);
  EXPECT_TRUE(copy.IsEmpty());
}

// Rectangles at the ends of the coordinate range draw what falls on the surface and nothing
// overflows (the sanitizer build checks the arithmetic). Stretched, the frame lands far off the
// surface; tiled, whole cells start one pixel in from the rectangle's corner every 4 pixels.
TEST(PictureDrawTest, RectanglesAtTheCoordinateLimitsAreSafe) {
  // A 3 x 3 frame at (1, 1) makes a 4 x 4 screen, so tiles step by 4 with one empty column and row
  // before each frame.
  const FrameSetup setup{1, 1, RandomIndexed(3, 3, 4, 1), true, 2};
  // The frame column a tiled pixel shows, or -1 where no cell covers it.
  const auto cellColumn = [](int64_t start, int64_t end, int32_t at) -> int32_t {
    const int64_t first = start + 1;
    if (at < first) return -1;
    const int64_t cell = first + (at - first) / 4 * 4;
    // The cell must begin before the rectangle's far edge, and only the first 3 columns of each
    // 4-pixel step hold frame pixels.
    return cell < end && at - cell < 3 ? static_cast<int32_t>(at - cell) : -1;
  };
  for (const TGIFPaintOptions options : {TGIFPaintOptions{0}, dpTile, dpTransparent}) {
    TGIFPicture image;
    image.PaintOptions = options;
    AddFrame(image, setup);
    for (const RECT& rect : {RECT{INT32_MAX - 5, 0, INT32_MAX, 4}, RECT{INT32_MIN, INT32_MIN, 4, 4},
                             RECT{-3, -3, INT32_MAX, INT32_MAX}}) {
      Surface surface(4, 4);
      image.Render(surface.Canvas(), rect);
      Colors expected;
      for (int32_t y = 0; y < 4; ++y) {
        for (int32_t x = 0; x < 4; ++x) {
          // Only tiling can put frame pixels on the surface here, so the other modes expect the
          // background everywhere.
          const int32_t fx = options == dpTile ? cellColumn(rect.left, rect.right, x) : -1;
          const int32_t fy = options == dpTile ? cellColumn(rect.top, rect.bottom, y) : -1;
          expected.push_back(fx >= 0 && fy >= 0 ? FrameColor(setup, fx, fy)
                                                : Surface::Background(x, y));
        }
      }
      EXPECT_TRUE(SameColors(surface.Pixels(), expected, 4)) << options << " " << rect.left;
    }
  }
}

TEST(PictureDrawTest, SnapshotIsFrameZeroOverWhiteWithTransparentPixelsInTheirColour) {
  TGIFPicture image;
  // A 4 x 3 frame at (1, 1) with transparent index 2. The pixel at (1, 1) forces that index to
  // appear.
  FrameSetup setup{1, 1, RandomIndexed(4, 3, 4, 12), true, 2};
  setup.picture.At(1, 1) = 2;
  AddFrame(image, setup);
  // The second frame grows the screen to 6 x 5, but the snapshot still shows only frame zero.
  AddFrame(image, Uniform(6, 5, {9, 9, 9, 255}));
  ASSERT_EQ(image.WidthOf(), 6);
  ASSERT_EQ(image.HeightOf(), 5);

  TBitmap copy;
  copy.CopyFrom(&image);
  ASSERT_EQ(copy.WidthOf(), 6);
  ASSERT_EQ(copy.HeightOf(), 5);
  Colors expected;
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && y >= 1 && x < 5 && y < 4;
      // Inside the frame, even transparent pixels keep their table colour, because FrameColor
      // ignores transparency. Outside the frame is white paper.
      expected.push_back(inside ? FrameColor(setup, x - 1, y - 1) : kWhite);
    }
  }
  EXPECT_TRUE(SameColors(CanvasPixels(copy), expected, 6));
  // The copy made the snapshot, and SnapshotBitmap returns that same cached bitmap.
  EXPECT_EQ(image.SnapshotBitmap(), image.Snapshot.get());
}

TEST(PictureDrawTest, FullSizeFirstFrameIsSharedAndOtherTargetsAreRefused) {
  TGIFPicture image;
  TGIFSubImage& frame = AddFrame(image, {0, 0, RandomIndexed(5, 4, 3, 13)});
  TBitmap copy;
  copy.CopyFrom(&image);
  // Frame zero fills the screen from (0, 0), so the copy shares the frame's rendered image instead
  // of drawing a new one, and keeps its 8-bit format.
  EXPECT_TRUE(copy.SharesImageWith(*frame.RenderFrame()));
  EXPECT_EQ(copy.PixelFormat(), TPixelFormat::pf8bit);

  TIcon icon;
  EXPECT_THROW(image.CopyTo(&icon), EConvertError);
  TGIFPicture empty;
  // Copying from a picture with no frames leaves the bitmap empty.
  copy.CopyFrom(&empty);
  EXPECT_TRUE(copy.IsEmpty());
}

TEST(PictureDrawTest, PaletteComesFromGlobalThenFrameZeroAndNeitherIsAnError) {
  TGIFPicture global;
  global.PaintOptions = 0;
  SetGlobalColors(global, {{1, 2, 3, 255}, {4, 5, 6, 255}});
  // false: the frame has no local table, so the palette must come from the global one.
  AddFrame(global, {0, 0, RandomIndexed(2, 2, 2, 1), false});
  ASSERT_NE(global.PaletteOf(), nullptr);
  EXPECT_EQ(global.PaletteOf()->entries.size(), 2u);
  EXPECT_EQ(global.PaletteOf()->entries[1], (platform::PALETTEENTRY{4, 5, 6, 4}));

  TGIFPicture local;
  local.PaintOptions = 0;
  AddFrame(local, {0, 0, RandomIndexed(2, 2, 3, 1)});
  ASSERT_NE(local.PaletteOf(), nullptr);
  // With no global table, the palette is frame zero's 3-entry local table.
  EXPECT_EQ(local.PaletteOf()->entries.size(), 3u);

  TGIFPicture none;
  none.PaintOptions = 0;
  AddFrame(none, {0, 0, RandomIndexed(2, 2, 3, 1), false});
  try {
    none.PaletteOf();
    ADD_FAILURE() << "no error";
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "No global or local color table defined");
  }
  // After the failed query the guard flag is cleared again, so later queries are not blocked.
  EXPECT_FALSE(none.InPaletteQuery);

  TGIFPicture dithered;
  dithered.PaintOptions = dpDither;
  // With dpDither, a palette is produced even though the picture has no frames at all.
  ASSERT_NE(dithered.PaletteOf(), nullptr);
  EXPECT_EQ(dithered.PaletteOf()->entries.size(), 216u);
}

// The picture and each frame take the palette handle they are given; what was drawn with another
// handle is dropped even when that handle holds the same colours.
TEST(PictureDrawTest, ChangePaletteTakesTheHandleAndDropsWhatAnotherHandleDrew) {
  TGIFPicture image;
  image.PaintOptions = 0;
  TGIFSubImage& frame = AddFrame(image, {0, 0, RandomIndexed(3, 2, 4, 5)});
  // The snapshot is created first so that its dropping can be observed.
  ASSERT_NE(image.SnapshotBitmap(), nullptr);
  int changes = 0;
  image.OnChange = [&](TPersistent*) { ++changes; };

  // A new handle with the same colours as the snapshot's palette. After the change the picture
  // holds it as its screen palette.
  platform::HPALETTE same = new platform::Palette(*image.Snapshot->PaletteOf());
  image.ChangePalette(same);
  EXPECT_EQ(image.ScreenPalette.get(), same);
  EXPECT_EQ(image.Snapshot, nullptr);
  EXPECT_TRUE(image.PaletteModified());
  EXPECT_EQ(changes, 1);
  // The same handle a second time is no change, and no event fires.
  image.ChangePalette(same);
  EXPECT_EQ(changes, 1);

  // The modified flag is cleared so the frame's change can be seen to set it again.
  image.SetPaletteModified(false);
  // RenderFrame builds the frame's bitmap, so there is one for the palette change to drop.
  ASSERT_NE(frame.RenderFrame(), nullptr);
  platform::HPALETTE frameSame = new platform::Palette(*frame.FrameBitmap->PaletteOf());
  frame.ChangePalette(frameSame);
  EXPECT_EQ(frame.FramePalette.get(), frameSame);
  EXPECT_EQ(frame.FrameBitmap, nullptr);
  // A frame's palette change marks the owning picture modified and fires the picture's OnChange.
  EXPECT_TRUE(image.PaletteModified());
  EXPECT_EQ(changes, 2);
}

TEST(PictureDrawTest, SizeBelowAFramesEdgeIsRefusedAndANewSizeDropsTheSnapshot) {
  TGIFPicture image;
  // A 4 x 4 frame at (3, 2) makes the screen 7 x 6.
  AddFrame(image, {3, 2, RandomIndexed(4, 4, 2, 1)});
  ASSERT_EQ(image.WidthOf(), 7);
  // 6 is one short of the frame's right edge at 7. A negative width is refused with the same
  // message.
  for (int32_t width : {6, -1}) {
    try {
      image.ResizeWidth(width);
      ADD_FAILURE() << width;
    } catch (const GIFException& e) {
      EXPECT_EQ(e.Message(), "Image width too small for contained frames");
    }
  }
  EXPECT_THROW(image.ResizeHeight(5), GIFException);
  // 65536 is one past the 16-bit range of a GIF dimension.
  EXPECT_THROW(image.ResizeWidth(65536), GIFException);
  // The refused sizes left the screen as it was.
  EXPECT_EQ(image.WidthOf(), 7);
  EXPECT_EQ(image.HeightOf(), 6);

  ASSERT_NE(image.SnapshotBitmap(), nullptr);
  int changes = 0;
  image.OnChange = [&](TPersistent*) { ++changes; };
  // Growing the width drops the snapshot and fires OnChange once. Setting the same width again
  // changes nothing.
  image.ResizeWidth(9);
  EXPECT_EQ(image.WidthOf(), 9);
  EXPECT_EQ(image.Snapshot, nullptr);
  EXPECT_EQ(changes, 1);
  image.ResizeWidth(9);
  EXPECT_EQ(changes, 1);
}

TEST(PictureDrawTest, AnimatedPictureShowsItsFirstFrameOverWhatLayUnderIt) {
  TGIFPicture image;
  // Dithering is turned off so that colours can be compared exactly.
  image.PaintOptions = kDefaultPaintOptions & ~dpDither;
  // Transparent index 0 lets the surface show through parts of the first frame.
  FrameSetup first{0, 0, RandomIndexed(4, 4, 3, 21), true, 0};
  AddFrame(image, first);
  AddFrame(image, Uniform(4, 4, {7, 7, 7, 255}));
  Surface surface(4, 4);
  const RECT rect{0, 0, 4, 4};
  image.Render(surface.Canvas(), rect);
  EXPECT_TRUE(SameColors(surface.Pixels(), StillDrawing(surface, first, 4, 4, rect, true), 4));
  // Unlike a still drawing, this drawing leaves a snapshot behind.
  ASSERT_NE(image.Snapshot, nullptr);

  // Later drawings copy the snapshot, wherever they go.
  Surface other(8, 8);
  image.Render(other.Canvas(), {0, 0, 8, 8});
  for (int32_t y = 0; y < 8; ++y)
    for (int32_t x = 0; x < 8; ++x)
      EXPECT_EQ(other.Pixel(x, y), surface.Pixel(x / 2, y / 2)) << x << "," << y;
}

}  // namespace
}  // namespace tessel::test
