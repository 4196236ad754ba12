#pragma once
// The software raster engine: block transfers between the bitmaps selected into DCs.
//
// Colour conversion follows the system: a monochrome device-dependent source turns 0 bits into
// the destination's text colour and 1 bits into its background colour; a colour source written
// to a monochrome device-dependent destination gives 1 where the pixel equals the source DC's
// background colour, else 0. Indexed destinations take the nearest colour of their table.
// Rectangles are clipped to both bitmaps. Negative widths or heights mirror.

#include <cstdint>

#include "tessel/Export.h"
#include "tessel/platform/DC.h"

namespace tessel::platform {

constexpr uint32_t SRCCOPY = 0x00CC0020;
constexpr uint32_t SRCPAINT = 0x00EE0086;  // OR
constexpr uint32_t SRCAND = 0x008800C6;
constexpr uint32_t SRCINVERT = 0x00660046;  // XOR
constexpr uint32_t NOTSRCCOPY = 0x00330008;
constexpr uint32_t DSTINVERT = 0x00550009;
constexpr uint32_t PATCOPY = 0x00F00021;
constexpr uint32_t BLACKNESS = 0x00000042;
constexpr uint32_t WHITENESS = 0x00FF0062;
constexpr uint32_t DSTCOPY = 0x00AA0029;  // keeps the destination

// A masked transfer's ROP4: `fore` where the mask bit is 1, `back` where it is 0.
constexpr uint32_t MAKEROP4(uint32_t fore, uint32_t back) {
  return ((back << 8) & 0xFF000000u) | fore;
}

TESSEL_API bool BitBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                       int32_t sx, int32_t sy, uint32_t rop);
// Stretches with the destination's stretch mode: COLORONCOLOR (and the two mono modes when
// enlarging) pick the nearest source pixel; HALFTONE averages the source pixels under each
// destination pixel.
TESSEL_API bool StretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                           int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                           uint32_t rop);
// Unstretched transfer through a monochrome mask (bit 1: `fore` operation, bit 0: `back`).
TESSEL_API bool MaskBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                        int32_t sx, int32_t sy, HBITMAP mask, int32_t mx, int32_t my,
                        uint32_t rop4);
// Stretched transfer through a monochrome mask (`mask` pixel (mx, my) goes with source pixel
// (sx, sy)): where the mask bit is 1 the destination stays, where it is 0 the source is taken.
// The result is in the destination's own format (colours, not bitwise index arithmetic). Under
// HALFTONE a shrinking transfer averages what each destination pixel covers of the source drawn
// over it; every other stretch mode takes the nearest pixel. At the same size it is MaskBlt.
TESSEL_API bool MaskedStretchBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height,
                                 HDC src, int32_t sx, int32_t sy, int32_t sourceWidth,
                                 int32_t sourceHeight, HBITMAP mask, int32_t mx, int32_t my);
// Stretched transfer that leaves the destination untouched wherever the source pixel (before
// stretching) has the colour `transparent`; the result equals building a mask of that colour and
// stretching through it with MaskedStretchBlt, stretch modes included.
TESSEL_API bool TransparentBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height,
                               HDC src, int32_t sx, int32_t sy, int32_t sourceWidth,
                               int32_t sourceHeight, COLORREF transparent);
// PATCOPY fills with the brush colour; BLACKNESS, WHITENESS and DSTINVERT as named.
TESSEL_API bool PatBlt(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, uint32_t rop);
TESSEL_API void FillRect(HDC dst, const RECT& rect, COLORREF color);
TESSEL_API COLORREF GetPixel(HDC dc, int32_t x, int32_t y);
TESSEL_API COLORREF SetPixel(HDC dc, int32_t x, int32_t y, COLORREF color);

}  // namespace tessel::platform
