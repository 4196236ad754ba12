// TGIFPicture::LoadStream against giflib's DGifSlurp, both from memory, on GIFs giflib writes: a
// dithered 1920 x 1080 photo, a flat 1920 x 1080 picture with long runs, the photo interlaced,
// and a 20-frame 640 x 480 animation. Nearly all the time is LZW decoding. Target: at most 0.6
// of giflib's time on every kind.
//
// In the same run, rendering the photo's frame into its 8-bit bitmap against a plain copy of its
// index bytes. Target: at most twice the copy's time.
//
// And the other way: a 1920 x 1080 24-bit photo becoming a GIF frame (CopyFrom: 256 colours chosen
// and mapped, nearest or dithered) against giflib's GifQuantizeBuffer on the same pixels. Target:
// well under a second.

#include <benchmark/benchmark.h>
#include <gif_lib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "RecordingReporter.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

// A 6 x 7 x 6 colour cube: 252 colours.
constexpr int kRedLevels = 6, kGreenLevels = 7, kBlueLevels = 6;

// Fills 256 entries but only the first 252 come from the cube; the last 4 keep their
// value-initialised zeros. Entry (r * 7 + g) * 6 + b holds each level spread evenly over 0..255,
// so green level 1 is 1 * 255 / 6 = 42 and the brightest colour r = 5, g = 6, b = 5 sits at index
// (35 + 6) * 6 + 5 = 251.
std::vector<GifColorType> CubeColors() {
  std::vector<GifColorType> colors(256);
  for (int r = 0; r < kRedLevels; ++r)
    for (int g = 0; g < kGreenLevels; ++g)
      for (int b = 0; b < kBlueLevels; ++b)
        colors[static_cast<size_t>((r * kGreenLevels + g) * kBlueLevels + b)] = {
            static_cast<uint8_t>(r * 255 / (kRedLevels - 1)),
            static_cast<uint8_t>(g * 255 / (kGreenLevels - 1)),
            static_cast<uint8_t>(b * 255 / (kBlueLevels - 1))};
  return colors;
}

// A smooth photo-like picture, shifted by `phase`, reduced to the cube with Floyd-Steinberg
// error diffusion: the noisy indices of a real dithered photo.
std::vector<uint8_t> DitheredPhoto(int width, int height, double phase) {
  // Two rows of error, the current and the next, each with one spare column on both sides so that
  // the writes to x - 1 and x + 1 at the picture's edges stay inside the buffer.
  std::vector<std::array<float, 3>> error(static_cast<size_t>(width + 2) * 2);
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  constexpr std::array<int, 3> kLevels{kRedLevels, kGreenLevels, kBlueLevels};
  for (int y = 0; y < height; ++y) {
    // The rows take turns by y % 2, and the + 1 skips the left spare column, so next[-1] is still
    // valid.
    auto* current = &error[static_cast<size_t>(y % 2) * (width + 2) + 1];
    auto* next = &error[static_cast<size_t>((y + 1) % 2) * (width + 2) + 1];
    // Clears the whole next row, spare columns included, before this row spreads error into it;
    // otherwise error from two rows back would be added again.
    std::fill(next - 1, next + width + 1, std::array<float, 3>{});
    for (int x = 0; x < width; ++x) {
      const double u = x / static_cast<double>(width), v = y / static_cast<double>(height);
      const std::array<double, 3> color{
          128 + 110 * std::sin(6 * u + 3 * v + phase),
          128 + 100 * std::cos(4 * v - 2 * u + phase) * std::sin(9 * u * v),
          128 + 90 * std::sin(11 * (u - 0.5) * (v - 0.4) + phase) + 20 * std::sin(x * 0.3)};
      int index = 0;
      for (int c = 0; c < 3; ++c) {
        // Each channel is rounded to the nearest cube level after adding the carried error. For
        // example, wanted 100 in red with 6 levels gives lround(100 * 5 / 255) = 2, worth 102, so
        // the error is -2, split 7/16, 3/16, 5/16 and 1/16 over the neighbours.
        const double wanted = std::clamp(color[c] + current[x][c], 0.0, 255.0);
        const int level = static_cast<int>(std::lround(wanted * (kLevels[c] - 1) / 255.0));
        const double err = wanted - level * 255.0 / (kLevels[c] - 1);
        current[x + 1][c] += static_cast<float>(err * 7 / 16);
        next[x - 1][c] += static_cast<float>(err * 3 / 16);
        next[x][c] += static_cast<float>(err * 5 / 16);
        next[x + 1][c] += static_cast<float>(err * 1 / 16);
        // Builds the index in mixed radix, red then green then blue, in the same order CubeColors
        // uses, so the index names the colour that was chosen.
        index = index * kLevels[c] + level;
      }
      indices[static_cast<size_t>(y) * width + x] = static_cast<uint8_t>(index);
    }
  }
  return indices;
}

