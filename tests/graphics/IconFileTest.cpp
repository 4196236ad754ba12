// Icon files: the directory, the choice of image, the icon handle and what drawing it gives.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/IcoWriter.h"
#include "support/IconImages.h"
#include "support/PixelCompare.h"
#include "support/Surface.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Icon.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// A screen depth for the scope, with the library started afresh on it as a host would.
class ScreenDepth {
 public:
  // Only the depth changes; the rest of the current screen is kept.
  explicit ScreenDepth(int32_t bitsPerPixel) : saved_(platform::Screen()) {
    platform::ScreenInfo screen = saved_;
    screen.bitsPerPixel = bitsPerPixel;
    Apply(screen);
  }
  // The destructor restores the screen even when an ASSERT returns early from the test.
  ~ScreenDepth() { Apply(saved_); }

 private:
  // The library is shut down before the screen changes and started again after, so anything it
  // takes from the screen at startup is rebuilt.
  static void Apply(const platform::ScreenInfo& screen) {
    LibraryShutdown();
    platform::SetScreen(screen);
    LibraryStartup();
  }
  platform::ScreenInfo saved_;
};

// Decoding errors surface only at HandleOf, which callers invoke themselves.
std::unique_ptr<TIcon> LoadIcon(const std::vector<uint8_t>& bytes) {
  auto icon = std::make_unique<TIcon>();
  TMemoryStream stream(bytes);
  icon->LoadStream(stream);
  return icon;
}

// Where an image lands when drawn at its own size at (left, top).
platform::RECT At(int32_t left, int32_t top, const IconImage& image) {
  // Right and bottom are exclusive, one past the last drawn pixel.
  return {left, top, left + image.Width(), top + image.Height()};
}

TIconDirEntry Entry(int32_t width, int32_t height, uint32_t colorCount) {
  TIconDirEntry entry;
  entry.width = width;
  entry.height = height;
  entry.colorCount = colorCount;
  entry.planes = 1;
  // The depth follows the colour count: 0 gives 32 bits, up to 16 gives 4, and more gives 8, so 2
  // colours give 4 and 256 give 8.
  entry.bitCount = colorCount == 0 ? 32 : colorCount <= 16 ? 4 : 8;
  return entry;
}

TEST(IconFileTest, ChoiceFavoursStandardSizeAndMostColoursTheScreenShows) {
  // At 32 bits the table puts nearness to 32x32 before colours: 48x48 unlimited loses to 32x32
  // with 256 colours. At equal size, more colours win only while the screen shows them; a later
  // equal entry replaces an earlier one.
  const struct {
    const char* name;
    int32_t screenBits;
    std::vector<TIconDirEntry> entries;
    size_t expected;
  } cases[] = {
      {"single", 32, {Entry(48, 48, 16)}, 0},
      {"closer size", 32, {Entry(16, 16, 16), Entry(32, 32, 16)}, 1},
      {"farther size", 32, {Entry(32, 32, 16), Entry(16, 16, 16)}, 0},
      {"larger above standard", 32, {Entry(48, 48, 0), Entry(64, 64, 0)}, 0},
      {"smaller above standard", 32, {Entry(64, 64, 0), Entry(48, 48, 0)}, 1},
      {"256 stands for 256", 32, {Entry(256, 256, 0), Entry(48, 48, 0)}, 1},
      {"equal replaces", 32, {Entry(32, 32, 16), Entry(32, 32, 16)}, 1},
      {"more colours", 32, {Entry(32, 32, 16), Entry(32, 32, 256)}, 1},
      {"fewer colours", 32, {Entry(32, 32, 256), Entry(32, 32, 16)}, 0},
      {"unlimited beats 256", 32, {Entry(32, 32, 256), Entry(32, 32, 0)}, 1},
      {"256 below unlimited", 32, {Entry(32, 32, 0), Entry(32, 32, 256)}, 0},
      {"colours before size", 32, {Entry(32, 32, 256), Entry(32, 32, 16), Entry(48, 48, 0)}, 0},
      {"width alone closer", 32, {Entry(32, 16, 16), Entry(32, 32, 16)}, 1},
      {"height farther", 32, {Entry(32, 32, 16), Entry(32, 48, 16)}, 0},
      {"first kept though it does not fit", 8, {Entry(32, 32, 0), Entry(16, 16, 16)}, 0},
      {"8 bits: unlimited does not fit", 8, {Entry(32, 32, 16), Entry(32, 32, 0)}, 0},
      {"8 bits: 256 fits", 8, {Entry(32, 32, 16), Entry(32, 32, 256), Entry(32, 32, 0)}, 1},
      {"4 bits: 16 fits, 256 not", 4, {Entry(32, 32, 2), Entry(32, 32, 16), Entry(32, 32, 256)}, 1},
      {"16 bits: all fit", 16, {Entry(32, 32, 16), Entry(32, 32, 0)}, 1},
  };
  for (const auto& c : cases) {
    // Each case gets its own depth, restored when the iteration ends.
    ScreenDepth depth(c.screenBits);
    EXPECT_EQ(ChooseIconImage(c.entries), c.expected) << c.name;
  }
}

