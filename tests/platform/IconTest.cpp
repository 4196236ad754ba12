/*
 * Tests icon decoding and drawing by building icon images in memory: a DIB header, a colour table,
 * bottom-up colour (XOR) rows and an optional 1-bit AND mask, whose two halves make the stored
 * height twice the icon's. Each image goes through CreateIconFromResourceEx. The result is checked
 * by its fields and by drawing it with DrawIconEx onto a surface prefilled with kBack, so
 * transparent pixels show kBack and inverting ones show its complement. Cases cover both header
 * kinds, every depth, alpha against mask, truncated and malformed data, stretching, clipping, the
 * PNG decoder hook and the built-in application icon.
 */
#include "tessel/platform/Icon.h"

#include "tessel/runtime/LittleEndian.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/PlatformFixtures.h"
#include "png/PNGIcon.h"
#include "tessel/platform/LastError.h"
#include "tessel/platform/Screen.h"

namespace tessel::platform {
namespace {

using testing::MakeFilled;
using testing::Surface;

// Rows of bits bottom-up, each padded to 4 bytes, from a function of (x, y counted from the top).
std::vector<uint8_t> PackRows(int32_t width, int32_t height, int bits,
                              const std::function<uint32_t(int32_t, int32_t)>& pixel) {
  // Each row is padded to whole 32-bit words: 4 pixels at 4 bits are 16 bits, rounded up to a
  // 4-byte stride, and at 1 bit the same 4 pixels still take 4 bytes.
  const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
  std::vector<uint8_t> out(stride * height);
  for (int32_t y = 0; y < height; ++y) {
    // Row y, counted from the top, is stored at row height-1-y, so the top row comes last in the
    // buffer.
    uint8_t* row = out.data() + stride * (height - 1 - y);
    for (int32_t x = 0; x < width; ++x) {
      const uint32_t v = pixel(x, y);
      const size_t bit = static_cast<size_t>(x) * bits;
      if (bits >= 8) {
        // Depths of 8 bits and more write the value's low byte first, so 24-bit 0xFF0000 becomes
        // bytes 00 00 FF: blue, green, red.
        for (int b = 0; b < bits / 8; ++b) row[bit / 8 + b] = static_cast<uint8_t>(v >> (8 * b));
      } else {
        // Below 8 bits the leftmost pixel takes the high bits: at 4 bits pixel 0 shifts by 4 into
        // the high nibble and pixel 1 by 0 into the low one; the OR relies on the zeroed buffer.
        row[bit / 8] |= static_cast<uint8_t>(v << (8 - bits - bit % 8));
      }
    }
  }
  return out;
}

struct IconShape {
  int32_t width = 4;
  int32_t height = 2;
  uint16_t bits = 4;
  std::vector<RGBQUAD> table;
  std::function<uint32_t(int32_t, int32_t)> pixel;
  std::function<uint32_t(int32_t, int32_t)> transparent;  // null: no AND mask at all
  // Selects the 12-byte header with 16-bit sizes and 3-byte colour entries instead of the 40-byte
  // header with 4-byte entries.
  bool coreHeader = false;
};

std::vector<uint8_t> IconImage(const IconShape& shape) {
  std::vector<uint8_t> out;
  if (shape.coreHeader) {
    PutLE32(out, 12);
    PutLE16(out, shape.width);
    // The stored height counts both the colour and the mask halves, hence twice the icon's height.
    PutLE16(out, shape.height * 2);
    PutLE16(out, 1);
    PutLE16(out, shape.bits);
  } else {
    PutLE32(out, 40);
    PutLE32(out, shape.width);
    PutLE32(out, shape.height * 2);
    PutLE16(out, 1);
    PutLE16(out, shape.bits);
    PutLE32(out, BI_RGB);
    for (int i = 0; i < 3; ++i) PutLE32(out, 0);
    PutLE32(out, static_cast<uint32_t>(shape.table.size()));  // colours used
    PutLE32(out, 0);
  }
  for (const RGBQUAD& q : shape.table) {
    out.insert(out.end(), {q.rgbBlue, q.rgbGreen, q.rgbRed});
    if (!shape.coreHeader) out.push_back(0);
  }
  const auto xorBits = PackRows(shape.width, shape.height, shape.bits, shape.pixel);
  out.insert(out.end(), xorBits.begin(), xorBits.end());
  // With no transparent function no mask bytes follow, so the data is shorter than the doubled
  // height implies.
  if (shape.transparent) {
    const auto andBits = PackRows(shape.width, shape.height, 1, shape.transparent);
    out.insert(out.end(), andBits.begin(), andBits.end());
  }
  return out;
}

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlack = RGB(0, 0, 0);
constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kBack = RGB(0x30, 0x60, 0x90);
// kInverse is each kBack channel subtracted from 255, what a white pixel over a set mask bit
// leaves; kBackXorRed is kBack with only its red channel XORed with 255.
constexpr COLORREF kInverse = RGB(0xCF, 0x9F, 0x6F);
constexpr COLORREF kBackXorRed = RGB(0xCF, 0x60, 0x90);

// 16 colours: 0 black, 1 red, 2 green, 15 white. The icon is, top row first,
//   red   green black(transparent) white(transparent: inverts)
//   green red   red                 black(transparent)
IconShape FourBitFourByTwoIcon() {
  IconShape shape;
  shape.table.resize(16);
  // RGBQUAD order is blue, green, red, reserved, so {0, 0, 255, 0} is red.
  shape.table[1] = {0, 0, 255, 0};
  shape.table[2] = {0, 255, 0, 0};
  shape.table[15] = {255, 255, 255, 0};
  shape.pixel = [](int32_t x, int32_t y) -> uint32_t {
    const uint32_t rows[2][4] = {{1, 2, 0, 15}, {2, 1, 1, 0}};
    return rows[y][x];
  };
  shape.transparent = [](int32_t x, int32_t y) -> uint32_t {
    return (y == 0 && x >= 2) || (y == 1 && x == 3);
  };
  return shape;
}

// The DI_NORMAL result over kBack: the masked black pixels show kBack and the masked white one
// inverts it.
const std::vector<COLORREF> kFourBitDrawn = {kRed,   kGreen, kBack, kInverse,
                                             kGreen, kRed,   kRed,  kBack};

std::vector<COLORREF> Drawn(HICON icon, int32_t width, int32_t height, uint32_t flags,
                            int32_t drawWidth = 0, int32_t drawHeight = 0) {
  // With drawWidth and drawHeight left at 0 the icon is drawn at its own size, as the 4 x 2
  // results show.
  Surface dst = MakeFilled(width, height, std::vector<COLORREF>(width * height, kBack));
  EXPECT_TRUE(DrawIconEx(dst.hdc(), 0, 0, icon, drawWidth, drawHeight, 0, nullptr, flags));
  return dst.Pixels();
}

TEST(PlatformIcon, IndexedImageWithMaskDrawsThroughTheMask) {
  for (bool core : {false, true}) {
    SCOPED_TRACE(core ? "core header" : "info header");
    IconShape shape = FourBitFourByTwoIcon();
    shape.coreHeader = core;
    auto icon = CreateIconFromResourceEx(IconImage(shape), 0, 0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->width, 4);
    // The stored height of 4 is halved back to 2.
    EXPECT_EQ(icon->height, 2);
    EXPECT_FALSE(icon->hasAlpha);
    EXPECT_EQ(PixelColor(*icon->color, 0, 0), kRed);
    // Mask bit 1, set at (3, 1), reads back as white.
    EXPECT_EQ(PixelColor(*icon->mask, 3, 1), kWhite);
    EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_NORMAL), kFourBitDrawn);
    // DI_MASK draws only the mask: white wherever the transparent function returned 1.
    EXPECT_EQ(
        Drawn(icon.get(), 4, 2, DI_MASK),
        (std::vector<COLORREF>{kBlack, kBlack, kWhite, kWhite, kBlack, kBlack, kBlack, kWhite}));
    // DI_IMAGE draws only the colour half, so masked black and white pixels appear as themselves.
    EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_IMAGE),
              (std::vector<COLORREF>{kRed, kGreen, kBlack, kWhite, kGreen, kRed, kRed, kBlack}));
  }
}

