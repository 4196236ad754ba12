// The PNG suite against libpng: every valid file gives libpng's pixels (16-bit samples cut to
// their high byte, no gamma, no blending), and the broken files fail or load as they should.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

// Names beginning with 'x' are the broken suite files, and `broken` chooses which of the two sets
// to return. Sorting keeps the order of traces and failures stable across directory listings.
std::vector<std::string> SuiteFiles(bool broken) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(PngSuitePath(""))) {
    const std::string name = entry.path().filename().string();
    if (entry.path().extension() == ".png" && (name[0] == 'x') == broken) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// The bitmap depth a PNG's colour type and depth give.
int ExpectedBits(int colorType, int depth) {
  // Colour types 2 and 6 map to 24-bit bitmaps. Grey with alpha, and any other type at depth 16,
  // map to 8 bits, and depth 2 is widened to 4. For example, grey at 16 bits gives 8, palette at 2
  // bits gives 4, and grey at 1 bit gives 1.
  if (colorType == 2 || colorType == 6) return 24;
  if (colorType == 4 || depth == 16) return 8;
  return depth == 2 ? 4 : depth;
}

::testing::AssertionResult SamePixels(const Picture& ours, const LibPngPicture& reference) {
  const Picture& theirs = reference.picture;
  if (ours.width != theirs.width || ours.height != theirs.height)
    return ::testing::AssertionFailure() << "size " << ours.width << "x" << ours.height << " vs "
                                         << theirs.width << "x" << theirs.height;
  // A 16-bit tRNS colour is matched on the high bytes the bitmap keeps: it may catch more pixels
  // than libpng's full comparison, never fewer.
  const bool keyOnHighBytes = reference.bitDepth == 16 && !(reference.colorType & 4);
  for (int32_t y = 0; y < ours.height; ++y) {
    for (int32_t x = 0; x < ours.width; ++x) {
      const Rgba& a = ours.At(x, y);
      const Rgba& b = theirs.At(x, y);
      // Colour types 4 and 6 carry alpha as a sample, so for them alpha must match exactly. For
      // the high-byte key case, only libpng's transparent pixels must also be transparent in ours.
      const bool alphaOk = keyOnHighBytes ? (b.a != 0 || a.a == 0) : a.a == b.a;
      if (a.r != b.r || a.g != b.g || a.b != b.b || !alphaOk)
        return ::testing::AssertionFailure()
               << "pixel " << x << "," << y << ": ours " << +a.r << "," << +a.g << "," << +a.b
               << " alpha " << +a.a << "; libpng " << +b.r << "," << +b.g << "," << +b.b
               << " alpha " << +b.a;
    }
  }
  return ::testing::AssertionSuccess();
}

TEST(PngSuite, EveryValidFileDecodesToLibpngsPixels) {
  const std::vector<std::string> files = SuiteFiles(false);
  // Requiring at least 150 files makes a missing or wrong data directory fail instead of passing
  // with nothing checked.
  ASSERT_GE(files.size(), 150u);
  int matched = 0;
  for (const std::string& name : files) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> file = ReadFile(PngSuitePath(name));
    const auto reference = DecodeWithLibPng(file);
    ASSERT_TRUE(reference);
    TKAUPNG png;
    ASSERT_NO_THROW(LoadPng(png, file));
    ASSERT_FALSE(png.IsEmpty());
    EXPECT_EQ(png.MainBitmap().HandleOf()->bitsPerPixel,
              ExpectedBits(reference->colorType, reference->bitDepth));
    // The reader's Interlace must equal libpng's interlace method: 0 for none, 1 for Adam7.
    EXPECT_EQ(png.Interlace, reference->interlace);
    // The AssertionResult converts to bool here, so it can both report failures and feed the
    // printed tally of matching files.
    const bool same = SamePixels(PixelsOf(png), *reference);
    EXPECT_TRUE(same);
    matched += same;
  }
  std::cout << "[ PNG suite ] " << matched << " of " << files.size()
            << " valid files decode to libpng's pixels\n";
}

// Our own whole-file load is the reference here, and each resplit copy of the same file must give
// identical pixels, including data split into chunks as small as one byte.
TEST(PngSuite, ImageDataSplitIntoChunksOfAnySizeDecodesTheSame) {
  for (const char* name : {"basn6a16.png", "basi3p02.png", "basn0g01.png", "f04n2c08.png"}) {
    const std::vector<uint8_t> file = ReadFile(PngSuitePath(name));
    TKAUPNG whole;
    LoadPng(whole, file);
    const Picture expected = PixelsOf(whole);
    for (size_t size : {1, 2, 7, 100, 4096}) {
      SCOPED_TRACE(std::string(name) + " in chunks of " + std::to_string(size));
      TKAUPNG split;
      ASSERT_NO_THROW(LoadPng(split, Resplit(file, size)));
      EXPECT_EQ(PixelsOf(split).pixels, expected.pixels);
    }
  }
}

// A null message means the broken file is expected to load rather than throw.
struct BrokenFile {
  const char* name;
  const char* message;  // null: loads
};

TEST(PngSuite, BrokenFilesFailWithTheirMessagesOrLoad) {
  const BrokenFile cases[] = {
      {"xc1n0g08.png", "Read Header(PNG): Error ColorType"},
      {"xc9n2c08.png", "Read Header(PNG): Error ColorType"},
      {"xcrn0g04.png", "PNG LoadStream: Not PNG Format"},
      {"xlfn0g04.png", "PNG LoadStream: Not PNG Format"},
      {"xs1n0g01.png", "PNG LoadStream: Not PNG Format"},
      {"xs2n0g01.png", "PNG LoadStream: Not PNG Format"},
      {"xs4n0g01.png", "PNG LoadStream: Not PNG Format"},
      {"xs7n0g01.png", "PNG LoadStream: Not PNG Format"},
      {"xd0n2c08.png", "Read Header(PNG): Error BitDepth"},
      {"xd3n2c08.png", "Read Header(PNG): Error BitDepth"},
      {"xd9n2c08.png", "Read Header(PNG): Error BitDepth"},
      {"xcsn0g01.png", nullptr},  // wrong IDAT checksum
      {"xhdn0g08.png", nullptr},  // wrong IHDR checksum
      {"xdtn0g01.png", nullptr},  // no image data
  };
  // The case count must equal the number of x files, so a new broken file in the directory fails
  // this test until it is listed.
  ASSERT_EQ(SuiteFiles(true).size(), std::size(cases));
  for (const BrokenFile& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<uint8_t> file = ReadFile(PngSuitePath(c.name));
    TKAUPNG png;
    if (c.message) {
      try {
        LoadPng(png, file);
        ADD_FAILURE() << "loaded";
      } catch (const EKAUPNG& e) {
        // The message is compared as whole text, so the stage prefix and the reason must both
        // match.
        EXPECT_EQ(e.Message(), c.message);
      }
      continue;
    }
    ASSERT_NO_THROW(LoadPng(png, file));
    // Checksums are not compared: the file gives what libpng gives once they are mended.
    const auto reference = DecodeWithLibPng(BuildPng(ParseChunks(file)));
    // When libpng gives no picture, or one without pixels (as for the file with no image data),
    // our graphic must come out empty instead.
    if (reference && !reference->picture.pixels.empty()) {
      EXPECT_TRUE(SamePixels(PixelsOf(png), *reference));
    } else {
      EXPECT_TRUE(png.IsEmpty());
    }
  }
}

}  // namespace
}  // namespace tessel::test