TEST(IconFileTest, DirectoryReadsEveryField) {
  IcoFile file;
  IcoEntry big;
  // A width or height of 0 in the file is read back as 256.
  big.width = 0;
  big.height = 0;
  big.colorCount = 0;
  big.bitCount = 32;
  // No size is given, so bytesInRes comes out as the 40 data bytes.
  big.data.assign(40, 1);
  IcoEntry small;
  small.width = 16;
  small.height = 24;
  small.colorCount = 16;
  small.planes = 3;
  small.bitCount = 4;
  small.data.assign(12, 2);
  // Stored values override what Serialize would compute, and the directory returns them as
  // written, unchecked against the file.
  small.bytesInRes = 0x12345678;
  small.offset = 0x9ABCDEF0;
  file.entries = {big, small};
  const TIconDirectory directory = TIconDirectory::Read(Serialize(file));
  EXPECT_EQ(directory.type, 1);
  ASSERT_EQ(directory.entries.size(), 2u);
  const TIconDirEntry& first = directory.entries[0];
  EXPECT_EQ(first.width, 256);
  EXPECT_EQ(first.height, 256);
  EXPECT_EQ(first.colorCount, 0u);
  EXPECT_EQ(first.planes, 1);
  EXPECT_EQ(first.bitCount, 32);
  EXPECT_EQ(first.bytesInRes, 40u);
  // The first image follows the 6-byte header and two 16-byte entries: 6 + 32 = 38.
  EXPECT_EQ(first.imageOffset, 6u + 2 * 16);
  const TIconDirEntry& second = directory.entries[1];
  EXPECT_EQ(second.width, 16);
  EXPECT_EQ(second.height, 24);
  EXPECT_EQ(second.colorCount, 16u);
  EXPECT_EQ(second.planes, 3);
  EXPECT_EQ(second.bitCount, 4);
  EXPECT_EQ(second.bytesInRes, 0x12345678u);
  EXPECT_EQ(second.imageOffset, 0x9ABCDEF0u);
}

void ExpectInvalidIcon(const std::vector<uint8_t>& bytes, const std::string& what) {
  try {
    // HandleOf forces the image to be decoded, where the error is raised.
    LoadIcon(bytes)->HandleOf();
    ADD_FAILURE() << what << ": loaded";
  } catch (const EInvalidGraphic& e) {
    EXPECT_EQ(e.Message(), Utf8ToAnsi("アイコンイメージが不正です")) << what;
  } catch (const std::exception& e) {
    // Any other exception counts as a failure here instead of escaping the test.
    ADD_FAILURE() << what << ": " << e.what();
  }
}