// Large areas of a few flat colours: long runs, long strings.
std::vector<uint8_t> FlatPicture(int width, int height) {
  std::vector<uint8_t> indices(static_cast<size_t>(width) * height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int dx = x - width / 2, dy = y - height / 2;
      // 1920 / 480 and 1080 / 270 each give 4 blocks, so the block number runs 0..15 and the value
      // 0..165 in steps of 11. For example, x = 1000, y = 600 is block 2 + 2 * 4 = 10, value 110.
      // A centred disc of radius 300 is then overwritten with 200, and the bottom 99 rows with 17.
      uint8_t value = static_cast<uint8_t>((x / 480 + y / 270 * 4) * 11);
      if (dx * dx + dy * dy < 300 * 300) value = 200;
      if (y > height - 100) value = 17;
      indices[static_cast<size_t>(y) * width + x] = value;
    }
  return indices;
}

struct Frame {
  int width, height;
  bool interlaced;
  std::vector<uint8_t> indices;
};

// giflib's write callback: appends to the vector held in UserData and reports the whole length as
// written.
int WriteToVector(GifFileType* gif, const GifByteType* bytes, int length) {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  out->insert(out->end(), bytes, bytes + length);
  return length;
}

void Check(int result) {
  if (result != GIF_OK) throw std::runtime_error("giflib could not write the benchmark GIF");
}

// Writes a GIF89 file into memory: one 256-colour global map from CubeColors, then each frame at
// 0, 0 with no local map. Any giflib call that does not return GIF_OK throws through Check.
std::vector<uint8_t> WriteGif(int width, int height, const std::vector<Frame>& frames) {
  std::vector<uint8_t> out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, &WriteToVector, &error);
  EGifSetGifVersion(gif, true);
  std::vector<GifColorType> colors = CubeColors();
  ColorMapObject* map = GifMakeMapObject(256, colors.data());
  Check(EGifPutScreenDesc(gif, width, height, 8, 0, map));
  GifFreeMapObject(map);
  // GIF interlace passes as first row and step. EGifPutLine takes rows in file order, so an
  // interlaced frame is fed pass by pass; for 1080 rows the first pass is rows 0, 8, ..., 1072.
  static constexpr std::array<std::array<int, 2>, 4> kPasses{{{0, 8}, {4, 8}, {2, 4}, {1, 2}}};
  for (const Frame& frame : frames) {
    // Only animations get a graphics control block: no disposal, no user input, a delay of 4 and
    // no transparent colour.
    if (frames.size() > 1) {
      GraphicsControlBlock control{DISPOSE_DO_NOT, false, 4, NO_TRANSPARENT_COLOR};
      std::array<GifByteType, 4> bytes;
      EGifGCBToExtension(&control, bytes.data());
      Check(EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, bytes.data()));
    }
    Check(EGifPutImageDesc(gif, 0, 0, frame.width, frame.height, frame.interlaced, nullptr));
    std::vector<GifPixelType> row(static_cast<size_t>(frame.width));
    const auto put = [&](int y) {
      std::copy_n(frame.indices.data() + static_cast<size_t>(y) * frame.width, frame.width,
                  row.data());
      Check(EGifPutLine(gif, row.data(), frame.width));
    };
    if (frame.interlaced) {
      for (const auto& [first, step] : kPasses)
        for (int y = first; y < frame.height; y += step) put(y);
    } else {
      for (int y = 0; y < frame.height; ++y) put(y);
    }
  }
  // Closing writes the end of the file; only after this does `out` hold a complete GIF.
  Check(EGifCloseFile(gif, &error));
  return out;
}

struct Kind {
  const char* name;
  std::vector<uint8_t> gif;
};

// Built on the first call and kept. The position of each entry is the argument of BM_Tessel and
// BM_Giflib and the index main prints. The interlaced file reuses the photo's indices, so it
// differs from "photo" only in row order.
std::vector<Kind>& Kinds() {
  static std::vector<Kind> kinds = [] {
    const std::vector<uint8_t> photo = DitheredPhoto(1920, 1080, 0);
    std::vector<Frame> animation;
    for (int i = 0; i < 20; ++i)
      animation.push_back({640, 480, false, DitheredPhoto(640, 480, i * 0.3)});
    return std::vector<Kind>{
        {"photo", WriteGif(1920, 1080, {{1920, 1080, false, photo}})},
        {"flat", WriteGif(1920, 1080, {{1920, 1080, false, FlatPicture(1920, 1080)}})},
        {"interlaced", WriteGif(1920, 1080, {{1920, 1080, true, photo}})},
        {"animation", WriteGif(640, 480, animation)},
    };
  }();
  return kinds;
}

struct MemoryInput {
  const std::vector<uint8_t>* data;
  size_t position = 0;
};

