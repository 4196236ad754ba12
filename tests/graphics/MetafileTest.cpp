// Placeable Windows metafiles played through their enhanced form, and the sizes of both forms.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "support/MetafileSamples.h"
#include "support/MetafileWriter.h"
#include "support/PixelCompare.h"
#include "support/Surface.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/platform/EnhMetafile.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

using platform::COLORREF;
using platform::RECT;

constexpr COLORREF kRed = platform::RGB(220, 20, 30);
constexpr COLORREF kBlue = platform::RGB(10, 40, 200);
constexpr COLORREF kGreen = platform::RGB(20, 180, 60);
constexpr int16_t kNullPenSlotStyle = 5;  // PS_NULL

std::unique_ptr<TMetafile> Loaded(const std::vector<uint8_t>& bytes) {
  auto metafile = std::make_unique<TMetafile>();
  TMemoryStream stream(bytes);
  metafile->LoadStream(stream);
  return metafile;
}

// A 1000 x 500 box at 1000 units an inch: its enhanced frame is 2540 x 1270 hundredths of a
// millimetre, so a destination of 100 x 50 pixels makes one pixel 10 units.
WmfWriter Placeable(uint16_t objects) {
  // The box and the rate fix the scale, and objects is the number of slots. A null pen is made in
  // slot 0 and selected, so shapes are drawn with no outline and fills can be compared exactly.
  WmfWriter wmf({0, 0, 1000, 500}, 1000, objects);
  wmf.CreatePen(kNullPenSlotStyle, 0, 0).Add(meta::kSelectObject, {0});
  return wmf;
}

Colors PlayedInto100x50(const std::unique_ptr<TMetafile>& metafile) {
  Surface surface(100, 50);
  // Records() plays the metafile's enhanced form into the whole 100 × 50 surface.
  EXPECT_TRUE(platform::PlayEnhMetaFile(surface.Dc(), metafile->Records(), {0, 0, 100, 50}));
  return surface.Pixels();
}

