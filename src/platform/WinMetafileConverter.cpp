/*
 * Converts a Windows metafile byte stream into enhanced-metafile bytes, or into nothing when the
 * header check fails. Run checks the header, writes EMR_HEADER and the records that map the
 * placeable frame's box onto a fixed viewport, then walks the records by their word sizes and
 * hands each one to Convert. Convert handles state records itself, passes object records to
 * Objects and passes the rest to Drawing, which hands unknown functions to Blits. Every path
 * appends through the one EnhRecordBuilder, and Run patches the header's byte and record counts
 * last. The tracked window and its saved copies are what SelectClip reads to put clip regions into
 * device units.
 */
#include "platform/WinMetafileConverter.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/EnhRecordBuilder.h"
#include "platform/MetafileFields.h"
#include "platform/MetafileRecords.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/GdiObjects.h"
#include "tessel/platform/Region.h"
#include "tessel/platform/Text.h"

namespace tessel::platform {

namespace {

// The reference device of the converted picture: one pixel is 0.01 mm.
constexpr int32_t kDevicePixels = 100000;
constexpr int32_t kDeviceMillimetres = 1000;
// The offset of a record's parameters: after its 32-bit size and 16-bit function.
constexpr size_t kParams = 6;

// Bytes of a packed DIB's header, masks and colour table (0 for no header): where its bits start.
size_t DibInfoSize(std::span<const uint8_t> dib, uint32_t usage) {
  const Fields f(dib);
  const uint32_t size = f.U32(0);
  const size_t entry = usage == DIB_PAL_COLORS ? 2 : 4;
  // A 12-byte header has no colour count. Depths up to 8 take a full table of 2 to the depth
  // entries, 3 bytes each or 2 for palette indices, and deeper images take none; depth 4 gives 12
  // + 16 × 3 = 60.
  if (size == 12) {
    if (!f.Fits(0, 12, 1)) return 0;
    const uint16_t depth = f.U16(10);
    const size_t colors = depth <= 8 ? size_t{1} << depth : 0;
    return 12 + colors * (usage == DIB_PAL_COLORS ? 2 : 3);
  }
  // Any other header must be at least 40 bytes and lie wholly in the data; otherwise the result is
  // 0 and PutDib treats every byte as bits.
  if (size < 40 || !f.Fits(0, size, 1)) return 0;
  const uint16_t depth = f.U16(14);
  const uint32_t compression = f.U32(16);
  size_t colors = f.U32(32);
  // For depths up to 8, a count of 0 or one above the full table means the full table; deeper
  // images keep at most 256 entries. For example, depth 8 with count 0 and a 40-byte header gives
  // 40 + 256 × 4 = 1064.
  if (depth <= 8) {
    const size_t full = size_t{1} << depth;
    if (colors == 0 || colors > full) colors = full;
  } else {
    colors = std::min<size_t>(colors, 256);
  }
  // Three 4-byte masks are counted only after a 40-byte header whose compression field is 3.
  const size_t masks = size == 40 && compression == 3 ? 12 : 0;
  return size + masks + colors * entry;
}

int32_t Saturated(int64_t v) {
  // Convert also compares a value with its saturated form to detect results outside the int32
  // range.
  return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX));
}

// The bytes of a record from `offset` to its end.
std::span<const uint8_t> Tail(const Fields& r, size_t offset) {
  // An offset past the end gives a zero-length span instead of a negative size.
  return r.Sub(offset, r.Size() - std::min(r.Size(), offset));
}

// Window origin and extent in logical units as the records leave them. Run and Convert never store
// a 0 extent, so SelectClip can divide by them.
struct Window {
  int32_t orgX = 0;
  int32_t orgY = 0;
  int32_t extX = 1;
  int32_t extY = 1;
};

// One entry of the source's object table. A kObject slot has had an EMF record written under
// handle index + 1. A kRegion slot exists only here, holding rectangles that region records write
// out later. A kFree slot is open to Create.
struct Slot {
  enum Kind { kFree, kObject, kRegion } kind = kFree;
  std::vector<RECT> rects;  // a region's rectangles, logical units
  RECT bounds;
};

class Converter {
 public:
  Converter(std::span<const uint8_t> wmf, const PlaceableFrame& frame) : wmf_(wmf), frame_(frame) {}

  std::optional<std::vector<uint8_t>> Run();

