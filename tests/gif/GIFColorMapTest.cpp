// Colour tables: storage growth, lookups, edits, palettes and sorting by use.

#include <gtest/gtest.h>

#include "gif/GIFColorMap.h"
#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"

namespace tessel::test {
namespace {

using Strings = std::vector<std::string>;
using platform::RGB;

// A picture whose global map the tests work on, with its warnings collected.
struct MapFixture {
  MapFixture() {
    // Collects each warning the picture raises, so tests can compare the exact messages.
    picture.WarningHandler = [this](TPersistent*, int32_t, const std::string& message) {
      warnings.push_back(message);
    };
  }
  TGIFGlobalColorMap& Map() { return picture.FileHeader().GlobalColors(); }
  void Read(int count) {
    std::vector<uint8_t> bytes(static_cast<size_t>(count) * 3);
    // Byte i is i mod 256, so entry k reads back as RGB(3k, 3k+1, 3k+2), each part cut to a byte.
    for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i);
    TMemoryStream stream(bytes);
    Map().ReadEntries(stream, count);
  }
  TGIFPicture picture;
  Strings warnings;
};

TEST(GIFColorMap, ReadEntriesReservesInSteps) {
  // Pairs of entry count and expected capacity. Capacity is never below the count nor above 256:
  // 17 entries reserve 32, and 200 reserve 224.
  for (auto [count, capacity] : {std::pair{2, 16}, {16, 16}, {17, 32}, {200, 224}, {256, 256}}) {
    MapFixture f;
    f.Read(count);
    EXPECT_EQ(f.Map().EntryCount(), count);
    EXPECT_EQ(f.Map().EntryCapacity(), capacity);
    EXPECT_EQ(f.Map().ColorAt(count - 1),
              RGB(static_cast<uint8_t>(count * 3 - 3), static_cast<uint8_t>(count * 3 - 2),
                  static_cast<uint8_t>(count * 3 - 1)));
  }
  MapFixture f;
  TMemoryStream shortStream(std::vector<uint8_t>(5));
  // Five bytes are fewer than two three-byte entries, so the read throws.
  EXPECT_THROW(f.Map().ReadEntries(shortStream, 2), GIFException);
}

TEST(GIFColorMap, PixelBits) {
  // PixelBits is the smallest bit count whose power of two covers the entries, at least 1 for a
  // nonempty map and 0 for an empty one: 5 entries need 3 bits.
  for (auto [count, bits] : {std::pair{0, 0}, {1, 1}, {2, 1}, {3, 2}, {5, 3}, {256, 8}}) {
    MapFixture f;
    f.Read(count);
    EXPECT_EQ(f.Map().PixelBits(), bits) << count;
    // ResolutionBits is one less than PixelBits, so -1 for an empty map.
    EXPECT_EQ(f.Map().ResolutionBits(), bits - 1) << count;
  }
}

TEST(GIFColorMap, ColorAtOutsideTheMap) {
  MapFixture f;
  f.Read(4);
  // An index outside the map warns and falls back to entry 0.
  EXPECT_EQ(f.Map().ColorAt(5), RGB(0, 1, 2));
  EXPECT_EQ(f.Map().ColorAt(-1), RGB(0, 1, 2));
  EXPECT_EQ(f.warnings, (Strings{"Invalid color index", "Invalid color index"}));
  MapFixture empty;
  try {
    // An empty map has no entry 0 to fall back to, so after the warning it throws.
    empty.Map().ColorAt(0);
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "Color table is empty");
  }
  EXPECT_EQ(empty.warnings, Strings{"Invalid color index"});
}

TEST(GIFColorMap, FindColorSearchOrder) {
  MapFixture f;
  for (auto color : {RGB(1, 1, 1), RGB(9, 9, 9), RGB(2, 2, 2), RGB(9, 9, 9)})
    f.Map().AppendColor(color);
  // An unsorted map returns the last matching entry: RGB(9,9,9) is at 1 and 3, and 3 is returned.
  EXPECT_EQ(f.Map().FindColor(RGB(9, 9, 9)), 3);
  EXPECT_EQ(f.Map().FindColor(RGB(7, 7, 7)), -1);
  f.Map().SetSorted(true);
  // Once marked sorted, the search finds the first match, index 1.
  EXPECT_EQ(f.Map().FindColor(RGB(9, 9, 9)), 1);
  // AppendUniqueColor returns an existing match instead of appending.
  EXPECT_EQ(f.Map().AppendUniqueColor(RGB(2, 2, 2)), 2);
  EXPECT_EQ(f.Map().AppendUniqueColor(RGB(3, 3, 3)), 4);
  // Appending a new colour clears the sorted flag.
  EXPECT_FALSE(f.Map().IsSorted());
}