TEST(MetafileTest, PlaceableMetafilesPlayInTheirBoundingBox) {
  const struct {
    const char* name;
    std::function<void(WmfWriter&)> records;
    Fills fills;
  } cases[] = {
      {"rectangle",
       [](WmfWriter& w) {
         // The brush takes slot 1, after the pen. A rectangle from 100,100 to 500,300 units
         // becomes pixels 10,10 to 50,30 at 10 units a pixel.
         w.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({100, 100, 500, 300});
       },
       {{{10, 10, 50, 30}, kRed}}},
      {"the file's own window",
       [](WmfWriter& w) {
         // Windows metafile parameters come y first: the origin is x 500, y 0 and the extent x
         // 500, y 250. Then x 600 gives (600 − 500) × 100 / 500 = 20, x 700 gives 40, and y 125
         // gives 125 × 50 / 250 = 25, which matches the expected fill.
         w.Add(meta::kSetWindowOrg, {0, 500}).Add(meta::kSetWindowExt, {250, 500});
         w.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({600, 0, 700, 125});
       },
       {{{20, 0, 40, 25}, kRed}}},
      {"viewport records are the placeable header's business",
       [](WmfWriter& w) {
         // The expected fill is the first case's, so these viewport records have no effect.
         w.Add(meta::kSetMapMode, {1})
             .Add(meta::kSetViewportExt, {7, 7})
             .Add(meta::kSetViewportOrg, {9, 9});
         w.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({100, 100, 500, 300});
       },
       {{{10, 10, 50, 30}, kRed}}},
      {"a new object takes the lowest free slot",
       [](WmfWriter& w) {
         // Red takes slot 1 and blue slot 2; deleting slot 1 lets green take it, so selecting 1
         // gives green and selecting 2 gives blue.
         w.CreateBrush(0, kRed).CreateBrush(0, kBlue).Add(meta::kDeleteObject, {1});
         w.CreateBrush(0, kGreen).Add(meta::kSelectObject, {1}).Rectangle({0, 0, 100, 100});
         w.Add(meta::kSelectObject, {2}).Rectangle({100, 0, 200, 100});
       },
       {{{0, 0, 10, 10}, kGreen}, {{10, 0, 20, 10}, kBlue}}},
      {"polygon and save/restore",
       [](WmfWriter& w) {
         // Blue is selected, the state is saved, and then the origin and the brush are changed;
         // restoring to the saved state brings back both the origin and blue, so the polygon from
         // 0,0 to 300,200 fills pixels 0,0 to 30,20 in blue.
         w.CreateBrush(0, kBlue).CreateBrush(0, kRed).Add(meta::kSelectObject, {1});
         w.Add(meta::kSaveDC, {}).Add(meta::kSetWindowOrg, {100, 100});
         w.Add(meta::kSelectObject, {2}).Add(meta::kRestoreDC, {-1});
         w.Add(meta::kPolygon, {4, 0, 0, 300, 0, 300, 200, 0, 200});
       },
       {{{0, 0, 30, 20}, kBlue}}},
      {"region fill",
       [](WmfWriter& w) {
         w.CreateBrush(0, kGreen);
         RecordBytes region;  // one scan of two spans
         region.I16(0).I16(6).I32(0).I16(0).I16(1).I16(0).I16(100).I16(100).I16(900).I16(200);
         region.U16(4).I16(100).I16(200).I16(100).I16(300).I16(600).I16(900).U16(4);
         // The fill takes the region from slot 2 and the brush from slot 1. The expected fills are
         // the region's two spans at a tenth scale.
         w.Add(meta::kCreateRegion, region).Add(meta::kFillRegion, {2, 1});
       },
       {{{10, 10, 30, 20}, kGreen}, {{60, 10, 90, 20}, kGreen}}},
      {"clip region",
       [](WmfWriter& w) {
         RecordBytes region;
         region.I16(0).I16(6).I32(0).I16(0).I16(1).I16(0).I16(0).I16(0).I16(500).I16(100);
         region.U16(2).I16(0).I16(100).I16(0).I16(500).U16(2);
         // The region takes slot 1 and the brush slot 2; a rectangle over the whole box paints
         // only where the clip allows, pixels 0,0 to 50,10.
         w.Add(meta::kCreateRegion, region).Add(meta::kSelectClipRegion, {1});
         w.CreateBrush(0, kRed).Add(meta::kSelectObject, {2}).Rectangle({0, 0, 1000, 500});
       },
       {{{0, 0, 50, 10}, kRed}}},
      {"a window scaled past 32 bits keeps its extent",
       [](WmfWriter& w) {
         w.Add(meta::kSetWindowExt, {500, 1000});
         // Two scalings multiply by 30000 each and a third divides by 30000, so the running
         // product passes 32 bits; the expected fill is the first case's, drawn at the unscaled
         // extent.
         for (int16_t num : {30000, 30000}) w.Add(meta::kScaleWindowExt, {1, 1, 1, num});
         w.Add(meta::kScaleWindowExt, {1, 1, 30000, 1});
         w.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({100, 100, 500, 300});
       },
       {{{10, 10, 50, 30}, kRed}}},
      {"escapes are skipped",
       [](WmfWriter& w) {
         w.Add(meta::kEscape, {15, 4, 1, 2}).CreateBrush(0, kRed).Add(meta::kSelectObject, {1});
         w.Rectangle({0, 0, 100, 100});
       },
       {{{0, 0, 10, 10}, kRed}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter wmf = Placeable(4);
    c.records(wmf);
    // Every case gets four object slots, with the null pen already in slot 0.
    EXPECT_TRUE(SameColors(PlayedInto100x50(Loaded(wmf.Finish())), Painted(100, 50, c.fills), 100));
  }
}

// A 100 x 50 box at 1000 units an inch played into 100 x 50 pixels: units are pixels.
TEST(MetafileTest, WindowsBitmapRecordsCarryTheirBitmaps) {
  const Picture picture = RandomPicture(4, 3, 31);
  const std::vector<uint8_t> dib = PackedDibOf(picture);
  constexpr uint32_t kSrcCopy = 0x00CC0020;
  // The parameters are in the record's reverse order. For stretchdib, after the raster operation
  // and usage, source height 3, width 4, y 0, x 0, then destination height 6, width 8, y 2, x 1,
  // which gives the destination 1,2 to 9,8.
  const struct {
    const char* name;
    uint16_t function;
    RecordBytes params;
    RECT dest;
  } cases[] = {
      {"stretchdib",
       meta::kStretchDib,
       RecordBytes()
           .U32(kSrcCopy)
           .U16(0)
           .I16(3)
           .I16(4)
           .I16(0)
           .I16(0)
           .I16(6)
           .I16(8)
           .I16(2)
           .I16(1)
           .Bytes(dib),
       {1, 2, 9, 8}},
      {"dibstretchblt",
       meta::kDibStretchBlt,
       RecordBytes().U32(kSrcCopy).I16(3).I16(4).I16(0).I16(0).I16(9).I16(4).I16(1).I16(5).Bytes(
           dib),
       {5, 1, 9, 10}},
      {"dibbitblt",
       meta::kDibBitBlt,
       RecordBytes().U32(kSrcCopy).I16(0).I16(0).I16(3).I16(4).I16(2).I16(1).Bytes(dib),
       {1, 2, 5, 5}},
      {"setdibtodev",
       meta::kSetDibToDev,
       RecordBytes().U16(0).U16(3).U16(0).I16(0).I16(0).I16(3).I16(4).I16(7).I16(6).Bytes(dib),
       {6, 7, 10, 10}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One slot is enough, since these records create no objects.
    WmfWriter wmf({0, 0, 100, 50}, 1000, 1);
    wmf.Add(c.function, c.params);
    Surface surface(100, 50);
    ASSERT_TRUE(
        platform::PlayEnhMetaFile(surface.Dc(), Loaded(wmf.Finish())->Records(), {0, 0, 100, 50}));
    // The expected image is the 4 × 3 picture stretched over each case's destination rectangle.
    EXPECT_TRUE(SameColors(surface.Pixels(), Stretched(100, 50, picture, c.dest), 100));
  }
}

TEST(MetafileTest, WindowsPatternBrushTiles) {
  const Picture pattern = RandomPicture(8, 8, 32);
  WmfWriter wmf({0, 0, 100, 50}, 1000, 2);
  // Style 5 is the same null pen as kNullPenSlotStyle, in slot 0, so only the brush paints.
  wmf.CreatePen(5, 0, 0).Add(meta::kSelectObject, {0});
  // The pattern brush takes slot 1, and the 20 × 10 rectangle must show the 8 × 8 pattern tiled
  // from the origin.
  wmf.Add(meta::kDibCreatePatternBrush, RecordBytes().U16(5).U16(0).Bytes(PackedDibOf(pattern)));
  wmf.Add(meta::kSelectObject, {1}).Rectangle({0, 0, 20, 10});
  Surface surface(100, 50);
  ASSERT_TRUE(
      platform::PlayEnhMetaFile(surface.Dc(), Loaded(wmf.Finish())->Records(), {0, 0, 100, 50}));
  EXPECT_TRUE(SameColors(surface.Pixels(), Tiled(100, 50, pattern, {0, 0, 20, 10}), 100));
}

// Glyphs differ from font to font; what is stated is where ink lands: right of and below the
// reference point, and as far right as the spacing array puts the last character.
TEST(MetafileTest, WindowsTextInksWhereItsRecordPutsIt) {
  const std::vector<uint8_t> tile = {0x83, 0x5E, 0x83, 0x43, 0x83, 0x8B};  // タイル in Shift-JIS
  const std::string face = "\x82\x6c\x82\x72 \x83\x53\x83\x56\x83\x62\x83\x4e";  // ＭＳ ゴシック
  // Every record puts the reference point at x 12, y 10, so no ink may fall left of or above it.
  // For the spacing case the first four widths add up to 60, so the last character starts at 72;
  // its ink must reach at least there and stay below 96.
  const struct {
    const char* name;
    uint16_t function;
    RecordBytes params;
    int32_t rightAtLeast;
    int32_t rightBelow;
  } cases[] = {
      {"textout", meta::kTextOut, RecordBytes().I16(6).Bytes(tile).I16(10).I16(12), 30, 80},
      {"exttextout with spacing", meta::kExtTextOut,
       RecordBytes()
           .I16(10)
           .I16(12)
           .I16(6)
           .U16(0)
           .Bytes(tile)
           .I16(15)
           .I16(15)
           .I16(15)
           .I16(15)
           .I16(30)
           .I16(30),
       12 + 60, 12 + 60 + 24},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WmfWriter wmf({0, 0, 100, 50}, 1000, 1);
    RecordBytes font;
    // A negative height asks for a character height of 20; the weight is 400.
    font.I16(-20).I16(0).I16(0).I16(0).I16(400);
    // The fourth style byte is the font's character set, 128 for Shift-JIS, matching the text's
    // bytes.
    const uint8_t styles[8] = {0, 0, 0, 128, 0, 0, 0, 0};
    font.Bytes(styles).Bytes(std::vector<uint8_t>(face.begin(), face.end())).U16(0);
    wmf.Add(meta::kCreateFontIndirect, font).Add(meta::kSelectObject, {0});
    // A transparent background mode means only glyph pixels differ from the surface's background.
    wmf.Add(meta::kSetBkMode, {1}).Add(c.function, c.params);
    Surface surface(100, 50);
    ASSERT_TRUE(
        platform::PlayEnhMetaFile(surface.Dc(), Loaded(wmf.Finish())->Records(), {0, 0, 100, 50}));
    int32_t right = -1;
    for (int32_t y = 0; y < 50; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        if (surface.Pixel(x, y) == Surface::Background(x, y)) continue;
        EXPECT_GE(x, 12);
        EXPECT_GE(y, 10);
        right = std::max(right, x);
      }
    }
    EXPECT_GE(right, c.rightAtLeast);
    EXPECT_LT(right, c.rightBelow);
  }
}

TEST(MetafileTest, WindowsRecordsThatLieEndTheConversionQuietly) {
  // Three slots: the pen, the red brush, and one left unused.
  WmfWriter wmf = Placeable(3);
  wmf.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({0, 0, 100, 100});
  // A polygon claiming 30000 points, a region claiming 30000 scans, a select of slot 40000.
  wmf.Add(meta::kPolygon, {30000, 0, 0})
      .Add(meta::kCreateRegion, {0, 6, 0, 0, 0, 30000, 0, 0, 0, 1, 1});
  // As an unsigned 16-bit slot, −25536 is 65536 − 25536 = 40000. The expected picture has both red
  // rectangles, so each lying record is skipped and the records after it still play.
  wmf.Add(meta::kSelectObject, {-25536}).Add(meta::kFillRegion, {3, 9});
  wmf.Rectangle({100, 0, 200, 100});
  std::vector<uint8_t> bytes = wmf.Finish();
  EXPECT_TRUE(SameColors(PlayedInto100x50(Loaded(bytes)),
                         Painted(100, 50, {{{0, 0, 10, 10}, kRed}, {{10, 0, 20, 10}, kRed}}), 100));
  // A record whose size runs past the end stops the conversion there.
  const size_t last = bytes.size() - 6 - 14;  // the second rectangle, before the end record
  // The size's low word becomes 0x7FFF words, which runs past the end, so only the first rectangle
  // is drawn.
  bytes[last] = 0xFF;
  bytes[last + 1] = 0x7F;
  EXPECT_TRUE(
      SameColors(PlayedInto100x50(Loaded(bytes)), Painted(100, 50, {{{0, 0, 10, 10}, kRed}}), 100));
}

TEST(MetafileTest, SizesComeFromTheFrameOrTheBoundingBox) {
  EmfHeader header;
  header.frame = {0, 0, 2000, 1000};  // 20 x 10 mm on a 96-dpi-like device of 3780 pixels a metre
  header.devicePixelsX = 3780;
  header.devicePixelsY = 3780;
  header.deviceMmX = 1000;
  header.deviceMmY = 1000;
  const auto emf = Loaded(EmfWriter(header).Finish());
  TMetafile copy;
  copy.CopyFrom(emf.get());
  // 3780 pixels over 1000 mm is 3.78 a millimetre: 20 mm gives 75.6, which rounds to 76, and 10 mm
  // gives 37.8, which rounds to 38.
  EXPECT_EQ(copy.WidthOf(), 76);
  EXPECT_EQ(copy.HeightOf(), 38);
  EXPECT_TRUE(copy.Enhanced());

  // Millimetres so large that a hundredfold overflows 32 bits still size exactly.
  header.frame = {0, 0, 1000, 1000};
  header.devicePixelsX = 2000000000;
  header.deviceMmX = 22000000;
  // 2000000000 pixels over 22000000 mm is about 90.9 a millimetre; 10 mm gives 909.09, so 909.
  EXPECT_EQ(Loaded(EmfWriter(header).Finish())->WidthOf(), 909);

  const auto wmf = Loaded(Placeable(1).Finish());
  EXPECT_FALSE(wmf->Enhanced());
  // 1000 units at 1000 an inch is one inch, 2540 hundredths of a millimetre; the pixel sizes here
  // amount to 96 an inch, 96 × 48 for an inch by half an inch.
  EXPECT_EQ(wmf->MMWidth(), 2540);
  EXPECT_EQ(wmf->WidthOf(), 96);
  EXPECT_EQ(wmf->HeightOf(), 48);

  // A box wider than 16 bits hold as a difference: 40000 units at 1000 an inch.
  const auto wide = Loaded(WmfWriter({-20000, 0, 20000, 500}, 1000, 1).Finish());
  // 40000 units is 40 inches: 40 × 2540 = 101600 hundredths of a millimetre and 40 × 96 = 3840
  // pixels.
  EXPECT_EQ(wide->MMWidth(), 101600);
  EXPECT_EQ(wide->WidthOf(), 3840);
}

}  // namespace
}  // namespace tessel::test

namespace tessel {
namespace {

// The bundled clip-art samples are the test writer's pictures, byte for byte, so that the demo
// draws what the tests and the fuzz seeds describe.
TEST(MetafileSamples, TheBundledSamplesAreTheWritersClipArt) {
  // A file that cannot be opened reads as empty and so fails the comparison.
  const auto read = [](const std::string& name) {
    std::ifstream in(std::string(TESSEL_SAMPLES) + "/" + name, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(read("tessel.emf"), test::ClipArtEmf());
  EXPECT_EQ(read("tessel.wmf"), test::ClipArtWmf());
}

}  // namespace
}  // namespace tessel