TEST(PlatformIcon, EveryDepthDecodes) {
  struct Case {
    uint16_t bits;
    uint32_t red;  // the pixel value of pure red
  };
  // Pure red at each depth: index 1 into a two-entry table at 1 and 8 bits, the 5-5-5 red bits at
  // 16, and blue-green-red bytes at 24 and 32, where the zero top byte leaves every alpha at zero
  // so the mask still applies.
  const Case cases[] = {{1, 1}, {8, 1}, {16, 0x7C00}, {24, 0xFF0000}, {32, 0xFF0000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    IconShape shape;
    shape.bits = c.bits;
    if (c.bits <= 8) shape.table = {{0, 0, 0, 0}, {0, 0, 255, 0}};
    shape.pixel = [&c](int32_t x, int32_t) { return x % 2 ? c.red : 0u; };
    shape.transparent = [](int32_t, int32_t y) -> uint32_t { return y == 1; };
    auto icon = CreateIconFromResourceEx(IconImage(shape), 0, 0);
    ASSERT_TRUE(icon);
    EXPECT_EQ(icon->color->bitsPerPixel, c.bits);
    // The bottom row is masked: black pixels show kBack and red ones turn kBack's red channel into
    // 0xCF.
    EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_NORMAL),
              (std::vector<COLORREF>{kBlack, kRed, kBlack, kRed, kBack, kBackXorRed, kBack,
                                     kBackXorRed}));
  }
}

