// DrawGraphic of a 4096 x 4096 24-bit bitmap file, 1:1 and stretched 2:1 both ways, against
// memcpy of the same 48 MiB of pixels. DrawGraphic reads, decodes and draws the file on every call,
// so the ratio covers what a host pays for one call. Targets: 1:1 within 4x of memcpy, 2:1 within
// 6x.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "DrawGraphicSetup.h"
#include "RecordingReporter.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"

namespace {

constexpr int32_t kSize = 4096;
constexpr size_t kStride = kSize * 3;  // already a multiple of 4
constexpr size_t kPixelBytes = kStride * kSize;
// The top-left colour, which DrawGraphic makes transparent.
constexpr uint8_t kCornerRed = 255, kCornerGreen = 0, kCornerBlue = 255;

// Smooth gradients with some texture, like a photo, and the corner colour in the top-left
// block and in a row of discs (about 6% of the picture). Gradient green never reaches 0, so the
// corner colour appears nowhere else. Rows are in file order, bottom row first.
std::vector<uint8_t> MakePixels() {
  std::vector<uint8_t> pixels(kPixelBytes);
  for (int32_t row = 0; row < kSize; ++row) {
    const int32_t y = kSize - 1 - row;
    uint8_t* out = pixels.data() + kStride * static_cast<size_t>(row);
    for (int32_t x = 0; x < kSize; ++x, out += 3) {
      const int32_t discX = x % 1024 - 512;
      const int32_t discY = y - 2600;
      const bool corner = (x < 600 && y < 600) || discX * discX + discY * discY < 300 * 300;
      if (corner) {
        out[0] = kCornerBlue;
        out[1] = kCornerGreen;
        out[2] = kCornerRed;
        continue;
      }
      const double texture = 12.0 * std::sin(x * 0.05) * std::cos(y * 0.037);
      out[0] = static_cast<uint8_t>(
          std::clamp(128.0 + 100.0 * std::sin((x + y) * 0.0011) + texture, 0.0, 255.0));
      out[1] = static_cast<uint8_t>(1 + y * 254 / (kSize - 1));
      out[2] = static_cast<uint8_t>(std::clamp(x * 255.0 / (kSize - 1) - texture, 0.0, 255.0));
    }
  }
  return pixels;
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                         static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)});
}

void Put16(std::vector<uint8_t>& out, uint16_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)});
}

std::vector<uint8_t> BmpFile(const std::vector<uint8_t>& pixels) {
  std::vector<uint8_t> out{'B', 'M'};
  out.reserve(54 + pixels.size());
  Put32(out, static_cast<uint32_t>(54 + pixels.size()));
  Put32(out, 0);
  Put32(out, 54);
  Put32(out, 40);
  Put32(out, kSize);
  Put32(out, kSize);
  Put16(out, 1);
  Put16(out, 24);
  for (uint32_t field : {0u, static_cast<uint32_t>(pixels.size()), 3780u, 3780u, 0u, 0u})
    Put32(out, field);
  out.insert(out.end(), pixels.begin(), pixels.end());
  return out;
}

struct Fixture {
  std::vector<uint8_t> pixels = MakePixels();
  ScratchFile scratch{"tessel-draw-bench", ".bmp", BmpFile(pixels)};
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_Memcpy(benchmark::State& state) {
  const std::vector<uint8_t>& source = Shared().pixels;
  std::vector<uint8_t> target(source.size(), 1);
  for (auto _ : state) {
    std::memcpy(target.data(), source.data(), source.size());
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void DrawOnto(benchmark::State& state, int32_t canvasSize) {
  const std::string& path = Shared().scratch.Path();
  tessel::TBitmap canvas;
  PrepareHostCanvas(canvas, canvasSize, canvasSize);
  for (auto _ : state) {
    DrawGraphic(&canvas.Canvas(), 0, 0, canvasSize, canvasSize, path.c_str());
    benchmark::DoNotOptimize(canvas.ScanLine(canvasSize - 1));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kPixelBytes));
}

void BM_DrawGraphic1to1(benchmark::State& state) {
  DrawOnto(state, kSize);
}
// Stretched 2:1 either way: onto twice the size (four times the bytes written) and onto half.
void BM_DrawGraphicEnlarge2x(benchmark::State& state) {
  DrawOnto(state, kSize * 2);
}
void BM_DrawGraphicShrink2x(benchmark::State& state) {
  DrawOnto(state, kSize / 2);
}

BENCHMARK(BM_Memcpy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGraphic1to1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGraphicEnlarge2x)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGraphicShrink2x)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAndSummarise(
      argc, argv,
      [](const RecordingReporter& reporter) {
        const auto memcpyTime = reporter.Find("BM_Memcpy");
        if (!memcpyTime) return;
        std::printf("\nDrawGraphic time / memcpy time of the same %zu MiB:\n", kPixelBytes >> 20);
        for (const auto& [name, target] :
             {std::pair{"BM_DrawGraphic1to1", 4.0}, std::pair{"BM_DrawGraphicEnlarge2x", 6.0},
              std::pair{"BM_DrawGraphicShrink2x", 6.0}}) {
          const auto time = reporter.Find(name);
          if (!time) continue;
          const double ratio = time->real / memcpyTime->real;
          std::printf("  %-36s %6.2fx (target %.0fx: %s)\n", name, ratio, target,
                      ratio <= target ? "met" : "missed");
        }
      },
      [] { Shared(); });
}
