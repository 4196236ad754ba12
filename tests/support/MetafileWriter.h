#pragma once
// Builds enhanced and placeable Windows metafiles record by record, so that tests can state a
// drawing exactly and also write records that lie about their sizes, counts and offsets.

#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <vector>

#include "support/TestPicture.h"
#include "tessel/platform/Types.h"

namespace tessel::test {

// Record numbers as the formats define them, written out here rather than taken from the library
// so that a wrong number on either side shows.
namespace emr {
enum : uint32_t {
  kHeader = 1,
  kPolyBezier = 2,
  kPolygon = 3,
  kPolyline = 4,
  kPolyBezierTo = 5,
  kPolylineTo = 6,
  kPolyPolyline = 7,
  kPolyPolygon = 8,
  kSetWindowExtEx = 9,
  kSetWindowOrgEx = 10,
  kSetViewportExtEx = 11,
  kSetViewportOrgEx = 12,
  kEof = 14,
  kSetPixelV = 15,
  kSetMapMode = 17,
  kSetBkMode = 18,
  kSetPolyFillMode = 19,
  kSetRop2 = 20,
  kSetTextAlign = 22,
  kSetTextColor = 24,
  kSetBkColor = 25,
  kOffsetClipRgn = 26,
  kMoveToEx = 27,
  kExcludeClipRect = 29,
  kIntersectClipRect = 30,
  kScaleViewportExtEx = 31,
  kScaleWindowExtEx = 32,
  kSaveDC = 33,
  kRestoreDC = 34,
  kSetWorldTransform = 35,
  kModifyWorldTransform = 36,
  kSelectObject = 37,
  kCreatePen = 38,
  kCreateBrushIndirect = 39,
  kDeleteObject = 40,
  kEllipse = 42,
  kRectangle = 43,
  kRoundRect = 44,
  kArc = 45,
  kChord = 46,
  kPie = 47,
  kLineTo = 54,
  kBeginPath = 59,
  kEndPath = 60,
  kCloseFigure = 61,
  kFillPath = 62,
  kStrokeAndFillPath = 63,
  kStrokePath = 64,
  kSelectClipPath = 67,
  kGdiComment = 70,
  kFillRgn = 71,
  kExtSelectClipRgn = 75,
  kBitBlt = 76,
  kStretchBlt = 77,
  kStretchDIBits = 81,
  kExtCreateFontIndirectW = 82,
  kExtTextOutW = 84,
  kPolyBezier16 = 85,
  kPolygon16 = 86,
  kPolyline16 = 87,
  kPolyPolygon16 = 91,
  kCreateDibPatternBrushPt = 94,
  kExtCreatePen = 95,
  kAlphaBlend = 114,
};
}  // namespace emr

namespace meta {
enum : uint16_t {
  kSetBkMode = 0x0102,
  kSetMapMode = 0x0103,
  kSetPolyFillMode = 0x0106,
  kSaveDC = 0x001E,
  kRestoreDC = 0x0127,
  kSelectClipRegion = 0x012C,
  kSelectObject = 0x012D,
  kDibCreatePatternBrush = 0x0142,
  kDeleteObject = 0x01F0,
  kSetBkColor = 0x0201,
  kSetTextColor = 0x0209,
  kSetWindowOrg = 0x020B,
  kSetWindowExt = 0x020C,
  kScaleWindowExt = 0x0410,
  kSetViewportOrg = 0x020D,
  kSetViewportExt = 0x020E,
  kLineTo = 0x0213,
  kMoveTo = 0x0214,
  kFillRegion = 0x0228,
  kCreatePenIndirect = 0x02FA,
  kCreateFontIndirect = 0x02FB,
  kCreateBrushIndirect = 0x02FC,
  kPolygon = 0x0324,
  kPolyline = 0x0325,
  kIntersectClipRect = 0x0416,
  kEllipse = 0x0418,
  kRectangle = 0x041B,
  kSetPixel = 0x041F,
  kTextOut = 0x0521,
  kPolyPolygon = 0x0538,
  kEscape = 0x0626,
  kCreateRegion = 0x06FF,
  kStretchDib = 0x0F43,
  kDibBitBlt = 0x0940,
  kDibStretchBlt = 0x0B41,
  kSetDibToDev = 0x0D33,
  kExtTextOut = 0x0A32,
};
}  // namespace meta

// The little-endian fields of one record after its type and size (EMF) or function (WMF).
class RecordBytes {
 public:
  RecordBytes& U32(uint32_t v);
  RecordBytes& I32(int32_t v) { return U32(static_cast<uint32_t>(v)); }
  RecordBytes& U16(uint16_t v);
  RecordBytes& I16(int16_t v) { return U16(static_cast<uint16_t>(v)); }
  RecordBytes& F32(float v);
  RecordBytes& Bytes(std::span<const uint8_t> v);
  RecordBytes& Rect(const platform::RECT& r) {
    return I32(r.left).I32(r.top).I32(r.right).I32(r.bottom);
  }
  // Zero bytes up to a multiple of `unit`.
  RecordBytes& Pad(size_t unit);
  size_t Size() const { return bytes.size(); }