// giflib's read callback: copies at most what is left after `position` and returns that count,
// which is less than asked at the end of the data.
int ReadFromMemory(GifFileType* gif, GifByteType* bytes, int length) {
  auto* input = static_cast<MemoryInput*>(gif->UserData);
  const size_t count = std::min(static_cast<size_t>(length), input->data->size() - input->position);
  std::memcpy(bytes, input->data->data() + input->position, count);
  input->position += count;
  return static_cast<int>(count);
}

// One stream and one picture serve all iterations; the stream is rewound each time so LoadStream
// reads the file from its start.
void BM_Tessel(benchmark::State& state) {
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  state.SetLabel(kind.name);
  tessel::TMemoryStream stream(kind.gif);
  tessel::TGIFPicture picture;
  for (auto _ : state) {
    stream.SetPosition(0);
    picture.LoadStream(stream);
    benchmark::DoNotOptimize(picture.FrameList().FrameAt(0).Pixels());
  }
  // Checked after timing, so the check costs nothing inside the loop.
  if (picture.FrameList().Count() == 0) state.SkipWithError("nothing decoded");
}

void BM_Giflib(benchmark::State& state) {
  const Kind& kind = Kinds()[static_cast<size_t>(state.range(0))];
  state.SetLabel(kind.name);
  for (auto _ : state) {
    // A fresh cursor for each iteration, because reading moves `position` to the end of the data.
    MemoryInput input{&kind.gif};
    int error = 0;
    GifFileType* gif = DGifOpen(&input, &ReadFromMemory, &error);
    if (!gif || DGifSlurp(gif) != GIF_OK) state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(gif->SavedImages);
    DGifCloseFile(gif, &error);
  }
}

// The photo's frame, decoded once.
tessel::TGIFSubImage& PhotoFrame() {
  // Loaded only on the first call; BM_RenderFrame and BM_CopyIndices both get this same frame.
  static tessel::TGIFPicture picture;
  if (picture.IsEmpty()) {
    tessel::TMemoryStream stream(Kinds()[0].gif);
    picture.LoadStream(stream);
  }
  return picture.FrameList().FrameAt(0);
}

void BM_RenderFrame(benchmark::State& state) {
  tessel::TGIFSubImage& frame = PhotoFrame();
  for (auto _ : state) {
    // Dropped before each RenderFrame call so every timed call starts from the same state.
    frame.DropFrameBitmap();
    benchmark::DoNotOptimize(frame.RenderFrame());
  }
}

void BM_CopyIndices(benchmark::State& state) {
  tessel::TGIFSubImage& frame = PhotoFrame();
  // One index byte per pixel: 1920 * 1080 = 2073600 bytes.
  std::vector<uint8_t> copy(frame.PixelCount());
  for (auto _ : state) {
    std::memcpy(copy.data(), frame.Pixels(), copy.size());
    benchmark::DoNotOptimize(copy.data());
    benchmark::ClobberMemory();
  }
}

// The smooth photo before any colour reduction, with a little noise: some 200000 colours.
struct TrueColorPhoto {
  static constexpr int kWidth = 1920;
  static constexpr int kHeight = 1080;
  std::vector<uint8_t> red, green, blue;
  tessel::TBitmap bitmap;

  // Uses DitheredPhoto's colours at phase 0 and adds noise in -4..4 from a fixed-seed linear
  // congruential generator, so every run gets the same pixels. The same values go into three
  // planes for GifQuantizeBuffer and into the bitmap for CopyFrom.
  TrueColorPhoto() {
    bitmap.SetPixelFormat(tessel::TPixelFormat::pf24bit);
    bitmap.SetSize(kWidth, kHeight);
    uint32_t seed = 1;
    for (int y = 0; y < kHeight; ++y) {
      uint8_t* row = bitmap.ScanLine(y);
      for (int x = 0; x < kWidth; ++x) {
        const double u = x / static_cast<double>(kWidth), v = y / static_cast<double>(kHeight);
        const std::array<double, 3> color{
            128 + 110 * std::sin(6 * u + 3 * v),
            128 + 100 * std::cos(4 * v - 2 * u) * std::sin(9 * u * v),
            128 + 90 * std::sin(11 * (u - 0.5) * (v - 0.4)) + 20 * std::sin(x * 0.3)};
        std::array<uint8_t, 3> c;
        for (int k = 0; k < 3; ++k) {
          seed = seed * 1103515245u + 12345u;
          const int noise = static_cast<int>((seed >> 16) % 9) - 4;
          c[k] = static_cast<uint8_t>(std::clamp(color[k] + noise, 0.0, 255.0));
        }
        red.push_back(c[0]);
        green.push_back(c[1]);
        blue.push_back(c[2]);
        // Bitmap rows hold blue, green, red in that order.
        row[3 * x] = c[2];
        row[3 * x + 1] = c[1];
        row[3 * x + 2] = c[0];
      }
    }
  }
};

