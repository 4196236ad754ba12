// Metafile playback: 10000 mixed records (lines, polygons, ellipses, text, fills) played into a
// 2000 x 2000 24-bit bitmap, reported per record, next to 10000 records that only set state (the
// player's own cost); and full-surface solid fills against a plain memset of the same bytes.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include "RecordingReporter.h"
#include "platform/EnhRecordBuilder.h"
#include "platform/MetafileRecords.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/DC.h"
#include "tessel/platform/EnhMetafile.h"

namespace {

using namespace tessel::platform;

// Picture side in pixels; Mixed keeps each shape's origin below 1800 so a shape up to 200 wide
// stays inside the 2000-pixel side.
constexpr int32_t kSide = 2000;
constexpr int kMixedRecords = 10000;
constexpr int kFills = 20;

// A surface the size of the picture, in 0.01 mm pixels so frame and pixels agree.
void Header(EnhRecordBuilder& out) {
  // The header holds the bounds (inclusive, 0..1999) and the frame in 0.01 mm (0..2000), then the
  // signature and version; total size and record count go in as 0 for Finish to patch.
  out.Begin(EMR_HEADER);
  for (int32_t v : {0, 0, kSide - 1, kSide - 1, 0, 0, kSide, kSide}) out.PutI32(v);
  out.Put32(ENHMETA_SIGNATURE);
  out.Put32(0x10000);
  out.Put32(0);
  out.Put32(0);
  // Handle table of 8 entries; Mixed uses object indices 1 to 4 and Fills only 2.
  out.Put16(8);
  out.Put16(0);
  for (int i = 0; i < 3; ++i) out.Put32(0);
  // A device 1000 pixels across and 10 mm wide gives 0.01 mm a pixel, the frame's unit, so the
  // 2000-unit frame covers exactly 2000 pixels.
  for (int32_t v : {1000, 1000, 10, 10}) out.PutI32(v);
  out.End();
}

// Appends the end record, then writes the byte size and record count into the header at offsets 48
// and 52 (after type, size, two 16-byte rectangles, signature and version), so it must run after
// every other record.
std::vector<uint8_t> Finish(EnhRecordBuilder& out) {
  // No palette entries; 16 is the palette offset and 20 this record's own size, repeated at its
  // end.
  out.Record(EMR_EOF, {0, 16, 20});
  out.Patch32(48, static_cast<uint32_t>(out.Bytes().size()));
  out.Patch32(52, out.Records());
  return out.Bytes();
}

// Writes a 16-bit point record: an empty bounds rectangle, the count, then each point cut to 16
// bits; Mixed's largest coordinate, 1799 + 190, fits.
void Points16(EnhRecordBuilder& out, uint32_t type, const std::vector<POINT>& points) {
  out.Begin(type);
  for (int i = 0; i < 4; ++i) out.Put32(0);
  out.Put32(static_cast<uint32_t>(points.size()));
  for (const POINT& p : points) {
    out.Put16(static_cast<uint16_t>(p.x));
    out.Put16(static_cast<uint16_t>(p.y));
  }
  out.End();
}

// Records in a fixed rotation: a polyline, a polygon, an ellipse, a line of text and a solid
// rectangle, with a pen, brushes and a font made once at the start.
std::vector<uint8_t> Mixed() {
  EnhRecordBuilder out;
  Header(out);
  // Pen in handle 1: solid style, 2 units wide; selected once and kept for every shape.
  out.Record(EMR_CREATEPEN, {1, 0, 2, 0, 0x00803020});
  out.Record(EMR_SELECTOBJECT, {1});
  // Two solid brushes in handles 2 and 3; the polygon and rectangle cases select theirs before
  // drawing, since each of them changes the current brush.
  out.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, 0x0040C080, 0});
  out.Record(EMR_CREATEBRUSHINDIRECT, {3, 0, 0x00C04020, 0});
  // LOGFONTW: handle 4, height -18 (a character height, by GDI's rule for negative heights), width
  // and angles 0, weight 400, then two zero words for the byte fields; the face name is padded to
  // 32 UTF-16 units.
  out.Begin(EMR_EXTCREATEFONTINDIRECTW);
  for (int32_t v : {4, -18, 0, 0, 0, 400, 0, 0}) out.PutI32(v);
  for (char16_t c : std::u16string(u"Arial").append(32 - 5, u'\0')) out.Put16(c);
  out.End();
  out.Record(EMR_SELECTOBJECT, {4});
  // Transparent background mode, so text draws its glyphs only.
  out.Record(EMR_SETBKMODE, {1});
  const std::u16string text = u"Tessel 2026";
  uint32_t seed = 1;
  // Linear congruential generator; dropping the low 8 bits avoids their short periods.
  auto next = [&](int32_t range) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(range));
  };
  // Records() counts the header and setup records too, and some cases add two records, so the loop
  // can end one record past kMixedRecords.
  while (out.Records() < kMixedRecords) {
    const int32_t x = next(kSide - 200), y = next(kSide - 200);
    // The case comes from the running record count, which cases 1 and 4 advance by two.
    switch (out.Records() % 5) {
      case 0:
        Points16(out, EMR_POLYLINE16,
                 {{x, y}, {x + 120, y + 30}, {x + 60, y + 150}, {x + 190, y + 190}, {x, y + 100}});
        break;
      case 1:
        out.Record(EMR_SELECTOBJECT, {2});
        Points16(out, EMR_POLYGON16,
                 {{x, y}, {x + 150, y + 20}, {x + 180, y + 160}, {x + 20, y + 120}});
        break;
      case 2:
        out.Record(EMR_ELLIPSE, {x, y, x + 160, y + 110});
        break;
      case 3: {
        // Bounds, graphics mode 1 and two zero scales, then the text block: reference point,
        // character count, string offset 76 (8 header + 16 bounds + 4 mode + 8 scales + 40 for the
        // text block), no options, an empty clip rectangle and no spacing array.
        out.Begin(EMR_EXTTEXTOUTW);
        for (int i = 0; i < 4; ++i) out.Put32(0);
        out.Put32(1);
        out.Put32(0);
        out.Put32(0);
        out.PutI32(x);
        out.PutI32(y);
        out.Put32(static_cast<uint32_t>(text.size()));
        out.Put32(76);
        out.Put32(0);
        for (int i = 0; i < 4; ++i) out.Put32(0);
        out.Put32(0);
        for (char16_t c : text) out.Put16(c);
        out.End();
        break;
      }
      default:
        out.Record(EMR_SELECTOBJECT, {3});
        out.Record(EMR_RECTANGLE, {x, y, x + 200, y + 140});
        break;
    }
  }
  return Finish(out);
}