 private:
  void Header(uint16_t objects);
  void Convert(const Fields& r, uint16_t function);
  void Objects(const Fields& r, uint16_t function);
  void Drawing(const Fields& r, uint16_t function);
  void Blits(const Fields& r, uint16_t function);
  int32_t Create();
  // EMF handle 0 names the metafile itself, so slot n is written as handle n + 1, and Header
  // counts objects + 1 handles.
  uint32_t Handle(uint16_t slot) const { return uint32_t{slot} + 1; }
  const Slot* Region(uint16_t slot) const {
    return slot < slots_.size() && slots_[slot].kind == Slot::kRegion ? &slots_[slot] : nullptr;
  }
  void PutRegionData(const std::vector<RECT>& rects, const RECT& bounds);
  void RegionRecord(uint32_t type, const Slot& region, std::initializer_list<int32_t> fields);
  void SelectClip(const Slot* region);
  void Points(uint32_t type, const Fields& r, size_t countOffset);
  void Text(int32_t x, int32_t y, uint32_t options, const RECT& rect, std::span<const uint8_t> text,
            const Fields& r, size_t dxOffset);
  void Stretch(uint32_t rop, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t sx, int32_t sy,
               int32_t scx, int32_t scy, std::span<const uint8_t> dib, uint32_t usage);
  void PutDib(std::span<const uint8_t> dib, uint32_t usage, size_t offsetField);

  std::span<const uint8_t> wmf_;
  PlaceableFrame frame_;
  EnhRecordBuilder out_;
  // Sized once from the header's object count; an index here is the source record's object index.
  std::vector<Slot> slots_;
  Window window_;
  // Window copies pushed by META_SAVEDC and popped by META_RESTOREDC, so that the mapping
  // SelectClip uses follows the emitted save stack.
  std::vector<Window> saved_;
};

void Converter::Header(uint16_t objects) {
  out_.Begin(EMR_HEADER);
  for (int32_t v : {0, 0, frame_.mmWidth, frame_.mmHeight}) out_.PutI32(v);  // bounds
  for (int32_t v : {0, 0, frame_.mmWidth, frame_.mmHeight}) out_.PutI32(v);  // frame
  out_.Put32(ENHMETA_SIGNATURE);
  out_.Put32(0x10000);  // version
  // These two fields sit at bytes 48 and 52 of the record (8 bytes of type and size, 32 of bounds
  // and frame, then signature and version), where Run patches them.
  out_.Put32(0);        // bytes, patched at the end
  out_.Put32(0);        // records, patched at the end
  // One handle more than the source has objects, for handle 0, capped at the 16-bit field's limit.
  out_.Put16(static_cast<uint16_t>(std::min<uint32_t>(uint32_t{objects} + 1, 0xFFFF)));
  out_.Put16(0);
  for (uint32_t v : {0u, 0u, 0u}) out_.Put32(v);  // description count and offset, palette entries
  // The reference device: its size in pixels, then in millimetres.
  for (int32_t v : {kDevicePixels, kDevicePixels, kDeviceMillimetres, kDeviceMillimetres}) {
    out_.PutI32(v);
  }
  out_.End();
}