  std::vector<uint8_t> bytes;
};

struct EmfHeader {
  platform::RECT bounds{0, 0, 99, 99};   // device pixels
  platform::RECT frame{0, 0, 100, 100};  // 0.01 mm
  // The reference device: 1000 pixels on 10 mm, so that one pixel is 0.01 mm and the frame's
  // numbers are pixels too.
  int32_t devicePixelsX = 1000;
  int32_t devicePixelsY = 1000;
  int32_t deviceMmX = 10;
  int32_t deviceMmY = 10;
  uint16_t handles = 16;
};

class EmfWriter {
 public:
  explicit EmfWriter(EmfHeader header = {}) : header_(header) {}

  EmfWriter& Add(uint32_t type, const RecordBytes& fields);
  EmfWriter& Add(uint32_t type, std::initializer_list<int32_t> fields);
  // A record whose size field says `claimedSize` whatever it holds.
  EmfWriter& AddClaiming(uint32_t type, uint32_t claimedSize, const RecordBytes& fields);

  EmfWriter& CreatePen(uint32_t index, uint32_t style, int32_t width, platform::COLORREF color);
  EmfWriter& CreateBrush(uint32_t index, uint32_t style, platform::COLORREF color,
                         uint32_t hatch = 0);
  // A DIB pattern brush from a packed DIB (see PackedDibOf).
  EmfWriter& CreatePatternBrush(uint32_t index, std::span<const uint8_t> dib);
  EmfWriter& Select(uint32_t index) {
    return Add(emr::kSelectObject, {static_cast<int32_t>(index)});
  }
  EmfWriter& Delete(uint32_t index) {
    return Add(emr::kDeleteObject, {static_cast<int32_t>(index)});
  }
  EmfWriter& Rectangle(const platform::RECT& r) {
    return Add(emr::kRectangle, {r.left, r.top, r.right, r.bottom});
  }
  // The poly records: 32-bit points, or 16-bit ones for the *16 types.
  EmfWriter& Poly(uint32_t type, std::span<const platform::POINT> points);
  EmfWriter& PolyPoly(uint32_t type, std::span<const std::vector<platform::POINT>> shapes);
  EmfWriter& StretchDIBits(const platform::RECT& dest, const platform::RECT& source,
                           std::span<const uint8_t> dib, uint32_t rop = 0x00CC0020);
  // BITBLT, STRETCHBLT or ALPHABLEND (whose `rop` is the blend function's four bytes) from a
  // packed DIB, or without a source when `dib` is empty.
  EmfWriter& Blit(uint32_t type, const platform::RECT& dest, const platform::RECT& source,
                  std::span<const uint8_t> dib, uint32_t rop);
  EmfWriter& ClipRegion(uint32_t mode, std::span<const platform::RECT> rects);
  EmfWriter& Font(uint32_t index, int32_t height, const std::u16string& face, uint8_t charset = 0,
                  int32_t escapement = 0);
  EmfWriter& TextW(int32_t x, int32_t y, const std::u16string& text,
                   std::span<const int32_t> dx = {});
  EmfWriter& Comment(std::span<const uint8_t> data);

  // The header, the records and an end record, with the header's byte and record counts.
  std::vector<uint8_t> Finish() const;

 private:
  EmfHeader header_;
  std::vector<uint8_t> records_;
  uint32_t count_ = 0;
};

class WmfWriter {
 public:
  // A placeable metafile with this bounding box and units per inch.
  WmfWriter(platform::RECT box, uint16_t inch, uint16_t objects)
      : box_(box), inch_(inch), objects_(objects) {}

  // Parameters in the order they are stored (most records store them last argument first).
  WmfWriter& Add(uint16_t function, std::initializer_list<int16_t> params);
  WmfWriter& Add(uint16_t function, const RecordBytes& params);
  WmfWriter& Rectangle(const platform::RECT& r) {
    return Add(meta::kRectangle, {static_cast<int16_t>(r.bottom), static_cast<int16_t>(r.right),
                                  static_cast<int16_t>(r.top), static_cast<int16_t>(r.left)});
  }
  WmfWriter& CreateBrush(uint16_t style, platform::COLORREF color, uint16_t hatch = 0);
  WmfWriter& CreatePen(uint16_t style, int16_t width, platform::COLORREF color);

  std::vector<uint8_t> Finish() const;

 private:
  platform::RECT box_;
  uint16_t inch_;
  uint16_t objects_;
  std::vector<uint8_t> records_;
  uint32_t largest_ = 3;
};

// BITMAPINFOHEADER and pixels of a picture at 24 or 32 bits, bottom row first.
std::vector<uint8_t> PackedDibOf(const Picture& picture, uint16_t bitCount = 24);
// An 8-bit DIB with its colour table.
std::vector<uint8_t> PackedDibOf(const IndexedPicture& picture);

}  // namespace tessel::test