TEST(PlatformIcon, AlphaChannelBlendsWhenAnyAlphaIsSet) {
  IconShape shape;
  shape.width = 3;
  shape.height = 1;
  shape.bits = 32;
  shape.pixel = [](int32_t x, int32_t) -> uint32_t {
    // Alpha 0xFF, 0x80 and 0x00, all over white.
    const uint32_t pixels[3] = {0xFFFFFFFF, 0x80FFFFFF, 0x00FFFFFF};
    return pixels[x];
  };
  shape.transparent = [](int32_t, int32_t) -> uint32_t { return 0; };  // the mask is not used
  auto icon = CreateIconFromResourceEx(IconImage(shape), 0, 0);
  ASSERT_TRUE(icon);
  // One nonzero alpha is enough to switch the icon to blending.
  EXPECT_TRUE(icon->hasAlpha);
  // Blends white at alpha 128 over one kBack channel with rounding: for 0x30, (32640 + 6096 + 127)
  // / 255 = 152.
  auto blend = [](int back) { return uint8_t((255 * 128 + back * 127 + 127) / 255); };
  EXPECT_EQ(Drawn(icon.get(), 3, 1, DI_NORMAL),
            (std::vector<COLORREF>{kWhite, RGB(blend(0x30), blend(0x60), blend(0x90)), kBack}));

  // All alpha zero: an old-style icon whose mask decides.
  shape.pixel = [](int32_t x, int32_t) -> uint32_t { return x == 0 ? 0x00FF0000 : 0; };
  // Pixel 0 is red with alpha 0, pixel 1 is black, and pixel 2 is black under the mask, so it
  // shows kBack.
  shape.transparent = [](int32_t x, int32_t) -> uint32_t { return x == 2; };
  icon = CreateIconFromResourceEx(IconImage(shape), 0, 0);
  ASSERT_TRUE(icon);
  EXPECT_FALSE(icon->hasAlpha);
  EXPECT_EQ(Drawn(icon.get(), 3, 1, DI_NORMAL), (std::vector<COLORREF>{kRed, kBlack, kBack}));
}