TEST(IconFileTest, BadTypeOrShortDirectoryIsInvalid) {
  IcoFile file;
  file.entries = {EntryFor(MaskedIcon(8, 16, 16, 1)), EntryFor(MaskedIcon(4, 32, 32, 2))};
  // Type 0 is valid, as a later test shows, so only other values are tried; 0x100 has the 1 in the
  // other byte.
  for (uint16_t type : {2, 3, 0x100, 0xFFFF}) {
    IcoFile bad = file;
    bad.type = type;
    ExpectInvalidIcon(Serialize(bad), "type " + std::to_string(type));
    EXPECT_THROW(TIconDirectory::Read(Serialize(bad)), EInvalidGraphic) << type;
  }
  const std::vector<uint8_t> bytes = Serialize(file);
  // Cuts at 3 and 5 fall inside the 6-byte header; 6 + 16 + 15 leaves the second entry one byte
  // short.
  for (size_t size : {size_t{0}, size_t{3}, size_t{5}, size_t{6 + 16 + 15}}) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(size));
    // An empty file is checked on the directory alone, with no icon loaded from it.
    if (size == 0) {
      // Nothing at all is no icon file either; the directory says so.
      EXPECT_THROW(TIconDirectory::Read(cut), EInvalidGraphic);
      continue;
    }
    ExpectInvalidIcon(cut, "cut at " + std::to_string(size));
  }
  IcoFile overcounted = file;
  // The count claims 65535 entries, far more than the bytes that follow.
  overcounted.count = 0xFFFF;
  ExpectInvalidIcon(Serialize(overcounted), "count past the file");
}

// Image data that is missing or unusable raises an error rather than crashing or drawing junk.
TEST(IconFileTest, ImageDataOutsideTheFileIsRefused) {
  const IcoEntry good = EntryFor(MaskedIcon(8, 16, 16, 3));
  // end is one past the image: the 6-byte header, one 16-byte entry, then the data.
  const uint32_t end = static_cast<uint32_t>(6 + 16 + good.data.size());
  const struct {
    const char* name;
    std::optional<uint32_t> offset;
    std::optional<uint32_t> bytesInRes;
    size_t keep;  // bytes of image data left in the file
  } cases[] = {
      {"offset past the end", end + 10, std::nullopt, good.data.size()},
      {"offset at the end", end, std::nullopt, good.data.size()},
      {"size past the end", std::nullopt, 0x7FFFFFFF, good.data.size()},
      {"offset and size wrap", 0xFFFFFFF0, 0x20, good.data.size()},
      {"header only", std::nullopt, std::nullopt, 20},
  };
  for (const auto& c : cases) {
    IcoFile file;
    file.entries = {good};
    file.entries[0].offset = c.offset;
    file.entries[0].bytesInRes = c.bytesInRes;
    std::vector<uint8_t> bytes = Serialize(file);
    // keep is the number of image bytes left, so a full size changes nothing and header only keeps
    // 20.
    bytes.resize(bytes.size() - (good.data.size() - c.keep));
    try {
      LoadIcon(bytes)->HandleOf();
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const EInvalidGraphic& e) {
      EXPECT_STREQ(e.ClassName(), "EInvalidGraphic") << c.name;
      EXPECT_EQ(e.Message(), "アイコンイメージが不正です") << c.name;
    }
  }
}

