/*
 * Serialises test metafiles byte by byte in little-endian order. RecordBytes collects a record's
 * fields, and EmfWriter and WmfWriter wrap them into records appended to `records_` while counting
 * them or tracking the largest. Each Finish then prepends a header whose totals come from that
 * bookkeeping and appends the end-of-file record, so it must follow every record. The bitmap
 * helpers lay out packed DIBs, and the EMF bitmap records read a DIB's header size back to set
 * their offsets.
 */
#include "support/MetafileWriter.h"

#include <bit>

namespace tessel::test {

namespace {

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<uint8_t>(v >> shift));
}

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

void Patch32(std::vector<uint8_t>& out, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) out[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Header and colour table bytes of a packed DIB with a 40-byte header.
uint32_t InfoSize(std::span<const uint8_t> dib) {
  // Reads the bit count at offset 14 and the colours-used field at 32. Up to 8 bits with 0 used
  // means a full table, so an 8-bit DIB has 40 + 4 * 256 = 1064 bytes before its pixels.
  const uint16_t bitCount = static_cast<uint16_t>(dib[14] | dib[15] << 8);
  const uint32_t used = dib[32] | dib[33] << 8 | dib[34] << 16 | uint32_t{dib[35]} << 24;
  const uint32_t colors = bitCount <= 8 ? (used ? used : 1u << bitCount) : 0;
  return 40 + 4 * colors;
}

std::vector<uint8_t> DibHeader(int32_t width, int32_t height, uint16_t bitCount, uint32_t colors) {
  RecordBytes h;
  // Size 40, one plane, no compression, image size and resolution 0, `colors` used and 0
  // important.
  h.U32(40).I32(width).I32(height).U16(1).U16(bitCount).U32(0).U32(0).I32(0).I32(0).U32(colors).U32(
      0);
  return h.bytes;
}

}  // namespace

RecordBytes& RecordBytes::U32(uint32_t v) {
  Put32(bytes, v);
  return *this;
}

RecordBytes& RecordBytes::U16(uint16_t v) {
  Put16(bytes, v);
  return *this;
}

RecordBytes& RecordBytes::F32(float v) {
  return U32(std::bit_cast<uint32_t>(v));
}

RecordBytes& RecordBytes::Bytes(std::span<const uint8_t> v) {
  bytes.insert(bytes.end(), v.begin(), v.end());
  return *this;
}

// Zero bytes until the length is a multiple of `unit`; an aligned record is left as it is.
RecordBytes& RecordBytes::Pad(size_t unit) {
  while (bytes.size() % unit) bytes.push_back(0);
  return *this;
}

EmfWriter& EmfWriter::Add(uint32_t type, const RecordBytes& fields) {
  RecordBytes padded = fields;
  padded.Pad(4);
  // The size counts the 8-byte type and size fields plus the padded fields.
  return AddClaiming(type, static_cast<uint32_t>(8 + padded.Size()), padded);
}

EmfWriter& EmfWriter::Add(uint32_t type, std::initializer_list<int32_t> fields) {
  RecordBytes bytes;
  for (int32_t field : fields) bytes.I32(field);
  return Add(type, bytes);
}

// Writes whatever size is claimed, so a record can misstate its length; the count feeds the
// header's record total.
EmfWriter& EmfWriter::AddClaiming(uint32_t type, uint32_t claimedSize, const RecordBytes& fields) {
  Put32(records_, type);
  Put32(records_, claimedSize);
  records_.insert(records_.end(), fields.bytes.begin(), fields.bytes.end());
  ++count_;
  return *this;
}

EmfWriter& EmfWriter::CreatePen(uint32_t index, uint32_t style, int32_t width,
                                platform::COLORREF color) {
  // The pen width is written as a point with y 0.
  return Add(emr::kCreatePen, {static_cast<int32_t>(index), static_cast<int32_t>(style), width, 0,
                               static_cast<int32_t>(color)});
}

EmfWriter& EmfWriter::CreateBrush(uint32_t index, uint32_t style, platform::COLORREF color,
                                  uint32_t hatch) {
  return Add(emr::kCreateBrushIndirect, {static_cast<int32_t>(index), static_cast<int32_t>(style),
                                         static_cast<int32_t>(color), static_cast<int32_t>(hatch)});
}