TrueColorPhoto& Photo() {
  static TrueColorPhoto photo;
  return photo;
}

// The benchmark's argument picks the colour mapping: 0 nearest, 1 dithered.
void SetDitherMode(benchmark::State& state, tessel::TGIFPicture& picture) {
  const bool dithered = state.range(0) != 0;
  picture.DitherMode = dithered ? tessel::dmFloydSteinberg : tessel::dmNearest;
  state.SetLabel(dithered ? "dithered" : "nearest");
}

void BM_ImportPhoto(benchmark::State& state) {
  TrueColorPhoto& photo = Photo();
  tessel::TGIFPicture picture;
  SetDitherMode(state, picture);
  for (auto _ : state) {
    picture.CopyFrom(&photo.bitmap);
    benchmark::DoNotOptimize(picture.FrameList().FrameAt(0).Pixels());
  }
}

// The whole conversion: the frame made, then the GIF written.
void BM_ConvertPhoto(benchmark::State& state) {
  TrueColorPhoto& photo = Photo();
  tessel::TGIFPicture picture;
  SetDitherMode(state, picture);
  for (auto _ : state) {
    picture.CopyFrom(&photo.bitmap);
    // A new stream each iteration, so the written files do not pile up in one buffer.
    tessel::TMemoryStream stream;
    picture.SaveStream(stream);
    benchmark::DoNotOptimize(stream.Memory().data());
  }
}

void BM_GiflibQuantize(benchmark::State& state) {
  TrueColorPhoto& photo = Photo();
  std::vector<GifByteType> indices(photo.red.size());
  std::vector<GifColorType> colors(256);
  for (auto _ : state) {
    // The colour count is passed by pointer, so it is set back to 256 before every call.
    int size = 256;
    if (GifQuantizeBuffer(TrueColorPhoto::kWidth, TrueColorPhoto::kHeight, &size, photo.red.data(),
                          photo.green.data(), photo.blue.data(), indices.data(),
                          colors.data()) != GIF_OK)
      state.SkipWithError("giflib failed");
    benchmark::DoNotOptimize(indices.data());
  }
}

// DenseRange(0, 3) registers arguments 0..3, one for each entry of Kinds, under names such as
// "BM_Tessel/2", which main looks up with std::to_string(i).
BENCHMARK(BM_Tessel)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Giflib)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_CopyIndices)->Unit(benchmark::kMillisecond)->UseRealTime();
// Argument 0 maps colours to the nearest, 1 dithers; main looks them up as "0" and "1".
BENCHMARK(BM_ImportPhoto)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ConvertPhoto)->DenseRange(0, 1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GiflibQuantize)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

// Kinds is built in `prepare`, before any timing, so encoding the four GIFs falls in no
// benchmark's time.
int main(int argc, char** argv) {
  return RunAndSummarise(
      argc, argv,
      [](const RecordingReporter& reporter) {
        std::printf("\nLoadStream time / DGifSlurp time (target at most 0.6):\n");
        for (size_t i = 0; i < Kinds().size(); ++i) {
          const auto ours = reporter.Find("BM_Tessel", std::to_string(i));
          const auto theirs = reporter.Find("BM_Giflib", std::to_string(i));
          // A kind missing either time, for example one filtered out on the command line, is left
          // out of the table.
          if (!ours || !theirs) continue;
          const double ratio = ours->real / theirs->real;
          std::printf("  %-12s %7zu bytes  %6.2f  (%s)\n", Kinds()[i].name, Kinds()[i].gif.size(),
                      ratio, ratio <= 0.6 ? "met" : "missed");
        }
        const auto render = reporter.Find("BM_RenderFrame");
        const auto copy = reporter.Find("BM_CopyIndices");
        if (render && copy) {
          const double ratio = render->real / copy->real;
          std::printf("\nRenderFrame time / index copy time (target at most 2): %.2f  (%s)\n",
                      ratio, ratio <= 2 ? "met" : "missed");
        }
        const auto quantize = reporter.Find("BM_GiflibQuantize");
        for (const char* mode : {"0", "1"}) {
          const auto import = reporter.Find("BM_ImportPhoto", mode);
          const auto convert = reporter.Find("BM_ConvertPhoto", mode);
          if (!import || !convert || !quantize) continue;
          // The times print as milliseconds because every benchmark here is registered with
          // kMillisecond, and the reporter keeps times in that unit.
          std::printf(
              "\n1920 x 1080 photo to a GIF frame, %s: %.0f ms, with the file written %.0f ms "
              "(target well under 1000); GifQuantizeBuffer %.0f ms\n",
              mode[0] == '0' ? "nearest" : "dithered", import->real, convert->real, quantize->real);
        }
      },
      [] { Kinds(); });
}