std::vector<uint8_t> Fills() {
  EnhRecordBuilder out;
  Header(out);
  out.Record(EMR_SELECTOBJECT, {static_cast<int32_t>(ENHMETA_STOCK_OBJECT | 8)});  // NULL_PEN
  // Each fill makes a brush in handle 2 in one of two alternating colours, selects it and paints
  // the full 2000 x 2000 surface: three records a fill, the count BM_PlaySolidFills reports per
  // record.
  for (int i = 0; i < kFills; ++i) {
    out.Record(EMR_CREATEBRUSHINDIRECT, {2, 0, i % 2 ? 0x00336699 : 0x00996633, 0});
    out.Record(EMR_SELECTOBJECT, {2});
    out.Record(EMR_RECTANGLE, {0, 0, kSide, kSide});
  }
  return Finish(out);
}

// Records that only set DC state: what reading, checking and dispatching a record costs.
std::vector<uint8_t> StateOnly() {
  EnhRecordBuilder out;
  Header(out);
  while (out.Records() < kMixedRecords) {
    // Each pass adds two records whose values follow the running count, so no two passes write the
    // same values.
    out.Record(EMR_SETBKCOLOR, {static_cast<int32_t>(out.Records())});
    out.Record(EMR_MOVETOEX, {static_cast<int32_t>(out.Records()), 7});
  }
  return Finish(out);
}