TEST(PlatformIcon, MissingOrShortMaskIsOpaque) {
  IconShape shape = FourBitFourByTwoIcon();
  shape.transparent = nullptr;
  auto image = IconImage(shape);
  // Without a usable mask, black and white pixels are drawn as themselves instead of showing or
  // inverting kBack.
  const std::vector<COLORREF> opaque = {kRed, kGreen, kBlack, kWhite, kGreen, kRed, kRed, kBlack};
  auto icon = CreateIconFromResourceEx(image, 0, 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_NORMAL), opaque);
  image = IconImage(FourBitFourByTwoIcon());
  // The dropped byte is only padding of the top mask row, which is stored last, yet the whole mask
  // is ignored, so a mask counts only when complete with its padding.
  image.pop_back();
  icon = CreateIconFromResourceEx(image, 0, 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_NORMAL), opaque);
}

TEST(PlatformIcon, RefusesDataItCannotUse) {
  const auto good = IconImage(FourBitFourByTwoIcon());
  // The full image is 40 header bytes, 64 of colour table, 8 of colour bits and 8 of mask: 120 in
  // all.
  std::vector<std::vector<uint8_t>> bad = {
      {},
      {40, 0, 0},
      std::vector<uint8_t>(good.begin(), good.begin() + 40 + 64 + 3),  // colour bits cut short
      std::vector<uint8_t>(good.begin(), good.begin() + 40 + 30),      // colour table cut short
  };
  auto mutated = [&good](size_t at, uint8_t value) {
    auto copy = good;
    copy[at] = value;
    return copy;
  };
  bad.push_back(mutated(0, 39));     // header size
  bad.push_back(mutated(4, 0));      // width 0
  // Byte 8 is the low byte of the stored height 4; a stored height of 1 halves to 0 rows.
  bad.push_back(mutated(8, 1));      // height 1: no room for the mask half
  bad.push_back(mutated(11, 0x80));  // negative height
  bad.push_back(mutated(14, 5));     // depth
  bad.push_back(mutated(16, 1));     // run-length compression
  for (size_t i = 0; i < bad.size(); ++i) {
    SCOPED_TRACE(i);
    // Clearing first makes each check see the error set by this call, not one left over from
    // before.
    SetLastError(0);
    EXPECT_EQ(CreateIconFromResourceEx(bad[i], 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
  }
}

TEST(PlatformIcon, RequestedSizeStretchesImageAndMask) {
  auto icon = CreateIconFromResourceEx(IconImage(FourBitFourByTwoIcon()), 8, 4);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 8);
  EXPECT_EQ(icon->height, 4);
  std::vector<COLORREF> expected;
  for (int32_t y = 0; y < 4; ++y) {
    // Each source pixel becomes a 2 x 2 block: (5, 3) reads kFourBitDrawn[1 * 4 + 2].
    for (int32_t x = 0; x < 8; ++x) expected.push_back(kFourBitDrawn[(y / 2) * 4 + x / 2]);
  }
  EXPECT_EQ(Drawn(icon.get(), 8, 4, DI_NORMAL), expected);
}

TEST(PlatformIcon, DrawIconExStretchesThroughTheMask) {
  auto icon = CreateIconFromResourceEx(IconImage(FourBitFourByTwoIcon()), 0, 0);
  ASSERT_TRUE(icon);
  std::vector<COLORREF> expected;
  for (int32_t y = 0; y < 4; ++y) {
    // 12 x 4 from 4 x 2 makes 3 x 2 blocks: destination column 7 reads source column 2.
    for (int32_t x = 0; x < 12; ++x) expected.push_back(kFourBitDrawn[(y / 2) * 4 + x / 3]);
  }
  EXPECT_EQ(Drawn(icon.get(), 12, 4, DI_NORMAL, 12, 4), expected);
  // Clipped at the destination's edges: drawn at (-1, 0) into a 2 x 1 bitmap.
  Surface small = MakeFilled(2, 1, {kBack, kBack});
  ASSERT_TRUE(DrawIconEx(small.hdc(), -1, 0, icon.get(), 0, 0, 0, nullptr, DI_NORMAL));
  // Pixel 0 gets column 1 of the icon's top row, green; pixel 1 gets column 2, masked black, so
  // kBack; the rest falls outside.
  EXPECT_EQ(small.Pixels(), (std::vector<COLORREF>{kGreen, kBack}));
  EXPECT_FALSE(DrawIconEx(small.hdc(), 0, 0, nullptr, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_TRUE(DrawIconEx(GetScreenDC(), 0, 0, icon.get(), 0, 0, 0, nullptr, DI_NORMAL));
}

TEST(PlatformIcon, PngImagesGoThroughTheInstalledDecoder) {
  const std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 1, 2, 3};
  // With no decoder installed, PNG data is refused like any other bad data.
  SetPngIconDecoder(nullptr);
  EXPECT_EQ(CreateIconFromResourceEx(png, 0, 0), nullptr);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);

  size_t seen = 0;
  SetPngIconDecoder([&seen](std::span<const uint8_t> data) -> std::unique_ptr<Icon> {
    seen = data.size();
    // The decoder fails unless the last byte is 3, which the broken copy below changes.
    if (data.back() != 3) return nullptr;
    return CreateIconFromResourceEx(IconImage(FourBitFourByTwoIcon()), 0, 0);
  });
  auto icon = CreateIconFromResourceEx(png, 0, 0);
  ASSERT_TRUE(icon);
  EXPECT_EQ(seen, png.size());
  EXPECT_EQ(Drawn(icon.get(), 4, 2, DI_NORMAL), kFourBitDrawn);
  // The decoder ignores the requested size, so the width of 2 comes from the library resizing the
  // decoded icon.
  icon = CreateIconFromResourceEx(png, 2, 1);
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, 2);
  auto broken = png;
  broken.back() = 4;
  EXPECT_EQ(CreateIconFromResourceEx(broken, 0, 0), nullptr);
  // The library's own decoder goes back for the tests that follow.
  SetPngIconDecoder(&png::DecodePngIcon);
}