EmfWriter& EmfWriter::CreatePatternBrush(uint32_t index, std::span<const uint8_t> dib) {
  const uint32_t info = InfoSize(dib);
  RecordBytes r;
  // Offsets are from the record's start: type and size plus six fields make 32, where the DIB
  // header begins, and its bits follow `info` bytes later.
  r.U32(index).U32(0).U32(32).U32(info).U32(32 + info).U32(
      static_cast<uint32_t>(dib.size() - info));
  r.Bytes(dib);
  return Add(emr::kCreateDibPatternBrushPt, r);
}

EmfWriter& EmfWriter::Poly(uint32_t type, std::span<const platform::POINT> points) {
  // Types from kPolyBezier16 up take 16-bit coordinates, cast down from the 32-bit points; the
  // bounds rectangle is left zero.
  const bool small = type >= emr::kPolyBezier16;
  RecordBytes r;
  r.Rect({}).U32(static_cast<uint32_t>(points.size()));
  for (const platform::POINT& p : points) {
    if (small) {
      r.I16(static_cast<int16_t>(p.x)).I16(static_cast<int16_t>(p.y));
    } else {
      r.I32(p.x).I32(p.y);
    }
  }
  return Add(type, r);
}

EmfWriter& EmfWriter::PolyPoly(uint32_t type,
                               std::span<const std::vector<platform::POINT>> shapes) {
  const bool small = type >= emr::kPolyBezier16;
  RecordBytes r;
  size_t total = 0;
  for (const auto& shape : shapes) total += shape.size();
  r.Rect({}).U32(static_cast<uint32_t>(shapes.size())).U32(static_cast<uint32_t>(total));
  // All the per-shape counts come before any point.
  for (const auto& shape : shapes) r.U32(static_cast<uint32_t>(shape.size()));
  for (const auto& shape : shapes) {
    for (const platform::POINT& p : shape) {
      if (small) {
        r.I16(static_cast<int16_t>(p.x)).I16(static_cast<int16_t>(p.y));
      } else {
        r.I32(p.x).I32(p.y);
      }
    }
  }
  return Add(type, r);
}

EmfWriter& EmfWriter::StretchDIBits(const platform::RECT& dest, const platform::RECT& source,
                                    std::span<const uint8_t> dib, uint32_t rop) {
  const uint32_t info = InfoSize(dib);
  RecordBytes r;
  r.Rect({}).I32(dest.left).I32(dest.top).I32(source.left).I32(source.top);
  r.I32(source.right - source.left).I32(source.bottom - source.top);
  // The DIB starts at 80: type and size 8, bounds 16, six position fields 24, these four fields 16
  // and the four that follow 16.
  r.U32(80).U32(info).U32(80 + info).U32(static_cast<uint32_t>(dib.size() - info));
  r.U32(0).U32(rop).I32(dest.right - dest.left).I32(dest.bottom - dest.top);
  r.Bytes(dib);
  return Add(emr::kStretchDIBits, r);
}

EmfWriter& EmfWriter::Blit(uint32_t type, const platform::RECT& dest, const platform::RECT& source,
                           std::span<const uint8_t> dib, uint32_t rop) {
  // BitBlt's fixed part is 100 bytes, and other types add the source width and height for 108;
  // with no DIB, the offsets and sizes are all 0.
  const uint32_t fixed = type == emr::kBitBlt ? 100 : 108;
  const uint32_t info = dib.empty() ? 0 : InfoSize(dib);
  RecordBytes r;
  r.Rect({}).I32(dest.left).I32(dest.top).I32(dest.right - dest.left).I32(dest.bottom - dest.top);
  r.U32(rop).I32(source.left).I32(source.top);
  r.F32(1).F32(0).F32(0).F32(1).F32(0).F32(0).U32(0).U32(0);
  r.U32(dib.empty() ? 0 : fixed).U32(info).U32(dib.empty() ? 0 : fixed + info);
  r.U32(static_cast<uint32_t>(dib.size() - info));
  if (type != emr::kBitBlt) r.I32(source.right - source.left).I32(source.bottom - source.top);
  r.Bytes(dib);
  return Add(type, r);
}

