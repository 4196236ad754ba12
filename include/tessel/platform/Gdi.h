#pragma once
// Drawing on a DC: state, mapping, clipping, shapes, paths and device-independent bitmaps.
//
// Coordinates are logical: the world transform (GM_ADVANCED only) and then the window-to-viewport
// mapping turn them into device pixels. Shapes are aliased: a filled area takes the pixels whose
// centres lie inside it (an edge through a centre counts on the left and top sides only), so
// Rectangle and Ellipse leave out their right and bottom edges. One-pixel lines leave out their
// last pixel. Every pixel written goes through the DC's ROP2 and its clip region. Any coordinate
// is safe: work follows the pixels inside the surface, never the size of what was asked for.

#include <cstdint>
#include <span>

#include "tessel/Export.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/GdiObjects.h"
#include "tessel/platform/Region.h"
#include "tessel/platform/Types.h"

namespace tessel::platform {

// ---- Objects -----------------------------------------------------------------------------------

// Each returns the previous selection (what the DC had before, stock objects at first).
TESSEL_API HPEN SelectObject(HDC dc, HPEN pen);
TESSEL_API HBRUSH SelectObject(HDC dc, HBRUSH brush);
TESSEL_API HFONT SelectObject(HDC dc, HFONT font);
// Any kind; a palette is selected as SelectPalette does in the foreground.
TESSEL_API HGDIOBJ SelectObject(HDC dc, HGDIOBJ object);

// ---- State -------------------------------------------------------------------------------------

// Returns the new depth (1 for the first save), 0 on failure.
TESSEL_API int SaveDC(HDC dc);
// A positive level restores that save and drops those above it; a negative one counts back from
// the latest (-1: the latest). False when no such save exists.
TESSEL_API bool RestoreDC(HDC dc, int level);

// Each setter returns the previous value (0 on failure).
TESSEL_API int SetMapMode(HDC dc, int mode);
TESSEL_API int GetMapMode(HDC dc);
TESSEL_API bool SetWindowOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous = nullptr);
TESSEL_API bool SetViewportOrgEx(HDC dc, int32_t x, int32_t y, POINT* previous = nullptr);
// Extents count only under MM_ISOTROPIC and MM_ANISOTROPIC; a zero extent is refused.
TESSEL_API bool SetWindowExtEx(HDC dc, int32_t x, int32_t y, SIZE* previous = nullptr);
TESSEL_API bool SetViewportExtEx(HDC dc, int32_t x, int32_t y, SIZE* previous = nullptr);
TESSEL_API bool OffsetWindowOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* previous = nullptr);
TESSEL_API bool OffsetViewportOrgEx(HDC dc, int32_t dx, int32_t dy, POINT* previous = nullptr);
TESSEL_API bool ScaleWindowExtEx(HDC dc, int32_t xNum, int32_t xDenom, int32_t yNum, int32_t yDenom,
                                 SIZE* previous = nullptr);
TESSEL_API bool ScaleViewportExtEx(HDC dc, int32_t xNum, int32_t xDenom, int32_t yNum,
                                   int32_t yDenom, SIZE* previous = nullptr);
TESSEL_API bool GetWindowOrgEx(HDC dc, POINT* origin);
TESSEL_API bool GetWindowExtEx(HDC dc, SIZE* extent);
TESSEL_API bool GetViewportOrgEx(HDC dc, POINT* origin);
TESSEL_API bool GetViewportExtEx(HDC dc, SIZE* extent);

constexpr int MWT_IDENTITY = 1;
constexpr int MWT_LEFTMULTIPLY = 2;   // xform * world
constexpr int MWT_RIGHTMULTIPLY = 3;  // world * xform
TESSEL_API int SetGraphicsMode(HDC dc, int mode);
TESSEL_API int GetGraphicsMode(HDC dc);
// Refused (false) unless the DC is in GM_ADVANCED, or when the transform cannot be inverted or
// holds values that are not finite.
TESSEL_API bool SetWorldTransform(HDC dc, const XFORM& xform);
TESSEL_API bool ModifyWorldTransform(HDC dc, const XFORM* xform, int mode);
TESSEL_API bool GetWorldTransform(HDC dc, XFORM* xform);
// Device coordinates saturate at the 32-bit limits.
TESSEL_API bool LPtoDP(HDC dc, std::span<POINT> points);
TESSEL_API bool DPtoLP(HDC dc, std::span<POINT> points);