TEST(PlatformIcon, ApplicationIconIsAWindowOnATransparentGround) {
  auto icon = LoadApplicationIcon();
  ASSERT_TRUE(icon);
  EXPECT_EQ(icon->width, GetSystemMetrics(SM_CXICON));
  EXPECT_EQ(icon->height, GetSystemMetrics(SM_CYICON));
  EXPECT_EQ(GetSystemMetrics(0), 0);
  EXPECT_TRUE(icon->hasAlpha);
  int transparent = 0, opaque = 0;
  for (int32_t y = 0; y < 32; ++y) {
    for (int32_t x = 0; x < 32; ++x) {
      // The colour bitmap is 32-bit, so byte 3 of each 4-byte pixel is its alpha.
      const uint8_t alpha = icon->color->Row(y)[4 * x + 3];
      // The mask must be white exactly where alpha is zero.
      EXPECT_EQ(PixelColor(*icon->mask, x, y) == kWhite, alpha == 0) << x << "," << y;
      transparent += alpha == 0;
      opaque += alpha == 255;
    }
  }
  EXPECT_GT(transparent, 0);
  // More than half of the 32 x 32 pixels must be fully opaque.
  EXPECT_GT(opaque, 32 * 16);
  const auto drawn = Drawn(icon.get(), 32, 32, DI_NORMAL);
  EXPECT_EQ(drawn[0], kBack);                         // corner
  EXPECT_EQ(drawn[20 * 32 + 10], kWhite);             // client area
  // Row 5 lies in the title bar, whose colour differs from the white client area.
  EXPECT_NE(drawn[5 * 32 + 8], drawn[20 * 32 + 10]);  // title bar
}

}  // namespace
}  // namespace tessel::platform
