// Playing enhanced metafile records into a DC. Every field is read through Fields, which never
// leaves the record; each handler checks the record's fixed size, and counts, offsets and object
// indices against what the record and the object table hold, and skips the record otherwise.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/MetafileFields.h"
#include "platform/MetafileMapping.h"
#include "platform/MetafileRecords.h"
#include "tessel/platform/EnhMetafile.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Text.h"

namespace tessel::platform {

namespace {

// Ternary ROP for pattern XOR destination, handled by PatternBlit as R2_XORPEN.
constexpr uint32_t PATINVERT = 0x005A0049;

// Fields of the header record that playback needs: the picture frame, the total byte count, the
// size of the object table, and the reference device's size in pixels and millimetres.
struct EnhHeader {
  RECT frame;  // 0.01 mm
  uint32_t bytes = 0;
  uint16_t handles = 0;
  ReferenceDevice device;
};

// Rejects data that does not start with a header record of at least kEnhHeaderSize bytes carrying
// the signature at 40. The declared record size must lie between the fixed size and the data
// length.
std::optional<EnhHeader> ReadHeader(std::span<const uint8_t> data) {
  const Fields f(data);
  if (f.U32(0) != EMR_HEADER || !f.Fits(0, kEnhHeaderSize, 1) || f.U32(40) != ENHMETA_SIGNATURE) {
    return std::nullopt;
  }
  const uint32_t size = f.U32(4);
  if (size < kEnhHeaderSize || size > data.size()) return std::nullopt;
  EnhHeader h;
  h.frame = {f.I32(24), f.I32(28), f.I32(32), f.I32(36)};
  h.bytes = f.U32(48);
  h.handles = f.U16(56);
  h.device = {f.I32(72), f.I32(76), f.I32(80), f.I32(84)};
  // PlaybackFor divides by these, so zero or negative device sizes reject the file.
  if (h.device.pixelsX <= 0 || h.device.pixelsY <= 0 || h.device.millimetresX <= 0 ||
      h.device.millimetresY <= 0) {
    return std::nullopt;
  }
  return h;
}

// The frame, in reference-device pixels, onto the destination rectangle (both inclusive).
Playback PlaybackFor(const EnhHeader& h, const RECT& rect) {
  // Converts 0.01 mm units to reference pixels. For example, 21000 (210 mm) on a device 1000 px
  // over 200 mm gives 21000·1000/20000 = 1050.
  auto pixels = [](int32_t v, int32_t devicePixels, int32_t millimetres) {
    return static_cast<double>(v) * devicePixels / (static_cast<double>(millimetres) * 100);
  };
  const double left = pixels(h.frame.left, h.device.pixelsX, h.device.millimetresX);
  const double right = pixels(h.frame.right, h.device.pixelsX, h.device.millimetresX);
  const double top = pixels(h.frame.top, h.device.pixelsY, h.device.millimetresY);
  const double bottom = pixels(h.frame.bottom, h.device.pixelsY, h.device.millimetresY);
  Playback p;
  // A frame from 0 to 1050 played into a rect from 0 to 525 gives scale 0.5, and the offset then
  // puts frame.left on rect.left. A frame of zero width or height keeps scale 1 instead of
  // dividing by zero.
  p.scaleX = right != left ? (static_cast<double>(rect.right) - rect.left) / (right - left) : 1;
  p.scaleY = bottom != top ? (static_cast<double>(rect.bottom) - rect.top) / (bottom - top) : 1;
  p.offsetX = rect.left - left * p.scaleX;
  p.offsetY = rect.top - top * p.scaleY;
  return p;
}

using Object = std::variant<std::monostate, std::unique_ptr<Pen>, std::unique_ptr<Brush>,
                            std::unique_ptr<Font>, std::unique_ptr<Palette>>;

class Player {
 public:
  // The object table has one slot per header handle. Slot 0 is never handed out, so a file with
  // handles h can use indices 1 to h−1.
  Player(HDC dc, const EnhHeader& header, const RECT& rect)
      : dc_(dc),
        device_(header.device),
        playback_(PlaybackFor(header, rect)),
        objects_(header.handles) {}

  // Begin must come before any Play and End once after them; End rolls the DC back to the level
  // Begin saved.
  void Begin();
  void End();
  void Play(const Fields& r, uint32_t type);

 private:
  void State(const Fields& r, uint32_t type);
  void Objects(const Fields& r, uint32_t type);
  void Shapes(const Fields& r, uint32_t type);
  void Regions(const Fields& r, uint32_t type);
  void Bitmaps(const Fields& r, uint32_t type);
  void Text(const Fields& r, uint32_t type);

  // Recomputes the DC's page mapping from the metafile's mapping, the reference device and the
  // playback scale. It is called after every change to mapping_ so the DC never lags behind.
  void PushMapping() { ApplyMapping(dc_, ToDevice(mapping_, device_, playback_)); }
  // Index 0 and indices past the table give null, which every handler treats as "skip".
  Object* Slot(uint32_t index) {
    return index != 0 && index < objects_.size() ? &objects_[index] : nullptr;
  }
  HBRUSH BrushAt(uint32_t index);
  void SelectAt(uint32_t index);
  void Poly(const Fields& r, uint32_t type, bool small);
  void PolyPoly(const Fields& r, uint32_t type, bool small);
  void PolyDrawRecord(const Fields& r, bool small);
  std::unique_ptr<Region> RegionData(const Fields& r, size_t sizeOffset, size_t dataOffset,
                                     const XFORM& xform);
  XFORM LogicalToDevice();
  void Blit(const Fields& r, uint32_t type);
  void PatternBlit(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop);
  std::vector<uint8_t> PackedDib(const Fields& r, size_t fields);