TEST(GIFColorMap, AppendAndRemove) {
  MapFixture f;
  f.Read(255);
  // 255 entries read plus one appended reach the 256-entry limit.
  EXPECT_EQ(f.Map().AppendColor(RGB(10, 20, 30)), 255);
  EXPECT_EQ(f.Map().EntryCapacity(), 256);
  try {
    f.Map().AppendColor(RGB(1, 2, 3));
    FAIL();
  } catch (const GIFException& e) {
    EXPECT_EQ(e.Message(), "Color table overflow");
  }
  // The refused append leaves the map unchanged.
  EXPECT_EQ(f.Map().EntryCount(), 256);
  EXPECT_EQ(f.Map().ColorAt(255), RGB(10, 20, 30));

  f.Map().RemoveColor(0);
  EXPECT_EQ(f.Map().EntryCount(), 255);
  // Removing entry 0 shifts the rest down, so old entry 1, bytes 3, 4, 5, is now first.
  EXPECT_EQ(f.Map().ColorAt(0), RGB(3, 4, 5));
  EXPECT_EQ(f.Map().ColorAt(254), RGB(10, 20, 30));
  // After the removal the valid indices are 0..254, so 255 and -1 are refused.
  EXPECT_THROW(f.Map().RemoveColor(255), GIFException);
  EXPECT_THROW(f.Map().RemoveColor(-1), GIFException);
}

TEST(GIFColorMap, PalettesAndColourTables) {
  MapFixture f;
  // An empty map makes no palette.
  EXPECT_EQ(f.Map().MakePalette(), nullptr);
  f.Read(3);
  const auto palette = f.Map().MakePalette();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->entries.size(), 3u);
  // Entry 1 is bytes 3, 4, 5 with a flags byte of 4.
  EXPECT_EQ(palette->entries[1], (platform::PALETTEENTRY{3, 4, 5, 4}));

  MapFixture copy;
  copy.Map().TakePalette(palette.get());
  EXPECT_EQ(copy.Map().EntryCount(), 3);
  EXPECT_EQ(copy.Map().ColorAt(2), RGB(6, 7, 8));

  const std::vector<platform::RGBQUAD> quads = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  copy.Map().TakeColorTable(quads);
  EXPECT_EQ(copy.Map().EntryCount(), 2);
  // Colour tables are blue, green, red, so quad {4,5,6} reads as RGB(6,5,4).
  EXPECT_EQ(copy.Map().ColorAt(1), RGB(6, 5, 4));
  // An empty table empties the map.
  copy.Map().TakeColorTable({});
  EXPECT_EQ(copy.Map().EntryCount(), 0);

  MapFixture assigned;
  assigned.Map().CopyFrom(&f.Map());
  EXPECT_EQ(assigned.Map().EntryCount(), 3);
  EXPECT_EQ(assigned.Map().ColorAt(1), RGB(3, 4, 5));

  TMemoryStream written;
  f.Map().WriteEntries(written);
  // Three entries have PixelBits 2, so four entries are written: 4 x 3 = 12 bytes.
  EXPECT_EQ(written.Size(), 12);  // padded to 4 colours
}

// Colours end up ordered by use, pixels still show the same colours, and unused colours go.
TEST(GIFColorMap, SortByUsage) {
  GifBuilder gif;
  // In the frame below, index 2 is used four times, 0 three times, 1 once and 3 never.
  gif.Header(4, 2, {{10, 0, 0}, {20, 0, 0}, {30, 0, 0}, {40, 0, 0}});
  // The third argument, 2, is the transparent index, so the sort has to remap it too.
  gif.GraphicControl(0x01, 0, 2)
      .Image(4, 2, std::vector<uint8_t>{2, 2, 2, 0, 0, 1, 2, 0}, {.codeSize = 2});
  GifLoad load = LoadGif(gif.Trailer().Data());
  TGIFGlobalColorMap& map = load.picture->FileHeader().GlobalColors();
  TGIFSubImage& frame = load.picture->FrameList().FrameAt(0);
  std::vector<platform::COLORREF> before;
  for (uint32_t i = 0; i < frame.PixelCount(); ++i)
    before.push_back(map.ColorAt(frame.Pixels()[i]));
  const std::vector<TUsageCount> usage = map.CountUsage();
  ASSERT_EQ(usage.size(), 4u);
  EXPECT_EQ(usage[2].count, 4);
  EXPECT_EQ(usage[3].count, 0);

  // Returns true because the order changed.
  EXPECT_TRUE(map.SortByUsage());
  EXPECT_TRUE(map.IsSorted());
  // Index 3, which no pixel uses, is dropped.
  EXPECT_EQ(map.EntryCount(), 3);
  // Most used first: old 2, then old 0, then old 1.
  EXPECT_EQ(map.ColorAt(0), RGB(30, 0, 0));
  EXPECT_EQ(map.ColorAt(1), RGB(10, 0, 0));
  EXPECT_EQ(map.ColorAt(2), RGB(20, 0, 0));
  // Pixel indices are rewritten so that each pixel keeps its colour.
  for (uint32_t i = 0; i < frame.PixelCount(); ++i)
    EXPECT_EQ(map.ColorAt(frame.Pixels()[i]), before[i]);
  // The transparent index follows its colour from 2 to 0.
  EXPECT_EQ(frame.FrameControl()->TransparentIndex(), 0);

  TGIFLocalColorMap single(&frame);
  single.AppendColor(RGB(1, 1, 1));
  // A one-colour map has nothing to reorder and reports false.
  EXPECT_FALSE(single.SortByUsage());
}

}  // namespace
}  // namespace tessel::test