TESSEL_API int SetBkMode(HDC dc, int mode);
TESSEL_API int GetBkMode(HDC dc);
TESSEL_API COLORREF GetBkColor(HDC dc);
TESSEL_API COLORREF GetTextColor(HDC dc);
TESSEL_API int SetROP2(HDC dc, int mode);
TESSEL_API int GetROP2(HDC dc);
TESSEL_API int SetPolyFillMode(HDC dc, int mode);
TESSEL_API int GetPolyFillMode(HDC dc);
TESSEL_API int SetArcDirection(HDC dc, int direction);
TESSEL_API int GetArcDirection(HDC dc);
// Returns the previous alignment, or 0xFFFFFFFF (GDI_ERROR) on failure.
constexpr uint32_t GDI_ERROR = 0xFFFFFFFF;
TESSEL_API uint32_t SetTextAlign(HDC dc, uint32_t align);
TESSEL_API uint32_t GetTextAlign(HDC dc);
TESSEL_API int32_t SetTextCharacterExtra(HDC dc, int32_t extra);
TESSEL_API bool SetMiterLimit(HDC dc, float limit, float* previous = nullptr);
TESSEL_API bool MoveToEx(HDC dc, int32_t x, int32_t y, POINT* previous = nullptr);
TESSEL_API bool GetCurrentPositionEx(HDC dc, POINT* position);

// ---- Clipping (regions in device pixels, rectangles in logical units) ---------------------------

// Replaces the clip region with a copy of `region` (null: no clipping). Returns the region kind.
TESSEL_API int SelectClipRgn(HDC dc, HRGN region);
// Combines the clip region with `region` by RGN_ mode; a null region with RGN_COPY removes
// clipping.
TESSEL_API int ExtSelectClipRgn(HDC dc, HRGN region, int mode);
TESSEL_API int IntersectClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
TESSEL_API int ExcludeClipRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
TESSEL_API int OffsetClipRgn(HDC dc, int32_t dx, int32_t dy);
// Makes the current clip region (intersected with any earlier meta region) the meta region and
// clears the clip region: later clipping can only narrow it, and RestoreDC brings back the meta
// region that was saved.
TESSEL_API int SetMetaRgn(HDC dc);
// The bounds of what can be drawn, in logical units.
TESSEL_API int GetClipBox(HDC dc, RECT* box);
// Copies the clip region into `region`: 1 when there is one, 0 when there is none, -1 on error.
TESSEL_API int GetClipRgn(HDC dc, HRGN region);

// ---- Lines and shapes --------------------------------------------------------------------------

TESSEL_API bool LineTo(HDC dc, int32_t x, int32_t y);
TESSEL_API bool Polyline(HDC dc, std::span<const POINT> points);
TESSEL_API bool PolylineTo(HDC dc, std::span<const POINT> points);
// `counts` splits `points`; false when the counts need more points than given.
TESSEL_API bool PolyPolyline(HDC dc, std::span<const POINT> points,
                             std::span<const uint32_t> counts);