int32_t Converter::Create() {
  // Takes the lowest free index. When every slot is taken it returns -1, and the caller writes
  // nothing.
  for (size_t i = 0; i < slots_.size(); ++i) {
    if (slots_[i].kind == Slot::kFree) {
      slots_[i].kind = Slot::kObject;
      // Drops the rectangles that an earlier region in this slot left behind.
      slots_[i].rects.clear();
      return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void Converter::PutRegionData(const std::vector<RECT>& rects, const RECT& bounds) {
  // The region data header: its own 32-byte size, type 1, the rectangle count and their byte size
  // at 16 bytes each, then the bounds, followed by the rectangles.
  out_.Put32(32);
  out_.Put32(1);  // RDH_RECTANGLES
  out_.Put32(static_cast<uint32_t>(rects.size()));
  out_.Put32(static_cast<uint32_t>(rects.size() * 16));
  for (int32_t v : {bounds.left, bounds.top, bounds.right, bounds.bottom}) out_.PutI32(v);
  for (const RECT& rc : rects) {
    for (int32_t v : {rc.left, rc.top, rc.right, rc.bottom}) out_.PutI32(v);
  }
}

// A region record: bounds, the region data's size, the record's own fields, the region data.
void Converter::RegionRecord(uint32_t type, const Slot& region,
                             std::initializer_list<int32_t> fields) {
  out_.Begin(type);
  for (int32_t v :
       {region.bounds.left, region.bounds.top, region.bounds.right, region.bounds.bottom}) {
    out_.PutI32(v);
  }
  // The same 32 + 16 per rectangle that PutRegionData writes.
  out_.Put32(static_cast<uint32_t>(32 + region.rects.size() * 16));
  for (int32_t v : fields) out_.PutI32(v);
  PutRegionData(region.rects, region.bounds);
  out_.End();
}

// Clip regions of enhanced metafiles are in device units: the region goes through the mapping as
// it stands at this record.
void Converter::SelectClip(const Slot* region) {
  out_.Begin(EMR_EXTSELECTCLIPRGN);
  // A null region writes a zero-length region with RGN_COPY, which resets the clip.
  if (!region) {
    out_.Put32(0);
    out_.PutI32(RGN_COPY);
    out_.End();
    return;
  }
  // Logical to device with the viewport origin at 0, as Run set it, and the frame size as viewport
  // extent: (v - org) × view / ext in 64 bits, clamped. For example, v 150, org 100, ext 200 and
  // view 1000 give 250.
  auto toDevice = [&](int32_t v, int32_t org, int32_t ext, int32_t view) {
    return static_cast<int32_t>(
        std::clamp<int64_t>((int64_t{v} - org) * view / (ext ? ext : 1), INT32_MIN, INT32_MAX));
  };
  std::vector<RECT> rects;
  RECT bounds{INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  for (const RECT& rc : region->rects) {
    RECT d{toDevice(rc.left, window_.orgX, window_.extX, frame_.mmWidth),
           toDevice(rc.top, window_.orgY, window_.extY, frame_.mmHeight),
           toDevice(rc.right, window_.orgX, window_.extX, frame_.mmWidth),
           toDevice(rc.bottom, window_.orgY, window_.extY, frame_.mmHeight)};
    // A negative extent flips an axis, so the edges are swapped to keep each rectangle ordered.
    if (d.left > d.right) std::swap(d.left, d.right);
    if (d.top > d.bottom) std::swap(d.top, d.bottom);
    bounds = {std::min(bounds.left, d.left), std::min(bounds.top, d.top),
              std::max(bounds.right, d.right), std::max(bounds.bottom, d.bottom)};
    rects.push_back(d);
  }
  // With no rectangles the inverted start bounds are replaced by an all-zero rectangle.
  if (rects.empty()) bounds = {};
  out_.Put32(static_cast<uint32_t>(32 + rects.size() * 16));
  out_.PutI32(RGN_COPY);
  PutRegionData(rects, bounds);
  out_.End();
}

// META_POLYLINE and META_POLYGON: a count and that many 16-bit points.
void Converter::Points(uint32_t type, const Fields& r, size_t countOffset) {
  const int16_t count = r.I16(countOffset);
  // A negative count, or points running past the record's end, skips the record with nothing
  // written.
  if (count < 0 || !r.Fits(countOffset + 2, static_cast<size_t>(count), 4)) return;
  out_.Begin(type);
  for (int i = 0; i < 4; ++i) out_.Put32(0);  // bounds
  out_.Put32(static_cast<uint32_t>(count));
  out_.PutBytes(r.Sub(countOffset + 2, static_cast<size_t>(count) * 4));
  out_.End();
}

void Converter::Text(int32_t x, int32_t y, uint32_t options, const RECT& rect,
                     std::span<const uint8_t> text, const Fields& r, size_t dxOffset) {
  // The spacing array, when the record has one for every character.
  const bool hasDx = dxOffset != 0 && r.Fits(dxOffset, text.size(), 2);
  out_.Begin(EMR_EXTTEXTOUTA);
  for (int i = 0; i < 4; ++i) out_.Put32(0);  // bounds
  out_.Put32(1);                              // GM_COMPATIBLE
  out_.Put32(0);                              // x and y scales
  out_.Put32(0);
  out_.PutI32(x);
  out_.PutI32(y);
  out_.Put32(static_cast<uint32_t>(text.size()));
  const uint32_t stringOffset = 76;
  // The string starts at 76, right after the fixed fields, and the spacing array starts at the
  // next 4-byte boundary after the text; 5 characters put it at 76 + 8 = 84.
  const uint32_t dxAt = stringOffset + static_cast<uint32_t>((text.size() + 3) / 4 * 4);
  out_.Put32(stringOffset);
  out_.Put32(options);
  for (int32_t v : {rect.left, rect.top, rect.right, rect.bottom}) out_.PutI32(v);
  // Offset 0 tells that there is no spacing array; the text is still padded up to dxAt.
  out_.Put32(hasDx ? dxAt : 0);
  out_.PutBytes(text);
  while (out_.Offset() < dxAt) out_.Bytes().push_back(0);
  if (hasDx) {
    // Each 16-bit spacing value is widened to 32 bits.
    for (size_t i = 0; i < text.size(); ++i) out_.PutI32(r.I16(dxOffset + 2 * i));
  }
  out_.End();
}

// A packed DIB after the record's fixed part; `offsetField` is where the record keeps its four
// offset and size fields (bitmap info, bits).
void Converter::PutDib(std::span<const uint8_t> dib, uint32_t usage, size_t offsetField) {
  // Capping at the DIB's size keeps the bits size below from going negative.
  const size_t infoBytes = std::min(DibInfoSize(dib, usage), dib.size());
  // Offset() counts from the open record's start, so at is where the DIB begins in the record and
  // start is where the record begins in the buffer. The four patched fields are info offset, info
  // size, bits offset and bits size.
  const uint32_t at = out_.Offset();
  const size_t start = out_.Bytes().size() - at;
  out_.PutBytes(dib);
  out_.Patch32(start + offsetField, at);
  out_.Patch32(start + offsetField + 4, static_cast<uint32_t>(infoBytes));
  out_.Patch32(start + offsetField + 8, static_cast<uint32_t>(at + infoBytes));
  out_.Patch32(start + offsetField + 12, static_cast<uint32_t>(dib.size() - infoBytes));
}

// EMR_STRETCHBLT (whose source is addressed from its top row, as a bitmap in a DC) with the DIB,
// or without one for a pattern-only operation.
void Converter::Stretch(uint32_t rop, int32_t x, int32_t y, int32_t cx, int32_t cy, int32_t sx,
                        int32_t sy, int32_t scx, int32_t scy, std::span<const uint8_t> dib,
                        uint32_t usage) {
  // Without a DIB the record is EMR_BITBLT and ends after the zeroed bitmap fields; with one, the
  // source size follows and then the DIB, whose offset fields start at 84.
  out_.Begin(dib.empty() ? EMR_BITBLT : EMR_STRETCHBLT);
  for (int i = 0; i < 4; ++i) out_.Put32(0);  // bounds
  for (int32_t v : {x, y, cx, cy}) out_.PutI32(v);
  out_.Put32(rop);
  out_.PutI32(sx);
  out_.PutI32(sy);
  // The identity transform, as six floats.
  for (float v : {1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}) out_.Put32(std::bit_cast<uint32_t>(v));
  out_.Put32(0);  // background colour
  out_.Put32(usage);
  for (int i = 0; i < 4; ++i) out_.Put32(0);  // bitmap offsets and sizes
  if (!dib.empty()) {
    out_.PutI32(scx);
    out_.PutI32(scy);
    PutDib(dib, usage, 84);
  }
  out_.End();
}

void Converter::Objects(const Fields& r, uint16_t function) {
  switch (function) {
    case META_SELECTOBJECT:
    case META_SELECTCLIPREGION:
    case META_DELETEOBJECT:
    case META_SELECTPALETTE: {
      const uint16_t slot = r.U16(kParams);
      // Selecting a region, or META_SELECTCLIPREGION on any index, becomes a clip selection; an
      // index without a region passes null and so resets the clip.
      if (function == META_SELECTCLIPREGION || (function == META_SELECTOBJECT && Region(slot))) {
        SelectClip(Region(slot));
      } else if (slot < slots_.size() && slots_[slot].kind == Slot::kObject) {
        if (function == META_SELECTOBJECT) out_.Record(EMR_SELECTOBJECT, {int32_t(Handle(slot))});
        if (function == META_SELECTPALETTE) out_.Record(EMR_SELECTPALETTE, {int32_t(Handle(slot))});
        if (function == META_DELETEOBJECT) out_.Record(EMR_DELETEOBJECT, {int32_t(Handle(slot))});
      }
      // Deleting frees the slot whatever it held, so Create can reuse the index.
      if (function == META_DELETEOBJECT && slot < slots_.size()) slots_[slot] = {};
      return;
    }
    case META_CREATEREGION: {
      const int32_t slot = Create();
      if (slot < 0) return;
      Slot& region = slots_[static_cast<size_t>(slot)];
      region.kind = Slot::kRegion;
      const int16_t scans = r.I16(kParams + 10);
      region.bounds = {r.I16(kParams + 14), r.I16(kParams + 16), r.I16(kParams + 18),
                       r.I16(kParams + 20)};
      size_t at = kParams + 22;
      for (int16_t s = 0; s < scans && r.Fits(at, 3, 2); ++s) {
        // Each scan holds a word count, top and bottom, that many x values as left-right pairs,
        // and a trailing copy of the count, which the check below covers. For example, 4 words
        // give two rectangles and move at by 6 + 8 + 2 = 16 bytes.
        const uint16_t words = r.U16(at);
        const int32_t top = r.I16(at + 2);
        const int32_t bottom = r.I16(at + 4);
        if (!r.Fits(at + 6, size_t{words} + 1, 2)) break;
        // An odd last x value has no partner and is skipped.
        for (uint16_t w = 0; w + 1 < words; w += 2) {
          region.rects.push_back({r.I16(at + 6 + 2 * w), top, r.I16(at + 8 + 2 * w), bottom});
        }
        at += 6 + 2 * size_t{words} + 2;
      }
      return;
    }
    default:
      break;
  }
  // Every remaining function takes a slot before its kind is checked, so even one that is not
  // carried uses up an index.
  const int32_t slot = Create();
  if (slot < 0) return;
  const auto handle = static_cast<int32_t>(Handle(static_cast<uint16_t>(slot)));
  switch (function) {
    case META_CREATEPENINDIRECT:
      out_.Record(EMR_CREATEPEN,
                  {handle, r.U16(kParams), r.I16(kParams + 2), 0, r.I32(kParams + 6)});
      return;
    case META_CREATEBRUSHINDIRECT:
      out_.Record(EMR_CREATEBRUSHINDIRECT,
                  {handle, r.U16(kParams), r.I32(kParams + 2), r.U16(kParams + 6)});
      return;
    case META_CREATEFONTINDIRECT: {
      out_.Begin(EMR_EXTCREATEFONTINDIRECTW);
      out_.PutI32(handle);
      // The first five 16-bit fields are widened to the 32-bit fields of the output.
      for (size_t i = 0; i < 5; ++i) out_.PutI32(r.I16(kParams + 2 * i));
      std::array<uint8_t, 8> styles{};  // italic, underline, strike-out, charset and the rest
      const std::span<const uint8_t> stored = Tail(r, kParams + 10);
      // Up to 8 style bytes are copied; a short record leaves the rest 0.
      std::copy_n(stored.begin(), std::min(stored.size(), styles.size()), styles.begin());
      out_.PutBytes(styles);
      const std::span<const uint8_t> face = Tail(r, kParams + 18);
      // The face name ends at the first zero byte, after 32 bytes or at the record's end,
      // whichever comes first.
      const auto nul =
          std::find(face.begin(), face.begin() + std::min<ptrdiff_t>(32, std::ssize(face)), 0);
      std::u16string name =
          DecodeCharsetText(styles[3], std::string_view(reinterpret_cast<const char*>(face.data()),
                                                        static_cast<size_t>(nul - face.begin())));
      // Exactly 32 UTF-16 units are written: shorter names are padded with zeros and longer ones
      // are cut.
      name.resize(32);
      for (char16_t c : name) out_.Put16(c);
      out_.End();
      return;
    }
    case META_CREATEPALETTE: {
      const uint16_t count = r.U16(kParams + 2);
      // Entries that run past the record's end send the palette to the hollow brush below.
      if (!r.Fits(kParams + 4, count, 4)) break;
      out_.Begin(EMR_CREATEPALETTE);
      out_.PutI32(handle);
      out_.Put16(0x300);
      out_.Put16(count);
      out_.PutBytes(r.Sub(kParams + 4, size_t{count} * 4));
      out_.End();
      return;
    }
    case META_DIBCREATEPATTERNBRUSH: {
      const uint16_t style = r.U16(kParams);
      if (style == BS_PATTERN) break;
      const uint32_t usage = r.U16(kParams + 2);
      out_.Begin(EMR_CREATEDIBPATTERNBRUSHPT);
      out_.PutI32(handle);
      out_.Put32(usage);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      // The DIB starts 4 bytes into the parameters; the four zero fields at record offset 16
      // receive its offsets and sizes.
      PutDib(Tail(r, kParams + 4), usage, 16);
      out_.End();
      return;
    }
    default:
      break;
  }
  // An object this conversion cannot carry still takes its slot, so that later indices stay
  // right; it draws as a hollow brush.
  out_.Record(EMR_CREATEBRUSHINDIRECT, {handle, int32_t{BS_NULL}, 0, 0});
}

void Converter::Drawing(const Fields& r, uint16_t function) {
  // p(i) reads the i-th 16-bit parameter. The records keep their parameters last to first, so p(1)
  // is x and p(0) is y.
  auto p = [&](size_t i) -> int32_t { return r.I16(kParams + 2 * i); };
  switch (function) {
    case META_MOVETO:
      out_.Record(EMR_MOVETOEX, {p(1), p(0)});
      return;
    case META_LINETO:
      out_.Record(EMR_LINETO, {p(1), p(0)});
      return;
    case META_POLYLINE:
      Points(EMR_POLYLINE16, r, kParams);
      return;
    case META_POLYGON:
      Points(EMR_POLYGON16, r, kParams);
      return;
    case META_POLYPOLYGON: {
      const uint16_t polygons = r.U16(kParams);
      if (!r.Fits(kParams + 2, polygons, 2)) return;
      size_t total = 0;
      // Point counts are summed in size_t, so 65535 polygons of 65535 points cannot overflow the
      // total.
      for (uint16_t i = 0; i < polygons; ++i) total += r.U16(kParams + 2 + 2 * size_t{i});
      const size_t pointsAt = kParams + 2 + 2 * size_t{polygons};
      if (!r.Fits(pointsAt, total, 4)) return;
      out_.Begin(EMR_POLYPOLYGON16);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      out_.Put32(polygons);
      out_.Put32(static_cast<uint32_t>(total));
      for (uint16_t i = 0; i < polygons; ++i) out_.Put32(r.U16(kParams + 2 + 2 * size_t{i}));
      out_.PutBytes(r.Sub(pointsAt, total * 4));
      out_.End();
      return;
    }
    case META_RECTANGLE:
    case META_ELLIPSE:
      out_.Record(function == META_RECTANGLE ? EMR_RECTANGLE : EMR_ELLIPSE,
                  {p(3), p(2), p(1), p(0)});
      return;
    case META_ROUNDRECT:
      out_.Record(EMR_ROUNDRECT, {p(5), p(4), p(3), p(2), p(1), p(0)});
      return;
    case META_ARC:
    case META_CHORD:
    case META_PIE: {
      const uint32_t type = function == META_ARC     ? EMR_ARC
                            : function == META_CHORD ? EMR_CHORD
                                                     : EMR_PIE;
      out_.Record(type, {p(7), p(6), p(5), p(4), p(3), p(2), p(1), p(0)});
      return;
    }
    case META_SETPIXEL:
      // X, y, then the colour from the first 32 bits.
      out_.Record(EMR_SETPIXELV, {p(3), p(2), r.I32(kParams)});
      return;
    case META_TEXTOUT: {
      const int16_t count = r.I16(kParams);
      if (count < 0) return;
      // The string is padded to an even length, and y then x follow it. For example, count 5 takes
      // 6 bytes, so y is at kParams + 8.
      const size_t after = kParams + 2 + (static_cast<size_t>(count) + 1) / 2 * 2;
      if (!r.Fits(after, 2, 2)) return;
      Text(r.I16(after + 2), r.I16(after), 0, {}, r.Sub(kParams + 2, static_cast<size_t>(count)), r,
           0);
      return;
    }
    case META_EXTTEXTOUT: {
      const int16_t count = r.I16(kParams + 4);
      const uint16_t options = r.U16(kParams + 6);
      size_t at = kParams + 8;
      RECT rect{};
      // The rectangle is present only with one of these options, and the string starts after it.
      if (options & (ETO_OPAQUE | ETO_CLIPPED)) {
        rect = {r.I16(at), r.I16(at + 2), r.I16(at + 4), r.I16(at + 6)};
        at += 8;
      }
      if (count < 0 || !r.Fits(at, static_cast<size_t>(count), 1)) return;
      // The spacing array follows the string padded to an even length; Text uses it only if it has
      // one entry per character.
      const size_t dxAt = at + (static_cast<size_t>(count) + 1) / 2 * 2;
      Text(p(1), p(0), options, rect, r.Sub(at, static_cast<size_t>(count)), r, dxAt);
      return;
    }
    case META_FILLREGION:
    case META_FRAMEREGION:
    case META_PAINTREGION:
    case META_INVERTREGION: {
      const Slot* region = Region(r.U16(kParams));
      if (!region) return;
      // The brush handle comes straight from the index, without checking that the slot holds an
      // object.
      const auto brush = static_cast<int32_t>(Handle(r.U16(kParams + 2)));
      if (function == META_FILLREGION) RegionRecord(EMR_FILLRGN, *region, {brush});
      if (function == META_FRAMEREGION) {
        // Width from offset 6 and height from offset 4.
        RegionRecord(EMR_FRAMERGN, *region, {brush, r.I16(kParams + 6), r.I16(kParams + 4)});
      }
      if (function == META_PAINTREGION) RegionRecord(EMR_PAINTRGN, *region, {});
      if (function == META_INVERTREGION) RegionRecord(EMR_INVERTRGN, *region, {});
      return;
    }
    default:
      Blits(r, function);
  }
}

void Converter::Blits(const Fields& r, uint16_t function) {
  auto p = [&](size_t i) -> int32_t { return r.I16(kParams + 2 * i); };
  const auto rop = r.U32(kParams);
  // Without a bitmap a blit record carries one reserved word: its size is the function's high
  // byte plus 3 words.
  const bool noBitmap = r.Size() == (size_t{function} >> 8) * 2 + 6;
  // For example, for a function whose high byte is 9, the bitmap-less form is 24 bytes.
  switch (function) {
    case META_PATBLT:
      Stretch(rop, p(5), p(4), p(3), p(2), 0, 0, 0, 0, {}, 0);
      return;
    case META_BITBLT:
    case META_DIBBITBLT: {
      if (noBitmap) {
        // The bitmap-less form has a reserved word before the destination, which moves each
        // destination parameter one place further.
        Stretch(rop, p(8), p(7), p(6), p(5), p(3), p(2), 0, 0, {}, 0);
      } else if (function == META_DIBBITBLT) {
        Stretch(rop, p(7), p(6), p(5), p(4), p(3), p(2), p(5), p(4), Tail(r, kParams + 16),
                DIB_RGB_COLORS);
      }
      return;
    }
    case META_STRETCHBLT:
    case META_DIBSTRETCHBLT: {
      if (noBitmap) {
        Stretch(rop, p(10), p(9), p(8), p(7), p(5), p(4), 0, 0, {}, 0);
      } else if (function == META_DIBSTRETCHBLT) {
        Stretch(rop, p(9), p(8), p(7), p(6), p(5), p(4), p(3), p(2), Tail(r, kParams + 20),
                DIB_RGB_COLORS);
      }
      return;
    }
    case META_STRETCHDIB: {
      const std::span<const uint8_t> dib = Tail(r, kParams + 22);
      // A record with nothing after its fixed part is skipped.
      if (dib.empty()) return;
      out_.Begin(EMR_STRETCHDIBITS);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      // Destination x and y, source x and y, then the source width and height; the destination
      // size follows the raster operation.
      for (int32_t v : {p(10), p(9), p(6), p(5), p(4), p(3)}) out_.PutI32(v);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      out_.Put32(r.U16(kParams + 4));
      out_.Put32(rop);
      out_.PutI32(p(8));
      out_.PutI32(p(7));
      PutDib(dib, r.U16(kParams + 4), 48);
      out_.End();
      return;
    }
    case META_SETDIBTODEV: {
      const std::span<const uint8_t> dib = Tail(r, kParams + 18);
      if (dib.empty()) return;
      out_.Begin(EMR_SETDIBITSTODEVICE);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      // Destination x and y, source x and y, then width and height.
      for (int32_t v : {p(8), p(7), p(4), p(3), p(6), p(5)}) out_.PutI32(v);
      for (int i = 0; i < 4; ++i) out_.Put32(0);
      out_.Put32(r.U16(kParams));
      out_.Put32(r.U16(kParams + 4));  // first scan line
      out_.Put32(r.U16(kParams + 2));  // scan lines
      PutDib(dib, r.U16(kParams), 48);
      out_.End();
      return;
    }
    default:
      return;  // escapes and records without a counterpart
  }
}

void Converter::Convert(const Fields& r, uint16_t function) {
  auto p = [&](size_t i) -> int32_t { return r.I16(kParams + 2 * i); };
  switch (function) {
    case META_SETBKMODE:
      out_.Record(EMR_SETBKMODE, {r.U16(kParams)});
      return;
    case META_SETROP2:
      out_.Record(EMR_SETROP2, {r.U16(kParams)});
      return;
    case META_SETPOLYFILLMODE:
      out_.Record(EMR_SETPOLYFILLMODE, {r.U16(kParams)});
      return;
    case META_SETSTRETCHBLTMODE:
      out_.Record(EMR_SETSTRETCHBLTMODE, {r.U16(kParams)});
      return;
    case META_SETTEXTALIGN:
      out_.Record(EMR_SETTEXTALIGN, {r.U16(kParams)});
      return;
    case META_SETBKCOLOR:
      out_.Record(EMR_SETBKCOLOR, {r.I32(kParams)});
      return;
    case META_SETTEXTCOLOR:
      out_.Record(EMR_SETTEXTCOLOR, {r.I32(kParams)});
      return;
    case META_SETWINDOWORG:
      // Each window change is tracked as well as emitted, for SelectClip's mapping.
      window_.orgX = p(1);
      window_.orgY = p(0);
      out_.Record(EMR_SETWINDOWORGEX, {window_.orgX, window_.orgY});
      return;
    case META_OFFSETWINDOWORG:
      window_.orgX = Saturated(int64_t{window_.orgX} + p(1));
      window_.orgY = Saturated(int64_t{window_.orgY} + p(0));
      out_.Record(EMR_SETWINDOWORGEX, {window_.orgX, window_.orgY});
      return;
    case META_SETWINDOWEXT:
      // A zero extent is dropped, so the tracked and emitted extents never become 0.
      if (p(0) == 0 || p(1) == 0) return;
      window_.extX = p(1);
      window_.extY = p(0);
      out_.Record(EMR_SETWINDOWEXTEX, {window_.extX, window_.extY});
      return;
    case META_SCALEWINDOWEXT: {
      const int32_t xNum = p(3), xDenom = p(2), yNum = p(1), yDenom = p(0);
      if (xDenom == 0 || yDenom == 0) return;
      // An extent that would leave 32 bits or become 0 is refused, as the player refuses it.
      const int64_t x = int64_t{window_.extX} * xNum / xDenom;
      const int64_t y = int64_t{window_.extY} * yNum / yDenom;
      if (x == 0 || y == 0 || x != Saturated(x) || y != Saturated(y)) return;
      window_.extX = static_cast<int32_t>(x);
      window_.extY = static_cast<int32_t>(y);
      out_.Record(EMR_SETWINDOWEXTEX, {window_.extX, window_.extY});
      return;
    }
    case META_SAVEDC:
      saved_.push_back(window_);
      out_.Record(EMR_SAVEDC, {});
      return;
    case META_RESTOREDC: {
      const int32_t which = p(0);
      const auto depth = static_cast<int64_t>(saved_.size());
      // A negative value counts back from the top, and a positive one names a level from 1. At
      // depth 3, 2 restores index 1, keeps one entry and emits -2, while -1 restores index 2 and
      // emits -1.
      const int64_t target = which < 0 ? depth + which : int64_t{which} - 1;
      // A level outside the saved stack writes nothing and leaves the window as it was.
      if (target < 0 || target >= depth) return;
      window_ = saved_[static_cast<size_t>(target)];
      saved_.resize(static_cast<size_t>(target));
      out_.Record(EMR_RESTOREDC, {which < 0 ? which : static_cast<int32_t>(target - depth)});
      return;
    }
    case META_INTERSECTCLIPRECT:
    case META_EXCLUDECLIPRECT:
      out_.Record(function == META_INTERSECTCLIPRECT ? EMR_INTERSECTCLIPRECT : EMR_EXCLUDECLIPRECT,
                  {p(3), p(2), p(1), p(0)});
      return;
    case META_OFFSETCLIPRGN:
      out_.Record(EMR_OFFSETCLIPRGN, {p(1), p(0)});
      return;
    case META_REALIZEPALETTE:
      out_.Record(EMR_REALIZEPALETTE, {});
      return;
    // These write nothing, so the viewport stays as Run set it.
    case META_SETMAPMODE:
    case META_SETVIEWPORTORG:
    case META_SETVIEWPORTEXT:
    case META_OFFSETVIEWPORTORG:
    case META_SCALEVIEWPORTEXT:
    case META_ESCAPE:
    case META_SETRELABS:
    case META_SETTEXTCHAREXTRA:
    case META_SETPALENTRIES:
      return;
    case META_SELECTOBJECT:
    case META_SELECTCLIPREGION:
    case META_DELETEOBJECT:
    case META_SELECTPALETTE:
    case META_CREATEREGION:
    case META_CREATEPENINDIRECT:
    case META_CREATEBRUSHINDIRECT:
    case META_CREATEFONTINDIRECT:
    case META_CREATEPALETTE:
    case META_DIBCREATEPATTERNBRUSH:
    case META_CREATEPATTERNBRUSH:
      Objects(r, function);
      return;
    default:
      Drawing(r, function);
  }
}

std::optional<std::vector<uint8_t>> Converter::Run() {
  const Fields header(wmf_);
  // The data must hold the whole header, with type 1 or 2 and its own size in words at offset 2.
  if (!header.Fits(0, kWinHeaderSize, 1)) return std::nullopt;
  const uint16_t type = header.U16(0);
  if ((type != 1 && type != 2) || header.U16(2) != kWinHeaderSize / 2) return std::nullopt;
  const uint16_t objects = header.U16(10);
  // The slot table is sized once from the header's object count at offset 10.
  slots_.resize(objects);
  Header(objects);
  const RECT& box = frame_.box;
  // The window starts as the frame's box, and a zero extent becomes 1.
  window_ = {box.left, box.top, box.right - box.left, box.bottom - box.top};
  if (window_.extX == 0) window_.extX = 1;
  if (window_.extY == 0) window_.extY = 1;
  // The anisotropic mapping places the box onto a viewport from 0,0 with the frame's size.
  out_.Record(EMR_SETMAPMODE, {MM_ANISOTROPIC});
  out_.Record(EMR_SETWINDOWORGEX, {window_.orgX, window_.orgY});
  out_.Record(EMR_SETWINDOWEXTEX, {window_.extX, window_.extY});
  out_.Record(EMR_SETVIEWPORTORGEX, {0, 0});
  out_.Record(EMR_SETVIEWPORTEXTEX, {frame_.mmWidth, frame_.mmHeight});

  size_t at = kWinHeaderSize;
  // At least 6 bytes must remain for a record's size and function.
  while (wmf_.size() - at >= kParams) {
    const Fields head(wmf_.subspan(at));
    const uint32_t words = head.U32(0);
    const uint16_t function = head.U16(4);
    // The walk stops at META_EOF, at a size below the 3 words of the size and function fields, or
    // at a record that runs past the data; what follows is not read.
    if (words < 3 || words > (wmf_.size() - at) / 2 || function == META_EOF) break;
    const Fields record(wmf_.subspan(at, size_t{words} * 2));
    Convert(record, function);
    at += size_t{words} * 2;
  }
  // EMR_EOF: no palette entries, offset 16, and the record's own 20-byte size.
  out_.Record(EMR_EOF, {0, 16, 20});
  std::vector<uint8_t>& bytes = out_.Bytes();
  // Fills the byte and record counts that Header left at 0.
  out_.Patch32(48, static_cast<uint32_t>(bytes.size()));
  out_.Patch32(52, out_.Records());
  return std::move(bytes);
}

}  // namespace

std::optional<std::vector<uint8_t>> ConvertWinMetafile(std::span<const uint8_t> wmf,
                                                       const PlaceableFrame& frame) {
  return Converter(wmf, frame).Run();
}

}  // namespace tessel::platform
