// DrawGraphic of a 4000 x 3000 JPEG at 1:1 onto a 24-bit canvas of the same size, against
// libjpeg alone decoding the same file from memory into a buffer with the same settings
// (accurate integer DCT, block smoothing, fancy upsampling). DrawGraphic reads the file, decodes
// it, takes the corner colour and draws through the transparency mask on every call, so the
// ratio covers what a host pays for one call. Target: within 1.3x of libjpeg's decode.

#include <benchmark/benchmark.h>
#include <jpeglib.h>

#include <cmath>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "DrawGraphicSetup.h"
#include "RecordingReporter.h"
#include "support/JpegMaker.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"

namespace {

constexpr int kWidth = 4000;
constexpr int kHeight = 3000;
constexpr double kTarget = 1.3;

// A photo-like picture: smooth gradients with fine texture and some sharp edges, quality 90,
// 4:2:0 as cameras write.
std::vector<uint8_t> EncodePhoto() {
  tessel::test::Picture photo{kWidth, kHeight, {}};
  photo.pixels.reserve(static_cast<size_t>(kWidth) * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const double texture = 10.0 * std::sin(x * 0.21) * std::cos(y * 0.17);
      const bool edge = ((x / 250) + (y / 250)) % 7 == 0;
      photo.pixels.push_back(
          {static_cast<uint8_t>(128 + 100 * std::sin(x * 0.0013 + y * 0.0007) + texture),
           static_cast<uint8_t>(edge ? 20 : 40 + y * 180 / kHeight),
           static_cast<uint8_t>(128 + 90 * std::cos(y * 0.002) - texture), 255});
    }
  }
  return tessel::test::EncodeJpeg(photo, {.quality = 90});
}

struct Fixture {
  std::vector<uint8_t> file = EncodePhoto();
  ScratchFile scratch{"tessel-jpeg-bench", ".jpg", file};
};

Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void BM_LibjpegDecode(benchmark::State& state) {
  const std::vector<uint8_t>& file = Shared().file;
  std::vector<uint8_t> buffer(static_cast<size_t>(kWidth) * kHeight * 3);
  for (auto _ : state) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr errors{};
    cinfo.err = jpeg_std_error(&errors);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, file.data(), file.size());
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_EXT_BGR;
    cinfo.dct_method = JDCT_ISLOW;
    cinfo.do_block_smoothing = TRUE;
    jpeg_start_decompress(&cinfo);
    while (cinfo.output_scanline < cinfo.output_height) {
      JSAMPROW row = buffer.data() + static_cast<size_t>(cinfo.output_scanline) * kWidth * 3;
      jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    benchmark::DoNotOptimize(buffer.data());
    benchmark::ClobberMemory();
  }
}

void BM_DrawGraphicJpeg1to1(benchmark::State& state) {
  const std::string& path = Shared().scratch.Path();
  tessel::TBitmap canvas;
  PrepareHostCanvas(canvas, kWidth, kHeight);
  for (auto _ : state) {
    DrawGraphic(&canvas.Canvas(), 0, 0, kWidth, kHeight, path.c_str());
    benchmark::DoNotOptimize(canvas.ScanLine(kHeight - 1));
  }
}

BENCHMARK(BM_LibjpegDecode)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DrawGraphicJpeg1to1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  return RunAndSummarise(
      argc, argv,
      [](const RecordingReporter& reporter) {
        const auto libjpeg = reporter.Find("BM_LibjpegDecode");
        const auto draw = reporter.Find("BM_DrawGraphicJpeg1to1");
        if (!libjpeg || !draw) return;
        const double ratio = draw->real / libjpeg->real;
        std::printf(
            "\nDrawGraphic of the %dx%d JPEG / libjpeg's decode: %.2fx (target %.1fx: %s)\n",
            kWidth, kHeight, ratio, kTarget, ratio <= kTarget ? "met" : "missed");
      },
      [] { Shared(); });
}