  HDC dc_;
  ReferenceDevice device_;
  Playback playback_;
  std::vector<Object> objects_;
  MetafileMapping mapping_;
  // One entry per SaveDC record that succeeded, so entry k matches DC level baseLevel_+k+1.
  std::vector<MetafileMapping> saved_;
  // DC level saved in Begin; 0 when that save failed.
  int baseLevel_ = 0;
};

// Points of a poly record from `offset` on, 16 or 32 bits a coordinate; nothing when the record
// does not hold `count` of them.
std::optional<std::vector<POINT>> ReadPoints(const Fields& r, size_t offset, size_t count,
                                             bool small) {
  // Checks that count points of 4 or 8 bytes each lie inside the record before anything is read.
  if (!r.Fits(offset, count, small ? 4 : 8)) return std::nullopt;
  std::vector<POINT> points(count);
  for (size_t i = 0; i < count; ++i) {
    if (small) {
      points[i] = {r.I16(offset + 4 * i), r.I16(offset + 4 * i + 2)};
    } else {
      points[i] = {r.I32(offset + 8 * i), r.I32(offset + 8 * i + 4)};
    }
  }
  return points;
}

// Transforms built here from doubles stay within what a float holds.
float ToFloat(double v) {
  constexpr double kLimit = std::numeric_limits<float>::max();
  return static_cast<float>(std::clamp(v, -kLimit, kLimit));
}

// A border width in device pixels: at least 1, at most 2^20.
int32_t BorderPixels(int32_t logical, double scale) {
  // For example, logical 3 at scale 0.5 gives lround(1.5) = 2. The absolute value keeps a flipped
  // axis from giving a negative width.
  return static_cast<int32_t>(std::lround(std::clamp(std::abs(logical * scale), 1.0, 1048576.0)));
}

XFORM ReadXform(const Fields& r, size_t offset) {
  // Six floats in eM11, eM12, eM21, eM22, eDx, eDy order.
  return {r.F32(offset),      r.F32(offset + 4),  r.F32(offset + 8),
          r.F32(offset + 12), r.F32(offset + 16), r.F32(offset + 20)};
}

void Player::Begin() {
  // Saved first so that End undoes every state change the records make.
  baseLevel_ = SaveDC(dc_);
  // The clipping the DC has bounds everything the metafile clips to, and a record that selects
  // no clip region goes back to it.
  SetMetaRgn(dc_);
  // Advanced mode lets the world-transform records take effect, and the identity clears any
  // transform the caller left.
  SetGraphicsMode(dc_, GM_ADVANCED);
  ModifyWorldTransform(dc_, nullptr, MWT_IDENTITY);
  // Puts the initial MM_TEXT-style mapping of mapping_ in place before the first record.
  PushMapping();
}

void Player::End() {
  // Skipped when Begin's save failed, since there is no level to return to.
  if (baseLevel_ > 0) RestoreDC(dc_, baseLevel_);
}

void Player::Play(const Fields& r, uint32_t type) {
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYGON:
    case EMR_POLYLINE:
    case EMR_POLYBEZIERTO:
    case EMR_POLYLINETO:
      return Poly(r, type, false);
    case EMR_POLYBEZIER16:
    case EMR_POLYGON16:
    case EMR_POLYLINE16:
    case EMR_POLYBEZIERTO16:
    case EMR_POLYLINETO16:
      return Poly(r, type, true);
    case EMR_POLYPOLYLINE:
    case EMR_POLYPOLYGON:
      return PolyPoly(r, type, false);
    case EMR_POLYPOLYLINE16:
    case EMR_POLYPOLYGON16:
      return PolyPoly(r, type, true);
    case EMR_POLYDRAW:
    case EMR_POLYDRAW16:
      return PolyDrawRecord(r, type == EMR_POLYDRAW16);
    case EMR_SELECTOBJECT:
    case EMR_DELETEOBJECT:
    case EMR_CREATEPEN:
    case EMR_EXTCREATEPEN:
    case EMR_CREATEBRUSHINDIRECT:
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH:
    case EMR_EXTCREATEFONTINDIRECTW:
    case EMR_CREATEPALETTE:
    case EMR_SETPALETTEENTRIES:
    case EMR_SELECTPALETTE:
    case EMR_REALIZEPALETTE:
      return Objects(r, type);
    case EMR_ANGLEARC:
    case EMR_ELLIPSE:
    case EMR_RECTANGLE:
    case EMR_ROUNDRECT:
    case EMR_ARC:
    case EMR_ARCTO:
    case EMR_CHORD:
    case EMR_PIE:
    case EMR_LINETO:
    case EMR_SETPIXELV:
    case EMR_BEGINPATH:
    case EMR_ENDPATH:
    case EMR_CLOSEFIGURE:
    case EMR_FILLPATH:
    case EMR_STROKEANDFILLPATH:
    case EMR_STROKEPATH:
    case EMR_FLATTENPATH:
    case EMR_WIDENPATH:
    case EMR_ABORTPATH:
      return Shapes(r, type);
    case EMR_FILLRGN:
    case EMR_FRAMERGN:
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
    case EMR_EXTSELECTCLIPRGN:
      return Regions(r, type);
    case EMR_BITBLT:
    case EMR_STRETCHBLT:
    case EMR_MASKBLT:
    case EMR_SETDIBITSTODEVICE:
    case EMR_STRETCHDIBITS:
    case EMR_ALPHABLEND:
    case EMR_TRANSPARENTBLT:
      return Bitmaps(r, type);
    case EMR_EXTTEXTOUTA:
    case EMR_EXTTEXTOUTW:
      return Text(r, type);
    case EMR_GDICOMMENT:
      // EMF+ records ride in comments; a dual file's GDI records follow them and are what plays.
      return;
    default:
      // DC state; escapes and records without a counterpart here are skipped there.
      return State(r, type);
  }
}

void Player::State(const Fields& r, uint32_t type) {
  // Whether the record holds one or two 32-bit parameters after its 8-byte type and size.
  const bool one = r.Size() >= 12;
  const bool two = r.Size() >= 16;
  switch (type) {
    case EMR_SETMAPMODE:
      // The mapping setters report whether anything changed, and only then is the DC updated.
      if (one && mapping_.SetMode(r.I32(8), device_)) PushMapping();
      return;
    case EMR_SETWINDOWEXTEX:
      if (two && mapping_.SetWindowExt(r.I32(8), r.I32(12))) PushMapping();
      return;
    case EMR_SETVIEWPORTEXTEX:
      if (two && mapping_.SetViewportExt(r.I32(8), r.I32(12))) PushMapping();
      return;
    case EMR_SETWINDOWORGEX:
      if (!two) return;
      mapping_.windowOrg = {r.I32(8), r.I32(12)};
      return PushMapping();
    case EMR_SETVIEWPORTORGEX:
      if (!two) return;
      mapping_.viewportOrg = {r.I32(8), r.I32(12)};
      return PushMapping();
    case EMR_SCALEVIEWPORTEXTEX:
    case EMR_SCALEWINDOWEXTEX: {
      if (r.Size() < 24) return;
      const int32_t xNum = r.I32(8), xDenom = r.I32(12), yNum = r.I32(16), yDenom = r.I32(20);
      const bool changed = type == EMR_SCALEWINDOWEXTEX
                               ? mapping_.ScaleWindowExt(xNum, xDenom, yNum, yDenom)
                               : mapping_.ScaleViewportExt(xNum, xDenom, yNum, yDenom);
      if (changed) PushMapping();
      return;
    }
    case EMR_SAVEDC:
      // The mapping is pushed only when the DC save succeeded, keeping saved_ in step with the
      // DC's levels.
      if (SaveDC(dc_) > 0) saved_.push_back(mapping_);
      return;
    case EMR_RESTOREDC: {
      // Only the metafile's own saves can be restored, counted back from the latest.
      const int32_t which = one ? r.I32(8) : 0;
      const auto depth = static_cast<int64_t>(saved_.size());
      // Negative values count back from the latest save, positive ones are 1-based from the first.
      // For example, with 3 saves, −1 gives target 2 and 2 gives target 1. Zero, and values
      // pointing outside the metafile's saves, are ignored.
      const int64_t target = which < 0 ? depth + which : int64_t{which} - 1;
      if (which == 0 || target < 0 || target >= depth) return;
      RestoreDC(dc_, baseLevel_ + static_cast<int>(target) + 1);
      mapping_ = saved_[static_cast<size_t>(target)];
      // The restored save and every later one are dropped, as the DC drops them.
      saved_.resize(static_cast<size_t>(target));
      return;
    }
    case EMR_SETWORLDTRANSFORM:
      if (r.Size() >= 32) SetWorldTransform(dc_, ReadXform(r, 8));
      return;
    case EMR_MODIFYWORLDTRANSFORM: {
      if (r.Size() < 36) return;
      const XFORM xform = ReadXform(r, 8);
      const int mode = r.I32(32);
      constexpr int kSet = 4;  // MWT_SET: as SetWorldTransform
      if (mode == kSet) {
        SetWorldTransform(dc_, xform);
      } else if (mode >= MWT_IDENTITY && mode <= MWT_RIGHTMULTIPLY) {
        ModifyWorldTransform(dc_, &xform, mode);
      }
      return;
    }
    case EMR_SETBKMODE:
      if (one) SetBkMode(dc_, r.I32(8));
      return;
    case EMR_SETPOLYFILLMODE:
      if (one) SetPolyFillMode(dc_, r.I32(8));
      return;
    case EMR_SETROP2:
      if (one) SetROP2(dc_, r.I32(8));
      return;
    case EMR_SETSTRETCHBLTMODE:
      if (one) SetStretchBltMode(dc_, r.I32(8));
      return;
    case EMR_SETTEXTALIGN:
      if (one) SetTextAlign(dc_, r.U32(8));
      return;
    case EMR_SETTEXTCOLOR:
      if (one) SetTextColor(dc_, r.U32(8));
      return;
    case EMR_SETBKCOLOR:
      if (one) SetBkColor(dc_, r.U32(8));
      return;
    case EMR_SETARCDIRECTION:
      if (one) SetArcDirection(dc_, r.I32(8));
      return;
    case EMR_SETMITERLIMIT: {
      if (!one) return;
      // A whole number by the format; some writers store the float itself.
      const uint32_t value = r.U32(8);
      // For example, 10 reads as 10.0f, while anything above 0xFFFFFF is read as the float's own
      // bits.
      const float limit = value > 0xFFFFFF ? r.F32(8) : static_cast<float>(value);
      if (std::isfinite(limit)) SetMiterLimit(dc_, limit);
      return;
    }
    case EMR_SETBRUSHORGEX:
      // Device units of the reference device.
      if (two) {
        // Scaled and offset by the playback like clip regions. Clamping to ±1e9 before rounding
        // keeps the result inside int32.
        SetBrushOrgEx(dc_, {static_cast<int32_t>(std::lround(std::clamp(
                                r.I32(8) * playback_.scaleX + playback_.offsetX, -1e9, 1e9))),
                            static_cast<int32_t>(std::lround(std::clamp(
                                r.I32(12) * playback_.scaleY + playback_.offsetY, -1e9, 1e9)))});
      }
      return;
    case EMR_MOVETOEX:
      if (two) MoveToEx(dc_, r.I32(8), r.I32(12));
      return;
    case EMR_OFFSETCLIPRGN:
      if (two) OffsetClipRgn(dc_, r.I32(8), r.I32(12));
      return;
    case EMR_INTERSECTCLIPRECT:
    case EMR_EXCLUDECLIPRECT:
      if (r.Size() < 24) return;
      if (type == EMR_INTERSECTCLIPRECT) {
        IntersectClipRect(dc_, r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      } else {
        ExcludeClipRect(dc_, r.I32(8), r.I32(12), r.I32(16), r.I32(20));
      }
      return;
    case EMR_SELECTCLIPPATH:
      if (one) SelectClipPath(dc_, r.I32(8));
      return;
    case EMR_SETMETARGN:
      SetMetaRgn(dc_);
      return;
    default:
      return;
  }
}

HBRUSH Player::BrushAt(uint32_t index) {
  // With the stock flag set, the remaining bits name a stock object, and only a stock brush is
  // returned.
  if (index & ENHMETA_STOCK_OBJECT) {
    const HGDIOBJ stock = GetStockObject(static_cast<int>(index & ~ENHMETA_STOCK_OBJECT));
    const HBRUSH* brush = std::get_if<HBRUSH>(&stock);
    return brush ? *brush : nullptr;
  }
  Object* slot = Slot(index);
  auto* brush = slot ? std::get_if<std::unique_ptr<Brush>>(slot) : nullptr;
  return brush ? brush->get() : nullptr;
}

void Player::SelectAt(uint32_t index) {
  if (index & ENHMETA_STOCK_OBJECT) {
    const HGDIOBJ stock = GetStockObject(static_cast<int>(index & ~ENHMETA_STOCK_OBJECT));
    // An index with no stock object behind it comes back as monostate and selects nothing.
    if (!std::holds_alternative<std::monostate>(stock)) SelectObject(dc_, stock);
    return;
  }
  Object* slot = Slot(index);
  if (!slot) return;
  std::visit(
      [&](auto& object) {
        using T = std::decay_t<decltype(object)>;
        // Palettes go through SelectPalette, and empty slots are left alone.
        if constexpr (std::is_same_v<T, std::unique_ptr<Palette>>) {
          SelectPalette(dc_, object.get(), false);
        } else if constexpr (!std::is_same_v<T, std::monostate>) {
          SelectObject(dc_, object.get());
        }
      },
      *slot);
}

// A DIB kept by a record as header and bits at two offsets, made into one packed DIB; `fields`
// is where the record keeps offset and size of each.
std::vector<uint8_t> Player::PackedDib(const Fields& r, size_t fields) {
  const std::span<const uint8_t> info = r.Sub(r.U32(fields), r.U32(fields + 4));
  const std::span<const uint8_t> bits = r.Sub(r.U32(fields + 8), r.U32(fields + 12));
  // Without a header there is no DIB, and callers skip the record on the empty result.
  if (info.empty()) return {};
  std::vector<uint8_t> dib(info.begin(), info.end());
  dib.insert(dib.end(), bits.begin(), bits.end());
  return dib;
}

void Player::Objects(const Fields& r, uint32_t type) {
  // REALIZEPALETTE carries no index, so it is handled before the size check.
  if (type == EMR_REALIZEPALETTE) {
    RealizePalette(dc_);
    return;
  }
  const uint32_t index = r.U32(8);
  if (r.Size() < 12) return;
  switch (type) {
    case EMR_SELECTOBJECT:
      return SelectAt(index);
    case EMR_SELECTPALETTE:
      // The stock default palette maps to DefaultPalette, not to a stock-object lookup.
      if (index == (ENHMETA_STOCK_OBJECT | DEFAULT_PALETTE)) {
        SelectPalette(dc_, DefaultPalette(), false);
      } else {
        SelectAt(index);
      }
      return;
    case EMR_DELETEOBJECT:
      if (Object* slot = Slot(index)) {
        // The DC keeps copies of pens, brushes and fonts; a palette it still points at is
        // replaced by the default one first.
        auto* palette = std::get_if<std::unique_ptr<Palette>>(slot);
        if (palette && dc_->palette == palette->get()) SelectPalette(dc_, DefaultPalette(), false);
        *slot = {};
      }
      return;
    case EMR_SETPALETTEENTRIES: {
      Object* slot = Slot(index);
      auto* palette = slot ? std::get_if<std::unique_ptr<Palette>>(slot) : nullptr;
      const uint32_t start = r.U32(12);
      const uint32_t count = r.U32(16);
      // The entries must fit in the record. The loop stops at the end of the palette: with 256
      // entries, start 250 and count 10, only 6 are written.
      if (!palette || r.Size() < 20 || !r.Fits(20, count, 4)) return;
      std::vector<PALETTEENTRY>& entries = (*palette)->entries;
      for (uint32_t i = 0; i < count && start < entries.size() && i < entries.size() - start; ++i) {
        const size_t at = 20 + 4 * size_t{i};
        entries[start + i] = {r.Bytes()[at], r.Bytes()[at + 1], r.Bytes()[at + 2],
                              r.Bytes()[at + 3]};
      }
      return;
    }
    default:
      break;
  }
  // The creation records need a usable slot, and a bad index leaves the table untouched.
  Object* slot = Slot(index);
  if (!slot) return;
  Object made;
  switch (type) {
    case EMR_CREATEPEN:
      if (r.Size() < 28) return;
      // Style, width as a point (x used), colour.
      if (auto pen = CreatePenIndirect({r.U32(12), {r.I32(16), r.I32(20)}, r.U32(24)})) {
        made = std::move(pen);
      }
      break;
    case EMR_EXTCREATEPEN: {
      if (r.Size() < 52) return;
      const uint32_t style = r.U32(28);
      const uint32_t width = r.U32(32);
      const LOGBRUSH brush{r.U32(36), r.U32(40), r.I32(44)};
      const uint32_t count = r.U32(48);
      std::vector<uint32_t> entries;
      if (r.Fits(52, count, 4)) {
        // Takes the style entries only when all of them fit, and at most 16 of them.
        for (uint32_t i = 0; i < count && i < 16; ++i) entries.push_back(r.U32(52 + 4 * size_t{i}));
      }
      auto pen = ExtCreatePen(style, width, brush, entries);
      // A pen the system would refuse (a pattern pen, say) draws in its colour.
      if (!pen) {
        // The fallback keeps only the line style and caps the width at 2^20.
        pen = CreatePen(style & PS_STYLE_MASK, static_cast<int32_t>(std::min(width, 1u << 20)),
                        brush.lbColor);
      }
      if (pen) made = std::move(pen);
      break;
    }
    case EMR_CREATEBRUSHINDIRECT: {
      if (r.Size() < 24) return;
      const LOGBRUSH logBrush{r.U32(12), r.U32(16), r.I32(20)};
      auto brush = CreateBrushIndirect(logBrush);
      // A brush the system refuses falls back to a solid brush of its colour.
      if (!brush) brush = CreateSolidBrush(logBrush.lbColor);
      if (brush) made = std::move(brush);
      break;
    }
    case EMR_CREATEDIBPATTERNBRUSHPT:
    case EMR_CREATEMONOBRUSH: {
      if (r.Size() < 32) return;
      const std::vector<uint8_t> dib = PackedDib(r, 16);
      if (dib.empty()) return;
      std::unique_ptr<Brush> brush;
      if (type == EMR_CREATEMONOBRUSH) {
        // A monochrome pattern draws in the DC's text and background colours.
        auto bitmap = CreateDIBitmap(dc_, r.Sub(r.U32(16), r.U32(20)), r.Sub(r.U32(24), r.U32(28)),
                                     r.U32(12));
        // Marking the 1-bit bitmap as not a DIB is what makes the pattern take the DC's colours.
        if (bitmap && bitmap->bitsPerPixel == 1) bitmap->isDIB = false;
        if (bitmap) brush = CreatePatternBrush(bitmap.get());
      } else {
        brush = CreateDIBPatternBrushPt(dib, r.U32(12), dc_);
      }
      if (brush) made = std::move(brush);
      break;
    }
    case EMR_EXTCREATEFONTINDIRECTW: {
      if (r.Size() < 104) return;
      LOGFONTW font;
      font.lfHeight = r.I32(12);
      font.lfWidth = r.I32(16);
      font.lfEscapement = r.I32(20);
      font.lfOrientation = r.I32(24);
      font.lfWeight = r.I32(28);
      // Eight style bytes at 32 to 39 in LOGFONT order, then LF_FACESIZE (32) UTF-16 units from
      // 40. That ends at 104, the size checked above.
      const std::span<const uint8_t> styles = r.Sub(32, 8);
      font.lfItalic = styles[0];
      font.lfUnderline = styles[1];
      font.lfStrikeOut = styles[2];
      font.lfCharSet = styles[3];
      font.lfOutPrecision = styles[4];
      font.lfClipPrecision = styles[5];
      font.lfQuality = styles[6];
      font.lfPitchAndFamily = styles[7];
      for (size_t i = 0; i < LF_FACESIZE; ++i) font.lfFaceName[i] = r.U16(40 + 2 * i);
      if (auto created = CreateFontIndirectW(font)) made = std::move(created);
      break;
    }
    case EMR_CREATEPALETTE: {
      // The 16-bit entry count sits at 14, and the 4-byte entries start at 16.
      const uint16_t count = r.U16(14);
      if (r.Size() < 16 || !r.Fits(16, count, 4)) return;
      std::vector<PALETTEENTRY> entries(count);
      for (size_t i = 0; i < count; ++i) {
        const std::span<const uint8_t> e = r.Sub(16 + 4 * i, 4);
        entries[i] = {e[0], e[1], e[2], e[3]};
      }
      if (auto palette = CreatePalette(entries)) made = std::move(palette);
      break;
    }
    default:
      return;
  }
  // A slot in use is freed first, as deleting it would; an object that could not be made leaves
  // the slot empty, so selecting it later changes nothing.
  if (auto* palette = std::get_if<std::unique_ptr<Palette>>(slot)) {
    if (dc_->palette == palette->get()) SelectPalette(dc_, DefaultPalette(), false);
  }
  *slot = std::move(made);
}

void Player::Poly(const Fields& r, uint32_t type, bool small) {
  // 28 bytes are needed up to the count at 24, and the points follow it. The 16 bytes from 8 go
  // unread here.
  if (r.Size() < 28) return;
  const auto points = ReadPoints(r, 28, r.U32(24), small);
  if (!points) return;
  switch (type) {
    case EMR_POLYBEZIER:
    case EMR_POLYBEZIER16:
      PolyBezier(dc_, *points);
      return;
    case EMR_POLYGON:
    case EMR_POLYGON16:
      Polygon(dc_, *points);
      return;
    case EMR_POLYLINE:
    case EMR_POLYLINE16:
      Polyline(dc_, *points);
      return;
    case EMR_POLYBEZIERTO:
    case EMR_POLYBEZIERTO16:
      PolyBezierTo(dc_, *points);
      return;
    default:
      // Only POLYLINETO reaches the default case.
      PolylineTo(dc_, *points);
      return;
  }
}

void Player::PolyPoly(const Fields& r, uint32_t type, bool small) {
  if (r.Size() < 32) return;
  const uint32_t shapes = r.U32(24);
  const uint32_t total = r.U32(28);
  // The per-shape counts follow at 32. Summing in 64 bits means the check against total cannot
  // wrap. For example, counts 3 and 4 need total 7.
  if (!r.Fits(32, shapes, 4)) return;
  std::vector<uint32_t> counts(shapes);
  uint64_t sum = 0;
  for (uint32_t i = 0; i < shapes; ++i) {
    counts[i] = r.U32(32 + 4 * size_t{i});
    sum += counts[i];
  }
  if (sum != total) return;
  const auto points = ReadPoints(r, 32 + 4 * size_t{shapes}, total, small);
  if (!points) return;
  if (type == EMR_POLYPOLYLINE || type == EMR_POLYPOLYLINE16) {
    PolyPolyline(dc_, *points, counts);
  } else {
    // PolyPolygon takes signed counts, so a count above INT32_MAX comes out negative here and
    // drops the record.
    const std::vector<int32_t> signedCounts(counts.begin(), counts.end());
    for (int32_t count : signedCounts) {
      if (count < 0) return;
    }
    PolyPolygon(dc_, *points, signedCounts);
  }
}

// Points, then a type byte for each.
void Player::PolyDrawRecord(const Fields& r, bool small) {
  if (r.Size() < 28) return;
  const uint32_t count = r.U32(24);
  const auto points = ReadPoints(r, 28, count, small);
  if (!points) return;
  // One type byte per point, straight after the points.
  const std::span<const uint8_t> types = r.Sub(28 + size_t{count} * (small ? 4 : 8), count);
  if (types.size() != count) return;
  PolyDraw(dc_, *points, types);
}

void Player::Shapes(const Fields& r, uint32_t type) {
  // Whether the record holds a bounding box (through 24) or a box plus two arc points (through
  // 40).
  const bool box = r.Size() >= 24;
  const bool arc = r.Size() >= 40;
  const int32_t a = r.I32(8), b = r.I32(12), c = r.I32(16), d = r.I32(20);
  switch (type) {
    case EMR_ANGLEARC: {
      if (r.Size() < 28) return;
      // Centre a, b; the radius is the unsigned value at 16, and the start and sweep angles are
      // floats at 20 and 24. Non-finite angles skip the record.
      const float start = r.F32(20);
      const float sweep = r.F32(24);
      if (std::isfinite(start) && std::isfinite(sweep))
        AngleArc(dc_, a, b, r.U32(16), start, sweep);
      return;
    }
    case EMR_ELLIPSE:
      if (box) Ellipse(dc_, a, b, c, d);
      return;
    case EMR_RECTANGLE:
      if (box) Rectangle(dc_, a, b, c, d);
      return;
    case EMR_ROUNDRECT:
      if (r.Size() >= 32) RoundRect(dc_, a, b, c, d, r.I32(24), r.I32(28));
      return;
    case EMR_ARC:
      if (arc) Arc(dc_, a, b, c, d, r.I32(24), r.I32(28), r.I32(32), r.I32(36));
      return;
    case EMR_ARCTO:
      if (arc) ArcTo(dc_, a, b, c, d, r.I32(24), r.I32(28), r.I32(32), r.I32(36));
      return;
    case EMR_CHORD:
      if (arc) Chord(dc_, a, b, c, d, r.I32(24), r.I32(28), r.I32(32), r.I32(36));
      return;
    case EMR_PIE:
      if (arc) Pie(dc_, a, b, c, d, r.I32(24), r.I32(28), r.I32(32), r.I32(36));
      return;
    case EMR_LINETO:
      if (r.Size() >= 16) LineTo(dc_, a, b);
      return;
    case EMR_SETPIXELV:
      if (r.Size() >= 20) SetPixelV(dc_, a, b, r.U32(16));
      return;
    case EMR_BEGINPATH:
      BeginPath(dc_);
      return;
    case EMR_ENDPATH:
      EndPath(dc_);
      return;
    case EMR_CLOSEFIGURE:
      CloseFigure(dc_);
      return;
    case EMR_FILLPATH:
      FillPath(dc_);
      return;
    case EMR_STROKEANDFILLPATH:
      StrokeAndFillPath(dc_);
      return;
    case EMR_STROKEPATH:
      StrokePath(dc_);
      return;
    case EMR_FLATTENPATH:
      FlattenPath(dc_);
      return;
    case EMR_WIDENPATH:
      WidenPath(dc_);
      return;
    default:
      // Only ABORTPATH gets here, since Play sends no other unlisted type.
      AbortPath(dc_);
      return;
  }
}

// Logical units to device pixels as the DC maps them now: the world transform, then the page.
XFORM Player::LogicalToDevice() {
  XFORM world;
  GetWorldTransform(dc_, &world);
  POINT wo, vo;
  SIZE we, ve;
  GetWindowOrgEx(dc_, &wo);
  GetWindowExtEx(dc_, &we);
  GetViewportOrgEx(dc_, &vo);
  GetViewportExtEx(dc_, &ve);
  // Viewport extent over window extent, or 1 when the window extent is zero. For example, window
  // org 100, ext 200 with viewport org 0, ext 400 gives sx 2 and dx −200, so logical 100 lands on
  // 0.
  const double sx = we.cx ? static_cast<double>(ve.cx) / we.cx : 1;
  const double sy = we.cy ? static_cast<double>(ve.cy) / we.cy : 1;
  const double dx = vo.x - wo.x * sx;
  const double dy = vo.y - wo.y * sy;
  return {ToFloat(world.eM11 * sx), ToFloat(world.eM12 * sy),     ToFloat(world.eM21 * sx),
          ToFloat(world.eM22 * sy), ToFloat(world.eDx * sx + dx), ToFloat(world.eDy * sy + dy)};
}

// The RGNDATA of a region record (its size at `sizeOffset`, the data at `dataOffset`), mapped
// through `xform`; null when the data do not hold what their header says.
std::unique_ptr<Region> Player::RegionData(const Fields& r, size_t sizeOffset, size_t dataOffset,
                                           const XFORM& xform) {
  // Reads an RGNDATA header with its size at 0 and the rectangle count at 8, followed by 16-byte
  // rectangles.
  const Fields data(r.Sub(dataOffset, r.U32(sizeOffset)));
  const uint32_t headerSize = data.U32(0);
  const uint32_t count = data.U32(8);
  // A header under 32 bytes, or rectangles running past the data, gives null and the record is
  // skipped.
  if (headerSize < 32 || !data.Fits(headerSize, count, 16)) return nullptr;
  std::vector<RECT> rects(count);
  for (size_t i = 0; i < count; ++i) {
    const size_t at = headerSize + 16 * i;
    rects[i] = {data.I32(at), data.I32(at + 4), data.I32(at + 8), data.I32(at + 12)};
  }
  return ExtCreateRegion(&xform, rects);
}

void Player::Regions(const Fields& r, uint32_t type) {
  if (type == EMR_EXTSELECTCLIPRGN) {
    if (r.Size() < 16) return;
    const int mode = r.I32(12);
    // A region size of zero means the record carries no region.
    if (r.U32(8) == 0) {
      // No region: only a copy means anything, the clipping the playing began with.
      if (mode == RGN_COPY) ExtSelectClipRgn(dc_, nullptr, RGN_COPY);
      return;
    }
    // Clip regions are in the reference device's pixels.
    const XFORM device{
        ToFloat(playback_.scaleX), 0, 0, ToFloat(playback_.scaleY), ToFloat(playback_.offsetX),
        ToFloat(playback_.offsetY)};
    if (auto region = RegionData(r, 8, 16, device)) ExtSelectClipRgn(dc_, region.get(), mode);
    return;
  }
  // The region records draw regions given in logical units.
  const XFORM toDevice = LogicalToDevice();
  switch (type) {
    case EMR_FILLRGN:
      if (r.Size() < 32) return;
      if (auto region = RegionData(r, 24, 32, toDevice)) {
        if (HBRUSH brush = BrushAt(r.U32(28))) FillRgn(dc_, region.get(), brush);
      }
      return;
    case EMR_FRAMERGN:
      if (r.Size() < 40) return;
      if (auto region = RegionData(r, 24, 40, toDevice)) {
        // Widths are scaled by the transform's diagonal only and kept at 1 pixel or more.
        const int32_t width = BorderPixels(r.I32(32), toDevice.eM11);
        const int32_t height = BorderPixels(r.I32(36), toDevice.eM22);
        if (HBRUSH brush = BrushAt(r.U32(28))) FrameRgn(dc_, region.get(), brush, width, height);
      }
      return;
    case EMR_INVERTRGN:
    case EMR_PAINTRGN:
      if (r.Size() < 28) return;
      if (auto region = RegionData(r, 24, 28, toDevice)) {
        if (type == EMR_INVERTRGN) {
          InvertRgn(dc_, region.get());
        } else {
          PaintRgn(dc_, region.get());
        }
      }
      return;
    default:
      return;
  }
}

// A transfer without a source: the brush, the destination or a constant through the ROP.
void Player::PatternBlit(int32_t x, int32_t y, int32_t cx, int32_t cy, uint32_t rop) {
  // Only these five source-free ROPs are turned into a fill; any other ROP skips the record.
  int rop2 = 0;
  switch (rop) {
    case PATCOPY:
      rop2 = R2_COPYPEN;
      break;
    case PATINVERT:
      rop2 = R2_XORPEN;
      break;
    case DSTINVERT:
      rop2 = R2_NOT;
      break;
    case BLACKNESS:
      rop2 = R2_BLACK;
      break;
    case WHITENESS:
      rop2 = R2_WHITE;
      break;
    default:
      return;
  }
  // Summed in 64 bits so an overflowing edge skips the record instead of wrapping.
  const int64_t right = int64_t{x} + cx;
  const int64_t bottom = int64_t{y} + cy;
  if (right < INT32_MIN || right > INT32_MAX || bottom < INT32_MIN || bottom > INT32_MAX) return;
  // The binary ROP is swapped in for the fill and the previous one put back.
  const int previous = SetROP2(dc_, rop2);
  RECT rect{x, y, static_cast<int32_t>(right), static_cast<int32_t>(bottom)};
  // Negative extents are flipped so the rectangle is ordered.
  if (rect.left > rect.right) std::swap(rect.left, rect.right);
  if (rect.top > rect.bottom) std::swap(rect.top, rect.bottom);
  FillRect(dc_, rect, &dc_->brush);
  SetROP2(dc_, previous);
}

void Player::Blit(const Fields& r, uint32_t type) {
  // BITBLT, STRETCHBLT, MASKBLT, ALPHABLEND and TRANSPARENTBLT share their first fields.
  const size_t fixed = type == EMR_BITBLT ? 100 : type == EMR_MASKBLT ? 128 : 108;
  if (r.Size() < fixed) return;
  const int32_t x = r.I32(24), y = r.I32(28), cx = r.I32(32), cy = r.I32(36);
  const uint32_t rop = r.U32(40);
  const int32_t sx = r.I32(44), sy = r.I32(48);
  const uint32_t usage = r.U32(80);
  const std::span<const uint8_t> info = r.Sub(r.U32(84), r.U32(88));
  const std::span<const uint8_t> bits = r.Sub(r.U32(92), r.U32(96));
  // A zero header size means there is no source bitmap. Only the three ROP-based types can still
  // draw, through PatternBlit; ALPHABLEND and TRANSPARENTBLT draw nothing.
  if (r.U32(88) == 0) {
    if (type == EMR_BITBLT || type == EMR_STRETCHBLT || type == EMR_MASKBLT) {
      PatternBlit(x, y, cx, cy, rop);
    }
    return;
  }
  auto bitmap = CreateDIBitmap(dc_, info, bits, usage);
  if (!bitmap) return;
  auto source = CreateCompatibleDC(dc_);
  SelectObject(source.get(), bitmap.get());
  // The record's source background colour, used when the source bitmap is converted.
  SetBkColor(source.get(), r.U32(76));
  // BITBLT and MASKBLT carry no source extent, so the destination size is used.
  const int32_t scx = type == EMR_BITBLT || type == EMR_MASKBLT ? cx : r.I32(100);
  const int32_t scy = type == EMR_BITBLT || type == EMR_MASKBLT ? cy : r.I32(104);
  switch (type) {
    case EMR_BITBLT:
      BitBlt(dc_, x, y, cx, cy, source.get(), sx, sy, rop);
      return;
    case EMR_STRETCHBLT:
      StretchBlt(dc_, x, y, cx, cy, source.get(), sx, sy, scx, scy, rop);
      return;
    case EMR_MASKBLT: {
      // The mask as a monochrome bitmap; without one the foreground operation alone.
      auto mask = CreateDIBitmap(dc_, r.Sub(r.U32(112), r.U32(116)), r.Sub(r.U32(120), r.U32(124)),
                                 r.U32(108));
      if (mask && mask->bitsPerPixel == 1) {
        MaskBlt(dc_, x, y, cx, cy, source.get(), sx, sy, mask.get(), r.I32(100), r.I32(104), rop);
      } else {
        // The low 24 bits hold the foreground ROP of the packed mask ROP.
        BitBlt(dc_, x, y, cx, cy, source.get(), sx, sy, rop & 0x00FFFFFF);
      }
      return;
    }
    case EMR_ALPHABLEND: {
      // For ALPHABLEND, the four bytes at 40 hold the blend function.
      const std::span<const uint8_t> blend = r.Sub(40, 4);
      AlphaBlend(dc_, x, y, cx, cy, source.get(), sx, sy, scx, scy,
                 {blend[0], blend[1], blend[2], blend[3]});
      return;
    }
    default:
      TransparentBlt(dc_, x, y, cx, cy, source.get(), sx, sy, scx, scy, rop);
      return;
  }
}

void Player::Bitmaps(const Fields& r, uint32_t type) {
  if (type == EMR_STRETCHDIBITS) {
    if (r.Size() < 80) return;
    // No bits means no source, so only the destination and ROP take part.
    if (r.U32(52) == 0) return PatternBlit(r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.U32(68));
    StretchDIBits(dc_, r.I32(24), r.I32(28), r.I32(72), r.I32(76), r.I32(32), r.I32(36), r.I32(40),
                  r.I32(44), r.Sub(r.U32(56), r.U32(60)), r.Sub(r.U32(48), r.U32(52)), r.U32(64),
                  r.U32(68));
    return;
  }
  if (type == EMR_SETDIBITSTODEVICE) {
    if (r.Size() < 76) return;
    SetDIBitsToDevice(dc_, r.I32(24), r.I32(28), r.U32(40), r.U32(44), r.I32(32), r.I32(36),
                      r.U32(68), r.U32(72), r.Sub(r.U32(56), r.U32(60)),
                      r.Sub(r.U32(48), r.U32(52)), r.U32(64));
    return;
  }
  Blit(r, type);
}

void Player::Text(const Fields& r, uint32_t type) {
  if (r.Size() < 76) return;
  const bool wide = type == EMR_EXTTEXTOUTW;
  const int32_t x = r.I32(36), y = r.I32(40);
  const uint32_t count = r.U32(44);
  // Flags outside this set are dropped before drawing.
  const uint32_t options = r.U32(52) & (ETO_OPAQUE | ETO_CLIPPED | ETO_GLYPH_INDEX |
                                        ETO_RTLREADING | ETO_IGNORELANGUAGE | ETO_PDY);
  const RECT rect{r.I32(56), r.I32(60), r.I32(64), r.I32(68)};
  const std::span<const uint8_t> text = r.Sub(r.U32(48), size_t{count} * (wide ? 2 : 1));
  // Characters were promised but their bytes do not fit in the record.
  if (count != 0 && text.empty()) return;
  // The spacing array, when the record holds one entry (two with ETO_PDY) for every character.
  const size_t entries = size_t{count} * (options & ETO_PDY ? 2 : 1);
  std::vector<int32_t> dx;
  const uint32_t dxOffset = r.U32(72);
  // Spacing is used only when its offset is set and all entries fit; otherwise dx stays empty.
  if (dxOffset != 0 && r.Fits(dxOffset, entries, 4)) {
    dx.resize(entries);
    for (size_t i = 0; i < entries; ++i) dx[i] = r.I32(dxOffset + 4 * i);
  }
  // The record's rectangle is passed only when it is to be filled or clipped to.
  const RECT* clip = options & (ETO_OPAQUE | ETO_CLIPPED) ? &rect : nullptr;
  if (wide) {
    std::u16string chars(count, u'\0');
    for (size_t i = 0; i < count; ++i)
      chars[i] = static_cast<char16_t>(text[2 * i] | text[2 * i + 1] << 8);
    ExtTextOutW(dc_, x, y, options, clip, chars, dx);
  } else {
    const std::string_view chars(reinterpret_cast<const char*>(text.data()), text.size());
    ExtTextOutA(dc_, x, y, options, clip, chars, dx);
  }
}

}  // namespace

// Returns false for a null DC or an unusable header, and true otherwise, even when the records
// stop early.
bool PlayEnhMetaFile(HDC dc, std::span<const uint8_t> records, const RECT& rect) {
  const std::optional<EnhHeader> header = ReadHeader(records);
  if (!dc || !header) return false;
  // The header's byte count bounds the records when it is plausible.
  if (header->bytes >= kEnhHeaderSize && header->bytes < records.size()) {
    records = records.first(header->bytes);
  }
  Player player(dc, *header, rect);
  player.Begin();
  size_t at = 0;
  // At least 8 bytes must remain to read a record's type and size.
  while (records.size() - at >= 8) {
    const Fields head(records.subspan(at, 8));
    const uint32_t type = head.U32(0);
    const uint32_t size = head.U32(4);
    // A size that cannot be right leaves no way to find the next record.
    if (size < 8 || size % 4 != 0 || size > records.size() - at) break;
    // The header record at offset 0 is not played.
    if (at != 0) player.Play(Fields(records.subspan(at, size)), type);
    // An EOF record is passed to Play first; any bytes after it are ignored.
    if (type == EMR_EOF) break;
    at += size;
  }
  player.End();
  return true;
}

}  // namespace tessel::platform