TESSEL_API bool Polygon(HDC dc, std::span<const POINT> points);
TESSEL_API bool PolyPolygon(HDC dc, std::span<const POINT> points, std::span<const int32_t> counts);
// Cubic Béziers: a start point and three points per curve (PolyBezierTo starts at the current
// position).
TESSEL_API bool PolyBezier(HDC dc, std::span<const POINT> points);
TESSEL_API bool PolyBezierTo(HDC dc, std::span<const POINT> points);
constexpr uint8_t PT_CLOSEFIGURE = 0x01;
constexpr uint8_t PT_LINETO = 0x02;
constexpr uint8_t PT_BEZIERTO = 0x04;
constexpr uint8_t PT_MOVETO = 0x06;
TESSEL_API bool PolyDraw(HDC dc, std::span<const POINT> points, std::span<const uint8_t> types);
TESSEL_API bool Rectangle(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
TESSEL_API bool RoundRect(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                          int32_t cornerWidth, int32_t cornerHeight);
TESSEL_API bool Ellipse(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom);
// Arcs of the ellipse in the rectangle, from the ray towards (xStart, yStart) to the ray towards
// (xEnd, yEnd), in the DC's arc direction.
TESSEL_API bool Arc(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
TESSEL_API bool ArcTo(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
TESSEL_API bool Chord(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                      int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
TESSEL_API bool Pie(HDC dc, int32_t left, int32_t top, int32_t right, int32_t bottom,
                    int32_t xStart, int32_t yStart, int32_t xEnd, int32_t yEnd);
// Degrees, counter-clockwise; a line from the current position to the arc's start comes first.
TESSEL_API bool AngleArc(HDC dc, int32_t x, int32_t y, uint32_t radius, float startAngle,
                         float sweepAngle);
// At a logical point; SetPixelV does not report the colour set.
TESSEL_API bool SetPixelV(HDC dc, int32_t x, int32_t y, COLORREF color);

// Fills with a brush, no outline (FillRect leaves out the right and bottom edges, in logical
// units).
TESSEL_API int FillRect(HDC dc, const RECT& rect, HBRUSH brush);
TESSEL_API int FrameRect(HDC dc, const RECT& rect, HBRUSH brush);
// Regions are in device pixels.
TESSEL_API bool FillRgn(HDC dc, HRGN region, HBRUSH brush);
TESSEL_API bool PaintRgn(HDC dc, HRGN region);  // with the selected brush
TESSEL_API bool InvertRgn(HDC dc, HRGN region);
// A border of width x height device pixels inside the region's edges.
TESSEL_API bool FrameRgn(HDC dc, HRGN region, HBRUSH brush, int32_t width, int32_t height);

// ---- Paths -------------------------------------------------------------------------------------

// Between BeginPath and EndPath the line and shape calls add to the path instead of drawing.
TESSEL_API bool BeginPath(HDC dc);
TESSEL_API bool EndPath(HDC dc);
TESSEL_API bool AbortPath(HDC dc);
TESSEL_API bool CloseFigure(HDC dc);
// These use up the closed path.
TESSEL_API bool StrokePath(HDC dc);
TESSEL_API bool FillPath(HDC dc);
TESSEL_API bool StrokeAndFillPath(HDC dc);
TESSEL_API bool SelectClipPath(HDC dc, int mode);
// These change the closed path in place: curves become lines; the outline a stroke with the
// selected pen would cover becomes the path.
TESSEL_API bool FlattenPath(HDC dc);
TESSEL_API bool WidenPath(HDC dc);

// ---- Device-independent bitmaps ----------------------------------------------------------------

// `info` holds a BITMAPINFOHEADER (or the 12-byte core header, or a longer V4/V5 header), its
// masks and its colour table (RGB quads, or with DIB_PAL_COLORS 16-bit indices into the DC's
// palette); `bits` the pixels (BI_RGB, BI_BITFIELDS, BI_RLE8, BI_RLE4). Returns the number of scan
// lines drawn, 0 when the header or the sizes are invalid.
TESSEL_API int32_t StretchDIBits(HDC dc, int32_t x, int32_t y, int32_t width, int32_t height,
                                 int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                                 std::span<const uint8_t> bits, std::span<const uint8_t> info,
                                 uint32_t usage, uint32_t rop);
// Unstretched; `bits` holds `lines` scan lines starting at scan line `startScan` (counted from the
// bottom of a bottom-up DIB).
TESSEL_API int32_t SetDIBitsToDevice(HDC dc, int32_t x, int32_t y, uint32_t width, uint32_t height,
                                     int32_t sx, int32_t sy, uint32_t startScan, uint32_t lines,
                                     std::span<const uint8_t> bits, std::span<const uint8_t> info,
                                     uint32_t usage);
// A bitmap made from a DIB as above (a DIB section of the DIB's own format, or a 32-bit one for
// run-length data and formats without a section of their own); null when invalid.
TESSEL_API std::unique_ptr<Bitmap> CreateDIBitmap(HDC dc, std::span<const uint8_t> info,
                                                  std::span<const uint8_t> bits, uint32_t usage);

constexpr uint8_t AC_SRC_OVER = 0x00;
constexpr uint8_t AC_SRC_ALPHA = 0x01;
struct TESSEL_API BLENDFUNCTION {
  uint8_t BlendOp = AC_SRC_OVER;
  uint8_t BlendFlags = 0;
  uint8_t SourceConstantAlpha = 255;
  uint8_t AlphaFormat = 0;  // AC_SRC_ALPHA: the source is 32-bit with premultiplied alpha
};
TESSEL_API bool AlphaBlend(HDC dst, int32_t x, int32_t y, int32_t width, int32_t height, HDC src,
                           int32_t sx, int32_t sy, int32_t sourceWidth, int32_t sourceHeight,
                           BLENDFUNCTION blend);

}  // namespace tessel::platform
