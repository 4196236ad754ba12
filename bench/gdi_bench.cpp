// The drawing engine on a 2000 x 2000 surface: solid fills of large rectangles and polygons
// against a plain memset of the same bytes, one-pixel and wide lines per second, and text per
// glyph. Surfaces of 24 and 32 bits, the two the engine writes directly.

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "RecordingReporter.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Raster.h"
#include "tessel/platform/Text.h"

namespace {

using namespace tessel::platform;

constexpr int32_t kSize = 2000;

struct Surface {
  std::unique_ptr<Bitmap> bitmap;
  std::unique_ptr<DC> dc;
  std::unique_ptr<Pen> pen;
  std::unique_ptr<Brush> brush;
};

Surface Make(uint16_t bits) {
  BITMAPINFOHEADER header;
  header.biWidth = kSize;
  header.biHeight = -kSize;
  header.biBitCount = bits;
  Surface s{CreateDIBSection(header, {}), CreateCompatibleDC(nullptr), CreatePen(PS_NULL, 0, 0),
            CreateSolidBrush(RGB(30, 120, 200))};
  SelectObject(s.dc.get(), s.bitmap.get());
  SelectObject(s.dc.get(), s.pen.get());
  SelectObject(s.dc.get(), s.brush.get());
  return s;
}

size_t Bytes(uint16_t bits) {
  return static_cast<size_t>(kSize) * kSize * bits / 8;
}

void BM_Memset(benchmark::State& state) {
  std::vector<uint8_t> pixels(Bytes(static_cast<uint16_t>(state.range(0))));
  uint8_t value = 1;
  for (auto _ : state) {
    std::memset(pixels.data(), ++value, pixels.size());
    benchmark::DoNotOptimize(pixels.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * pixels.size()));
}

// The whole surface, with a null pen: every byte written once.
void BM_FillRectangle(benchmark::State& state) {
  Surface s = Make(static_cast<uint16_t>(state.range(0)));
  for (auto _ : state) Rectangle(s.dc.get(), 0, 0, kSize, kSize);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(s.bitmap->bitsPerPixel)));
}

// A polygon covering the whole surface: the same bytes through the general scan converter.
void BM_FillPolygon(benchmark::State& state) {
  Surface s = Make(static_cast<uint16_t>(state.range(0)));
  const POINT square[] = {{0, 0}, {kSize, 0}, {kSize, kSize}, {0, kSize}};
  for (auto _ : state) Polygon(s.dc.get(), square);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * Bytes(s.bitmap->bitsPerPixel)));
}

// A 64-sided polygon inscribed in the surface (about 78% of its area).
void BM_FillRoundPolygon(benchmark::State& state) {
  Surface s = Make(32);
  std::vector<POINT> points;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * M_PI * i / 64;
    points.push_back({static_cast<int32_t>(kSize / 2 + kSize / 2 * std::cos(a)),
                      static_cast<int32_t>(kSize / 2 + kSize / 2 * std::sin(a))});
  }
  for (auto _ : state) Polygon(s.dc.get(), points);
}

std::vector<POINT> RandomEnds(size_t count) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int32_t> at(0, kSize - 1);
  std::vector<POINT> points(count);
  for (POINT& p : points) p = {at(random), at(random)};
  return points;
}

// Times drawing the lines from each even entry of `ends` to the next, reported as lines/s.
void DrawLines(benchmark::State& state, const Surface& s, const std::vector<POINT>& ends) {
  size_t lines = 0;
  for (auto _ : state) {
    for (size_t i = 0; i + 1 < ends.size(); i += 2) {
      MoveToEx(s.dc.get(), ends[i].x, ends[i].y);
      LineTo(s.dc.get(), ends[i + 1].x, ends[i + 1].y);
    }
    lines += ends.size() / 2;
  }
  state.counters["lines/s"] =
      benchmark::Counter(static_cast<double>(lines), benchmark::Counter::kIsRate);
}

// Random one-pixel lines across the surface (about 700 pixels each on average).
void BM_Lines(benchmark::State& state) {
  Surface s = Make(32);
  auto pen = CreatePen(static_cast<uint32_t>(state.range(0)), static_cast<int32_t>(state.range(1)),
                       RGB(200, 0, 0));
  SelectObject(s.dc.get(), pen.get());
  const std::vector<POINT> ends = RandomEnds(1024);
  DrawLines(state, s, ends);
}

// Short lines (about 20 pixels), where the per-call cost shows.
void BM_ShortLines(benchmark::State& state) {
  Surface s = Make(32);
  auto pen = CreatePen(PS_SOLID, 0, RGB(200, 0, 0));
  SelectObject(s.dc.get(), pen.get());
  std::vector<POINT> ends = RandomEnds(1024);
  for (size_t i = 1; i < ends.size(); i += 2) ends[i] = {ends[i - 1].x + 14, ends[i - 1].y + 14};
  DrawLines(state, s, ends);
}

// A line of 40 characters at 16 pixels an em, anti-aliased.
void BM_Text(benchmark::State& state) {
  Surface s = Make(32);
  LOGFONTW lf;
  lf.lfHeight = -static_cast<int32_t>(state.range(0));
  const std::u16string face = state.range(1) ? u"ＭＳ ゴシック" : u"Arial";
  std::copy(face.begin(), face.end(), lf.lfFaceName);
  auto font = CreateFontIndirectW(lf);
  SelectObject(s.dc.get(), font.get());
  SetBkMode(s.dc.get(), TRANSPARENT);
  const std::u16string text = state.range(1) ? std::u16string(20, u'漢') + std::u16string(20, u'か')
                                             : u"The quick brown fox jumps over the lazy d";
  size_t glyphs = 0;
  int32_t y = 0;
  for (auto _ : state) {
    TextOutW(s.dc.get(), 10, y, text);
    y = (y + 20) % (kSize - 100);
    glyphs += text.size();
  }
  state.counters["glyphs/s"] =
      benchmark::Counter(static_cast<double>(glyphs), benchmark::Counter::kIsRate);
}

BENCHMARK(BM_Memset)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillRectangle)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillPolygon)->Arg(24)->Arg(32)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_FillRoundPolygon)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Lines)->Args({PS_SOLID, 0})->Args({PS_DASH, 0})->Args({PS_SOLID, 5})->UseRealTime();
BENCHMARK(BM_ShortLines)->UseRealTime();
BENCHMARK(BM_Text)->Args({16, 0})->Args({16, 1})->Args({48, 0})->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAndSummarise(argc, argv, [](const RecordingReporter& reporter) {
    std::printf("\nSolid fill time / memset time of the same bytes:\n");
    for (const char* depth : {"24", "32"}) {
      const auto memsetTime = reporter.Find("BM_Memset", depth);
      if (!memsetTime) continue;
      for (const char* name : {"BM_FillRectangle", "BM_FillPolygon"}) {
        if (const auto time = reporter.Find(name, depth)) {
          std::printf("  %-18s %s bits  %6.2fx\n", name, depth, time->real / memsetTime->real);
        }
      }
    }
  });
}