EmfWriter& EmfWriter::ClipRegion(uint32_t mode, std::span<const platform::RECT> rects) {
  RecordBytes r;
  // Region data is a 32-byte header plus 16 bytes a rectangle; the header holds its own size, type
  // 1, the count and the rectangles' bytes.
  r.U32(static_cast<uint32_t>(32 + 16 * rects.size())).U32(mode);
  r.U32(32)
      .U32(1)
      .U32(static_cast<uint32_t>(rects.size()))
      .U32(static_cast<uint32_t>(16 * rects.size()));
  // The header's bounds are the union of all rectangles: {0,0,10,10} and {5,5,20,8} give
  // {0,0,20,10}. An empty list gives a zero rectangle.
  platform::RECT bound = rects.empty() ? platform::RECT{} : rects[0];
  for (const platform::RECT& rc : rects) {
    bound = {std::min(bound.left, rc.left), std::min(bound.top, rc.top),
             std::max(bound.right, rc.right), std::max(bound.bottom, rc.bottom)};
  }
  r.Rect(bound);
  for (const platform::RECT& rc : rects) r.Rect(rc);
  return Add(emr::kExtSelectClipRgn, r);
}

EmfWriter& EmfWriter::Font(uint32_t index, int32_t height, const std::u16string& face,
                           uint8_t charset, int32_t escapement) {
  RecordBytes r;
  r.U32(index).I32(height).I32(0).I32(escapement).I32(escapement).I32(400);
  const uint8_t styles[8] = {0, 0, 0, charset, 0, 0, 0, 0};
  r.Bytes(styles);
  // The face takes exactly 32 UTF-16 units, zero-filled; a longer name is cut with no terminator.
  for (size_t i = 0; i < 32; ++i) r.U16(i < face.size() ? face[i] : 0);
  return Add(emr::kExtCreateFontIndirectW, r);
}

EmfWriter& EmfWriter::TextW(int32_t x, int32_t y, const std::u16string& text,
                            std::span<const int32_t> dx) {
  const uint32_t stringAt = 76;
  // The string starts at byte 76 and the spacing array after it, padded to 4: six characters take
  // 12 bytes, so dx starts at 88. A zero dx offset means no array.
  const uint32_t dxAt = stringAt + static_cast<uint32_t>((text.size() * 2 + 3) / 4 * 4);
  RecordBytes r;
  r.Rect({}).U32(1).F32(0).F32(0).I32(x).I32(y).U32(static_cast<uint32_t>(text.size()));
  r.U32(stringAt).U32(0).Rect({}).U32(dx.empty() ? 0 : dxAt);
  for (char16_t c : text) r.U16(c);
  r.Pad(4);
  for (int32_t d : dx) r.I32(d);
  return Add(emr::kExtTextOutW, r);
}

EmfWriter& EmfWriter::Comment(std::span<const uint8_t> data) {
  RecordBytes r;
  r.U32(static_cast<uint32_t>(data.size())).Bytes(data);
  return Add(emr::kGdiComment, r);
}

std::vector<uint8_t> EmfWriter::Finish() const {
  RecordBytes h;
  // Bounds sit at 8, frame at 24 and the signature and version at 40 and 44, so the total bytes
  // land at 48 and the record count at 52, both patched once the file is whole.
  h.Rect(header_.bounds).Rect(header_.frame).U32(0x464D4520).U32(0x10000).U32(0).U32(0);
  h.U16(header_.handles).U16(0).U32(0).U32(0).U32(0);
  h.I32(header_.devicePixelsX)
      .I32(header_.devicePixelsY)
      .I32(header_.deviceMmX)
      .I32(header_.deviceMmY);
  // The size in micrometres, wrapped as the field's 32 bits wrap it.
  h.U32(0).U32(0).U32(0);
  h.U32(static_cast<uint32_t>(int64_t{header_.deviceMmX} * 1000));
  h.U32(static_cast<uint32_t>(int64_t{header_.deviceMmY} * 1000));
  std::vector<uint8_t> out;
  Put32(out, emr::kHeader);
  Put32(out, static_cast<uint32_t>(8 + h.Size()));
  out.insert(out.end(), h.bytes.begin(), h.bytes.end());
  out.insert(out.end(), records_.begin(), records_.end());
  // End-of-file record: 20 bytes, no palette entries, palette offset 16, and its own size repeated
  // last.
  for (uint32_t v : {uint32_t{emr::kEof}, 20u, 0u, 16u, 20u}) Put32(out, v);
  Patch32(out, 48, static_cast<uint32_t>(out.size()));
  // The header and end-of-file records are counted along with the added ones.
  Patch32(out, 52, count_ + 2);
  return out;
}

