/*
 * Exercises the DIB and blit calls of the platform GDI layer by drawing into small white surfaces
 * and reading single pixels back. Info builds the raw BITMAPINFOHEADER bytes, with an optional
 * colour table, that StretchDIBits and SetDIBitsToDevice take next to the pixel bytes, so each
 * test pairs an Info result with hand-written rows. The tests cover bottom-up row order and
 * scaling under a mapping mode, RLE8 and palette-indexed tables, rejection of short buffers and
 * bad headers, start-scan selection, BitBlt under clipping and rotation, and AlphaBlend with
 * per-pixel and constant alpha.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/PlatformFixtures.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"

namespace tessel::platform {
namespace {

using testing::kBlack;
using testing::kBlue;
using testing::kGreen;
using testing::kRed;
using testing::kWhite;
using testing::MakeSurface;
using testing::Surface;
using testing::White;

// A BITMAPINFOHEADER followed by a colour table, as bytes.
std::vector<uint8_t> Info(int32_t width, int32_t height, uint16_t bits, uint32_t compression,
                          const std::vector<RGBQUAD>& table = {}) {
  // Only width, height, bit count, compression and biClrUsed are set; the result is the 40-byte
  // header followed directly by the table, the layout the drawing calls parse.
  BITMAPINFOHEADER h;
  h.biWidth = width;
  h.biHeight = height;
  h.biBitCount = bits;
  h.biCompression = compression;
  h.biClrUsed = static_cast<uint32_t>(table.size());
  // Each RGBQUAD entry takes 4 bytes, so a two-colour table gives 40 + 8 = 48 bytes.
  std::vector<uint8_t> out(40 + 4 * table.size());
  std::memcpy(out.data(), &h, 40);
  if (!table.empty()) std::memcpy(out.data() + 40, table.data(), 4 * table.size());
  return out;
}

TEST(GdiBitmaps, StretchDIBitsMapsRowsFromTheBottomAndScales) {
  // 2x2 bottom-up, 24 bits: bottom row blue, green; top row red, black.
  const std::vector<uint8_t> bits = {255, 0, 0,   0, 255, 0, 0, 0,   // bottom row and padding
                                     0,   0, 255, 0, 0,   0, 0, 0};  // top row
  // Rows are padded to a multiple of 4 bytes: 2 pixels × 3 bytes = 6 plus 2 padding, so each row
  // in `bits` is 8 bytes, stored blue, green, red.
  const std::vector<uint8_t> info = Info(2, 2, 24, BI_RGB);
  Surface s = White(8, 8);
  SetMapMode(s.hdc(), MM_ANISOTROPIC);
  SetViewportExtEx(s.hdc(), 2, 2);  // two device pixels per logical unit
  // Logical (1,1) with size 2x2 maps to device (2,2)-(6,6), so each DIB pixel becomes a 2x2 block:
  // red top-left at columns 2..3, black top-right, blue bottom-left, green bottom-right; (1,1) and
  // (6,6) lie just outside. The expected 2 equals the DIB's row count.
  ASSERT_EQ(StretchDIBits(s.hdc(), 1, 1, 2, 2, 0, 0, 2, 2, bits, info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(s.At(2, 2), kRed);
  EXPECT_EQ(s.At(5, 3), kBlack);
  EXPECT_EQ(s.At(3, 5), kBlue);
  EXPECT_EQ(s.At(4, 4), kGreen);
  EXPECT_EQ(s.At(1, 1), kWhite);
  EXPECT_EQ(s.At(6, 6), kWhite);

  // The bottom row alone: a source rectangle starting at the bottom.
  Surface one = White(2, 1);
  // The source y is measured from the DIB's bottom, so ySrc 0 with height 1 picks the first row in
  // memory, the blue-green one.
  StretchDIBits(one.hdc(), 0, 0, 2, 1, 0, 0, 2, 1, bits, info, DIB_RGB_COLORS, SRCCOPY);
  EXPECT_EQ(one.At(0, 0), kBlue);
  EXPECT_EQ(one.At(1, 0), kGreen);
}

TEST(GdiBitmaps, IndexedRunLengthAndPaletteDibsDraw) {
  Surface s = White(4, 2);
  // 8-bit RLE, 4x2: bottom row two runs, top row one run.
  const std::vector<uint8_t> rle = {2, 1, 2, 0, 0, 0, 4, 1, 0, 1};
  // RGBQUAD fields run blue, green, red, reserved, so table entry 0 is blue and entry 1 is red.
  const std::vector<uint8_t> info =
      Info(4, 2, 8, BI_RLE8, {RGBQUAD{255, 0, 0, 0}, RGBQUAD{0, 0, 255, 0}});
  // Decoded with that table, the bottom row is 2 pixels of index 1 (red) then 2 of index 0 (blue),
  // then end-of-line (0,0); the top row is 4 of index 1, then end-of-bitmap (0,1). The bottom row
  // lands on device row 1.
  ASSERT_EQ(StretchDIBits(s.hdc(), 0, 0, 4, 2, 0, 0, 4, 2, rle, info, DIB_RGB_COLORS, SRCCOPY), 2);
  EXPECT_EQ(s.At(0, 0), kRed);
  EXPECT_EQ(s.At(0, 1), kRed);
  EXPECT_EQ(s.At(3, 1), kBlue);

  // DIB_PAL_COLORS: the table holds indices into the DC's palette.
  const PALETTEENTRY entries[] = {{0, 0, 0, 0}, {0, 255, 0, 0}};
  // PALETTEENTRY order is red, green, blue, flags, so palette index 1 is green.
  auto palette = CreatePalette(entries);
  SelectPalette(s.hdc(), palette.get(), false);
  std::vector<uint8_t> pal = Info(1, 1, 1, BI_RGB);
  // Byte offset 32, the ninth 32-bit word of the header, is biClrUsed.
  reinterpret_cast<uint32_t*>(pal.data())[8] = 2;  // two colours used
  // With DIB_PAL_COLORS the table holds 16-bit indices: these 4 bytes are indices 1 and 0,
  // little-endian.
  pal.insert(pal.end(), {1, 0, 0, 0});
  // One 1-bit row padded to 4 bytes; its first pixel bit is 0, table entry 0, which names palette
  // index 1, green.
  const std::vector<uint8_t> one = {0x00, 0, 0, 0};
  ASSERT_EQ(StretchDIBits(s.hdc(), 2, 0, 1, 1, 0, 0, 1, 1, one, pal, DIB_PAL_COLORS, SRCCOPY), 1);
  EXPECT_EQ(s.At(2, 0), kGreen);
}

TEST(GdiBitmaps, InvalidDibsDrawNothing) {
  Surface s = White(4, 4);
  const std::vector<uint8_t> info = Info(4, 4, 24, BI_RGB);
  // 4 pixels × 3 bytes = 12 bytes a row, already a multiple of 4, times 4 rows is 48.
  const std::vector<uint8_t> shortBits(47, 0);  // 48 needed
  EXPECT_EQ(
      StretchDIBits(s.hdc(), 0, 0, 4, 4, 0, 0, 4, 4, shortBits, info, DIB_RGB_COLORS, SRCCOPY), 0);
  // 2^30 × 2^30 pixels at 4 bytes each is 2^62 bytes; the expected 0 shows the call refuses such a
  // size.
  const std::vector<uint8_t> huge = Info(1 << 30, 1 << 30, 32, BI_RGB);
  EXPECT_EQ(
      StretchDIBits(s.hdc(), 0, 0, 4, 4, 0, 0, 4, 4, shortBits, huge, DIB_RGB_COLORS, SRCCOPY), 0);
  // The header cut to 20 bytes, half of the 40 it needs.
  EXPECT_EQ(StretchDIBits(s.hdc(), 0, 0, 4, 4, 0, 0, 4, 4, shortBits, std::span(info).first(20),
                          DIB_RGB_COLORS, SRCCOPY),
            0);
  // Refused calls leave every pixel as it was.
  for (COLORREF p : s.Pixels()) EXPECT_EQ(p, kWhite);
}

TEST(GdiBitmaps, SetDIBitsToDeviceTakesScanLinesFromStartScan) {
  // Rows 1 and 2 (from the bottom) of a 1x4 bottom-up DIB.
  const std::vector<uint8_t> info = Info(1, 4, 24, BI_RGB);
  // Two 1-pixel 24-bit rows, each padded to 4 bytes; with StartScan 1 the first row in `bits` is
  // DIB row 1.
  const std::vector<uint8_t> bits = {0, 0, 255, 0, 0, 255, 0, 0};  // row 1 red, row 2 green
  Surface s = White(1, 4);
  SetViewportOrgEx(s.hdc(), 0, 0);
  // Destination (0,0) 1x4, source origin (0,0), StartScan 1 and 2 scan lines; the expected 2
  // matches the lines supplied.
  ASSERT_EQ(SetDIBitsToDevice(s.hdc(), 0, 0, 1, 4, 0, 0, 1, 2, bits, info, DIB_RGB_COLORS), 2);
  // Destination rows top to bottom show DIB rows 3, 2, 1, 0: only 2 and 1 exist.
  EXPECT_EQ(s.At(0, 0), kWhite);
  EXPECT_EQ(s.At(0, 1), kGreen);
  EXPECT_EQ(s.At(0, 2), kRed);
  EXPECT_EQ(s.At(0, 3), kWhite);
}

TEST(GdiBitmaps, BlitsHonourMappingClipAndRotation) {
  Surface src = White(2, 1);
  SetPixel(src.hdc(), 0, 0, kRed);
  SetPixel(src.hdc(), 1, 0, kBlue);

  Surface scaled = White(8, 4);
  SetMapMode(scaled.hdc(), MM_ANISOTROPIC);
  SetViewportExtEx(scaled.hdc(), 2, 2);
  // The logical clip (0,0)-(2,1) scales by 2 to device columns 0..3 and rows 0..1.
  IntersectClipRect(scaled.hdc(), 0, 0, 2, 1);  // device 0..3 x 0..1
  // The 2x1 logical destination covers the same device area, so each source pixel fills a 2x2
  // block: red at columns 0..1, blue at 2..3.
  ASSERT_TRUE(BitBlt(scaled.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(scaled.At(1, 1), kRed);
  EXPECT_EQ(scaled.At(3, 0), kBlue);
  EXPECT_EQ(scaled.At(4, 0), kWhite);  // clipped

  Surface turned = White(4, 4);
  SetGraphicsMode(turned.hdc(), GM_ADVANCED);
  const XFORM quarter{0, 1, -1, 0, 2, 0};  // (x, y) -> (2 - y, x)
  SetWorldTransform(turned.hdc(), quarter);
  // Source pixel (0,0) spans x [0,1), y [0,1); under x' = 2 − y, y' = x it covers x' (1,2], y'
  // [0,1), device pixel (1,0). Source pixel (1,0) lands one row lower, at (1,1).
  ASSERT_TRUE(BitBlt(turned.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, SRCCOPY));
  EXPECT_EQ(turned.At(1, 0), kRed);
  EXPECT_EQ(turned.At(1, 1), kBlue);
  EXPECT_EQ(turned.At(0, 0), kWhite);
  EXPECT_EQ(turned.At(2, 0), kWhite);
}

TEST(GdiBitmaps, AlphaBlendWithConstantAndPerPixelAlpha) {
  Surface src = MakeSurface(2, 1, 32);
  // Premultiplied: opaque red, and blue at half alpha.
  reinterpret_cast<uint32_t*>(src.bitmap->Row(0))[0] = 0xFFFF0000;
  // Alpha 0x80 = 128 with blue 128, already multiplied by that alpha.
  reinterpret_cast<uint32_t*>(src.bitmap->Row(0))[1] = 0x80000080;
  Surface dst = White(2, 2);
  ASSERT_TRUE(AlphaBlend(dst.hdc(), 0, 0, 2, 1, src.hdc(), 0, 0, 2, 1,
                         BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
  EXPECT_EQ(dst.At(0, 0), kRed);
  // Premultiplied over white, each channel is src + 255 × (255 − 128) / 255 = src + 127: red 127,
  // green 127, blue 128 + 127 = 255.
  EXPECT_EQ(dst.At(1, 0), RGB(127, 127, 255));
  // Constant alpha 64 without AC_SRC_ALPHA scales the whole opaque red pixel.
  ASSERT_TRUE(AlphaBlend(dst.hdc(), 0, 1, 1, 1, src.hdc(), 0, 0, 1, 1,
                         BLENDFUNCTION{AC_SRC_OVER, 0, 64, 0}));
  // Red: 255 × 64/255 + 255 × 191/255 = 64 + 191 = 255; green and blue: 0 + 191 = 191.
  EXPECT_EQ(dst.At(0, 1), RGB(255, 191, 191));
  // A negative destination width is refused.
  EXPECT_FALSE(AlphaBlend(dst.hdc(), 0, 0, -1, 1, src.hdc(), 0, 0, 1, 1, BLENDFUNCTION{}));
}

}  // namespace
}  // namespace tessel::platform