// A bitmap and a memory DC with it selected, so playing into the DC writes the bitmap's bits; each
// benchmark builds one outside its timed loop.
struct Target {
  Target() {
    BITMAPINFOHEADER header;
    header.biWidth = kSide;
    header.biHeight = kSide;
    // 24 bits at 2000 pixels is 6000 bytes a row, a multiple of 4, so rows carry no padding.
    header.biBitCount = 24;
    bitmap = CreateDIBSection(header, {});
    dc = CreateCompatibleDC(nullptr);
    SelectObject(dc.get(), bitmap.get());
  }
  std::unique_ptr<Bitmap> bitmap;
  std::unique_ptr<DC> dc;
};

// Plays the whole metafile into the same bitmap each iteration without clearing it.
// kIsIterationInvariantRate with kInvert turns count times iterations over elapsed time into
// seconds per record.
void Play(benchmark::State& state, const std::vector<uint8_t>& records, int64_t count) {
  Target target;
  for (auto _ : state) {
    PlayEnhMetaFile(target.dc.get(), records, {0, 0, kSide, kSide});
    benchmark::DoNotOptimize(target.bitmap->bits.get());
  }
  state.counters["per record"] =
      benchmark::Counter(static_cast<double>(count), benchmark::Counter::kIsIterationInvariantRate |
                                                         benchmark::Counter::kInvert);
}

void BM_PlayMixed(benchmark::State& state) {
  // Built on the first call only, so building records stays out of every timing.
  static const std::vector<uint8_t> records = Mixed();
  Play(state, records, kMixedRecords);
}

void BM_PlayStateRecords(benchmark::State& state) {
  static const std::vector<uint8_t> records = StateOnly();
  Play(state, records, kMixedRecords);
}

void BM_PlaySolidFills(benchmark::State& state) {
  static const std::vector<uint8_t> records = Fills();
  Play(state, records, kFills * 3);
  // 20 fills of 2000 x 2000 x 3 bytes: 240,000,000 bytes an iteration.
  state.SetBytesProcessed(state.iterations() * kFills * int64_t{kSide} * kSide * 3);
}

void BM_Memset(benchmark::State& state) {
  Target target;
  const size_t bytes = target.bitmap->ByteSize();
  for (auto _ : state) {
    // Alternates two byte values as Fills alternates brushes, so consecutive passes write
    // different bytes.
    for (int i = 0; i < kFills; ++i)
      std::memset(target.bitmap->bits.get(), i % 2 ? 0x33 : 0x99, bytes);
    benchmark::DoNotOptimize(target.bitmap->bits.get());
    // Keeps the compiler from dropping the stores as unread.
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * kFills * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_PlayMixed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlayStateRecords)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlaySolidFills)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Memset)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAndSummarise(argc, argv, [](const RecordingReporter& reporter) {
    if (const auto mixed = reporter.Find("BM_PlayMixed")) {
      // Real time is in milliseconds (the unit set below), so times 1e3 over 10000 gives
      // microseconds a record: 50 ms prints 5.00 us.
      std::printf("\nmixed records: %.2f us a record (%d records into %dx%d)\n",
                  mixed->real * 1e3 / kMixedRecords, kMixedRecords, kSide, kSide);
    }
    if (const auto plain = reporter.Find("BM_PlayStateRecords")) {
      std::printf("state records: %.3f us a record (reading, checking, dispatching)\n",
                  plain->real * 1e3 / kMixedRecords);
    }
    const auto fills = reporter.Find("BM_PlaySolidFills");
    const auto memset = reporter.Find("BM_Memset");
    if (fills && memset) {
      // 2000 x 2000 x 3 = 12,000,000 bytes, shifted right by 20, prints 11.
      std::printf("solid fills: %.2fx the time of memset of the same bytes (%d fills of %d MiB)\n",
                  fills->real / memset->real, kFills, kSide * kSide * 3 >> 20);
    }
  });
}