WmfWriter& WmfWriter::Add(uint16_t function, std::initializer_list<int16_t> params) {
  RecordBytes r;
  for (int16_t p : params) r.I16(p);
  return Add(function, r);
}

WmfWriter& WmfWriter::Add(uint16_t function, const RecordBytes& params) {
  RecordBytes padded = params;
  padded.Pad(2);
  // WMF sizes are in 16-bit words: 3 for the size and function fields plus the padded parameters.
  const auto words = static_cast<uint32_t>(3 + padded.Size() / 2);
  Put32(records_, words);
  Put16(records_, function);
  records_.insert(records_.end(), padded.bytes.begin(), padded.bytes.end());
  largest_ = std::max(largest_, words);
  return *this;
}

WmfWriter& WmfWriter::CreateBrush(uint16_t style, platform::COLORREF color, uint16_t hatch) {
  RecordBytes r;
  r.U16(style).U32(color).U16(hatch);
  return Add(meta::kCreateBrushIndirect, r);
}

WmfWriter& WmfWriter::CreatePen(uint16_t style, int16_t width, platform::COLORREF color) {
  RecordBytes r;
  r.U16(style).I16(width).I16(0).U32(color);
  return Add(meta::kCreatePenIndirect, r);
}

std::vector<uint8_t> WmfWriter::Finish() const {
  std::vector<uint8_t> out;
  Put32(out, 0x9AC6CDD7);
  Put16(out, 0);
  for (int32_t v : {box_.left, box_.top, box_.right, box_.bottom})
    Put16(out, static_cast<uint16_t>(v));
  Put16(out, inch_);
  Put32(out, 0);
  uint16_t checksum = 0;
  // The placeable header's checksum is the XOR of its first ten words.
  for (size_t i = 0; i < 20; i += 2) checksum ^= static_cast<uint16_t>(out[i] | out[i + 1] << 8);
  Put16(out, checksum);
  // Total size in words: the 9-word header, the records and the 3-word end record.
  const auto words = static_cast<uint32_t>(9 + records_.size() / 2 + 3);
  Put16(out, 1);
  Put16(out, 9);
  Put16(out, 0x300);
  Put32(out, words);
  Put16(out, objects_);
  Put32(out, largest_);
  Put16(out, 0);
  out.insert(out.end(), records_.begin(), records_.end());
  Put32(out, 3);
  Put16(out, 0);
  return out;
}

std::vector<uint8_t> PackedDibOf(const Picture& picture, uint16_t bitCount) {
  std::vector<uint8_t> out = DibHeader(picture.width, picture.height, bitCount, 0);
  // Rows are padded to 4 bytes: width 5 at 24 bits is 15 bytes, stored as 16.
  const size_t stride = (static_cast<size_t>(picture.width) * bitCount / 8 + 3) / 4 * 4;
  // Bottom row first, as a DIB with positive height stores it, each pixel as blue, green, red;
  // resize zero-fills the padding.
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int32_t x = 0; x < picture.width; ++x) {
      const Rgba& p = picture.At(x, y);
      out.insert(out.end(), {p.b, p.g, p.r});
      if (bitCount == 32) out.push_back(p.a);
    }
    out.resize(start + stride);
  }
  return out;
}

std::vector<uint8_t> PackedDibOf(const IndexedPicture& picture) {
  std::vector<uint8_t> out =
      DibHeader(picture.width, picture.height, 8, static_cast<uint32_t>(picture.palette.size()));
  // Each palette entry is blue, green, red and a zero byte.
  for (const Rgba& c : picture.palette) out.insert(out.end(), {c.b, c.g, c.r, 0});
  const size_t stride = (static_cast<size_t>(picture.width) + 3) / 4 * 4;
  for (int32_t y = picture.height - 1; y >= 0; --y) {
    const size_t start = out.size();
    for (int32_t x = 0; x < picture.width; ++x) out.push_back(picture.At(x, y));
    out.resize(start + stride);
  }
  return out;
}

}  // namespace tessel::test