// Data that is not an image is invalid icon data; an image far larger than memory allows is the
// system running out of memory, as it is when the icon is made.
TEST(IconFileTest, GarbageImagesFailCleanly) {
  std::vector<uint8_t> huge = IconDib(MaskedIcon(32, 8, 8, 4));
  huge[5] = 0x40;   // width 16392
  huge[10] = 0x40;  // height (doubled) about 4 million
  std::vector<uint8_t> cut = IconDib(MaskedIcon(24, 16, 16, 5));
  cut.resize(cut.size() / 2);
  const struct {
    const char* name;
    std::vector<uint8_t> image;
    const char* error;
  } cases[] = {
      {"not an image", std::vector<uint8_t>(64, 0xFF), "EInvalidGraphic"},
      {"empty", {}, "EInvalidGraphic"},
      {"far larger than its data", huge, "EOutOfResources"},
      {"cut short", cut, "EInvalidGraphic"},
  };
  for (const auto& c : cases) {
    IcoEntry entry = EntryFor(MaskedIcon(24, 16, 16, 5));
    entry.data = c.image;
    IcoFile file;
    file.entries = {entry};
    try {
      LoadIcon(Serialize(file))->HandleOf();
      ADD_FAILURE() << c.name << ": loaded";
    } catch (const Exception& e) {
      // The base Exception is caught so the class name can tell an out-of-memory error from
      // invalid data.
      EXPECT_STREQ(e.ClassName(), c.error) << c.name << ": " << e.Message();
    }
  }
}

// A new icon is not transparent until told so; it is drawn through its mask all the same.
TEST(IconFileTest, NewIconIsNotTransparent) {
  EXPECT_FALSE(TIcon().IsTransparent());
}

TEST(IconFileTest, DrawsEveryDepthThroughItsMask) {
  const IconImage images[] = {
      MaskedIcon(1, 16, 16, 10), MaskedIcon(4, 13, 9, 11),   MaskedIcon(8, 32, 32, 12),
      MaskedIcon(24, 20, 7, 13), MaskedIcon(32, 24, 24, 14),
  };
  for (const IconImage& image : images) {
    IcoFile file;
    file.entries = {EntryFor(image)};
    std::unique_ptr<TIcon> icon = LoadIcon(Serialize(file));
    platform::HICON handle = icon->HandleOf();
    ASSERT_NE(handle, nullptr) << image.bitCount;
    EXPECT_EQ(icon->WidthOf(), image.Width());
    EXPECT_EQ(icon->HeightOf(), image.Height());
    // The surface is 5 wider and 4 taller, so drawing at (3, 2) leaves a border; DrawnIcon gives
    // the whole expected surface, border included.
    Surface surface(image.Width() + 5, image.Height() + 4);
    platform::DrawIconEx(surface.Dc(), 3, 2, handle, 0, 0, 0, nullptr, platform::DI_NORMAL);
    if (image.bitCount == 32) {
      // 32-bit images are compared with NearColors and an argument of 1, the other depths exactly.
      EXPECT_TRUE(NearColors(surface.Pixels(), DrawnIcon(image, At(3, 2, image), surface),
                             surface.Width(), 1));
    } else {
      EXPECT_TRUE(
          SameColors(surface.Pixels(), DrawnIcon(image, At(3, 2, image), surface), surface.Width()))
          << image.bitCount << " bits";
    }
  }
}

TEST(IconFileTest, ThirtyTwoBitsWithoutAlphaUseTheMask) {
  IconImage image = MaskedIcon(32, 16, 16, 20);
  // With every alpha 0 the 32-bit image is expected to draw through its AND mask exactly, like
  // lower depths.
  for (Rgba& p : image.colors.pixels) p.a = 0;
  IcoFile file;
  file.entries = {EntryFor(image)};
  std::unique_ptr<TIcon> icon = LoadIcon(Serialize(file));
  Surface surface(16, 16);
  platform::DrawIconEx(surface.Dc(), 0, 0, icon->HandleOf(), 0, 0, 0, nullptr, platform::DI_NORMAL);
  EXPECT_TRUE(SameColors(surface.Pixels(), DrawnIcon(image, At(0, 0, image), surface), 16));
}

TEST(IconFileTest, FileChoiceFollowsTheScreen) {
  const IconImage small = MaskedIcon(4, 16, 16, 30);
  const IconImage standard = MaskedIcon(8, 32, 32, 31);
  const IconImage large = MaskedIcon(32, 48, 48, 32);
  IcoFile file;
  file.entries = {EntryFor(small), EntryFor(standard), EntryFor(large)};
  const std::vector<uint8_t> bytes = Serialize(file);
  // Depending on the depth, the same file must give the 32x32 image at 32 bits and the 16x16 one
  // at 8 bits, both as reported sizes and in the handle.
  for (auto [screenBits, chosen] : {std::pair{32, &standard}, std::pair{8, &small}}) {
    ScreenDepth depth(screenBits);
    std::unique_ptr<TIcon> icon = LoadIcon(bytes);
    EXPECT_EQ(icon->WidthOf(), chosen->Width()) << screenBits;
    EXPECT_EQ(icon->HeightOf(), chosen->Height()) << screenBits;
    platform::HICON handle = icon->HandleOf();
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(handle->width, chosen->Width()) << screenBits;
    if (screenBits <= 8) continue;  // a palette screen may map the icon's colours
    Surface surface(chosen->Width(), chosen->Height());
    platform::DrawIconEx(surface.Dc(), 0, 0, handle, 0, 0, 0, nullptr, platform::DI_NORMAL);
    EXPECT_TRUE(SameColors(surface.Pixels(), DrawnIcon(*chosen, At(0, 0, *chosen), surface),
                           surface.Width()));
  }
}

TEST(IconFileTest, TypeZeroGivesTheApplicationIcon) {
  IcoFile file;
  // Type 0 is expected to draw exactly as the application icon does, whatever image the file
  // holds.
  file.type = 0;
  file.entries = {EntryFor(MaskedIcon(8, 16, 16, 40))};
  std::unique_ptr<TIcon> icon = LoadIcon(Serialize(file));
  std::unique_ptr<platform::Icon> application = platform::LoadApplicationIcon();
  ASSERT_NE(icon->HandleOf(), nullptr);
  Surface drawn(32, 32);
  Surface expected(32, 32);
  platform::DrawIconEx(drawn.Dc(), 0, 0, icon->HandleOf(), 0, 0, 0, nullptr, platform::DI_NORMAL);
  platform::DrawIconEx(expected.Dc(), 0, 0, application.get(), 0, 0, 0, nullptr,
                       platform::DI_NORMAL);
  EXPECT_TRUE(SameColors(drawn.Pixels(), expected.Pixels(), 32));
  // Comparing with a fresh blank surface rules out both draws producing nothing.
  EXPECT_NE(drawn.Pixels(), Surface(32, 32).Pixels()) << "the application icon draws something";
}

// An icon that exists only as a handle saves as a 32-bit image with its AND mask, bit for bit,
// odd widths included.
TEST(IconFileTest, IconMadeFromAHandleSavesItsMask) {
  const IconImage image = MaskedIcon(24, 13, 9, 21);
  auto icon = std::make_unique<TIcon>();
  // The icon exists only as a handle, so SaveStream has to build the file from the handle's own
  // bitmaps.
  icon->SetHandle(platform::CreateIconFromResourceEx(IconDib(image), 13, 9));
  TMemoryStream saved;
  icon->SaveStream(saved);
  // TakeMemory moves the saved bytes straight into the next load.
  const std::unique_ptr<TIcon> loaded = LoadIcon(saved.TakeMemory());
  const platform::HICON handle = loaded->HandleOf();
  ASSERT_NE(handle, nullptr);
  ASSERT_NE(handle->mask, nullptr);
  ASSERT_EQ(image.transparent.size(), 13u * 9u);
  for (int32_t y = 0; y < 9; ++y) {
    for (int32_t x = 0; x < 13; ++x) {
      // White in the mask marks a transparent pixel. All 13x9 = 117 pixels are checked; 13 is not
      // a multiple of 8, so each mask row ends partway through a byte.
      EXPECT_EQ(platform::PixelColor(*handle->mask, x, y) == platform::RGB(255, 255, 255),
                image.transparent[static_cast<size_t>(y * 13 + x)])
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tessel::test
