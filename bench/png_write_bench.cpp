// Writing PNG to memory with TKAUPNG against libpng on the same pixels, at zlib levels 1, 6 and 9,
// with the adaptive filter choice (libpng: all filters) and with no filtering (libpng: None).
// Two pictures made here: a 4096 x 4096 photo-like 24-bit picture (smooth gradients, grain and
// some flat areas) and a 1920 x 1080 8-bit palette screenshot of a diagram. Goal: in every cell at
// least libpng's speed with output no larger. Ratios compare CPU time (both run on one thread).

#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "RecordingReporter.h"
#include "tessel/graphics/PictureBuilder.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

struct Source {
  const char* name;
  int32_t width = 0;
  int32_t height = 0;
  bool palette = false;
  std::vector<uint8_t> pixels;  // RGB, or palette indices, top row first
  // Palette entries, filled only for palette sources.
  std::vector<png_color> colors;
};

// Smooth light and colour, fine grain as from a sensor, and a few flat areas (a sky-like band and
// patches of solid colour), deterministic.
Source MakePhoto() {
  Source s{"photo24_4096x4096", 4096, 4096, false, {}, {}};
  s.pixels.resize(size_t{4096} * 4096 * 3);
  uint32_t noise = 1;
  for (int32_t y = 0; y < s.height; ++y) {
    for (int32_t x = 0; x < s.width; ++x) {
      uint8_t* p = &s.pixels[(static_cast<size_t>(y) * s.width + x) * 3];
      // Flat where y < 600 (the band) or in 512-pixel tiles whose (tile x + tile y) % 7 is 3.
      const bool flat = y < 600 || ((x / 512 + y / 512) % 7 == 3);
      for (int c = 0; c < 3; ++c) {
        // Advanced for every channel, flat or not, so the grain does not shift with the flat
        // areas.
        noise = noise * 1664525u + 1013904223u;
        double v;
        if (flat) {
          // Flat colours: the band is 150, 190, 230 and the patches 60, 130, 200 for channels 0 to
          // 2.
          v = y < 600 ? 150 + 40 * c : 60 + 70 * c;
        } else {
          // Grain in -3.5..3.5 from the top three bits.
          const double grain = static_cast<double>(noise >> 29) - 3.5;
          const double texture = 8.0 * std::sin(x * 0.05 + c) * std::cos(y * 0.04);
          v = 128 + 80 * std::sin((x + 2 * y) * 0.0017 + c) + 40.0 * y / 4096 - 30.0 * x / 4096 +
              texture + grain;
        }
        p[c] = static_cast<uint8_t>(std::clamp(v, 0.0, 255.0));
      }
    }
  }
  return s;
}

// A diagram as a screenshot shows it: a title bar, a side panel of menu text, pale boxes with dark
// borders and lines of small glyphs in a few colours, on white; 24 colours of a 256-entry palette.
Source MakeDiagram() {
  Source s{"palette8_1920x1080", 1920, 1080, true, {}, {}};
  s.pixels.assign(size_t{1920} * 1080, 0);
  // Indices below 24 step down from white (index 0, the background) by 9, 5 and 3 a channel; the
  // rest form a grey ramp.
  for (int i = 0; i < 256; ++i)
    s.colors.push_back({static_cast<png_byte>(i < 24 ? 255 - i * 9 : i),
                        static_cast<png_byte>(i < 24 ? 255 - i * 5 : i),
                        static_cast<png_byte>(i < 24 ? 255 - i * 3 : i)});
  // Half-open fill of palette indices, clipped to the picture.
  auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint8_t index) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, s.height); ++y)
      for (int32_t x = std::max(x0, 0); x < std::min(x1, s.width); ++x)
        s.pixels[static_cast<size_t>(y) * s.width + x] = index;
  };
  uint32_t noise = 7;
  auto next = [&] { return noise = noise * 1664525u + 1013904223u; };
  fill(0, 0, s.width, 40, 20);
  fill(0, 40, 220, s.height, 2);
  fill(220, 40, 221, s.height, 12);
  for (int32_t by = 80; by + 160 < s.height; by += 240) {
    for (int32_t bx = 280; bx + 260 < s.width; bx += 400) {
      fill(bx - 2, by - 2, bx + 262, by + 162, 18);
      // Box fill index 3 to 6 from the top two bits.
      fill(bx, by, bx + 260, by + 160, static_cast<uint8_t>(3 + (next() >> 30)));
      fill(bx + 262, by + 78, bx + 400, by + 81, 18);
      for (int32_t line = 0; line < 3; ++line) {
        // Ink indices 21 to 23.
        const auto ink = static_cast<uint8_t>(21 + next() % 3);
        for (int32_t glyph = 0; glyph < 30; ++glyph) {
          const uint32_t shape = next();
          const int32_t gx = bx + 12 + glyph * 8;
          const int32_t gy = by + 30 + line * 40;
          for (int32_t i = 0; i < 24; ++i)
            if (shape >> i & 1) fill(gx + i % 4, gy + i / 4, gx + i % 4 + 2, gy + i / 4 + 3, ink);
        }
      }
    }
  }
  for (int32_t y = 70; y + 12 < s.height; y += 28) {
    for (int32_t glyph = 0; glyph < 20; ++glyph) {
      const uint32_t shape = next();
      for (int32_t i = 0; i < 24; ++i)
        if (shape >> i & 1)
          fill(16 + glyph * 8 + i % 4, y + i / 4, 18 + glyph * 8 + i % 4, y + i / 4 + 2, 21);
    }
  }
  return s;
}

// Both pictures are built on the first call, since every call passes both static declarations; 0
// selects the photo and anything else the diagram.
const Source& SourceOf(int which) {
  static const Source photo = MakePhoto();
  static const Source diagram = MakeDiagram();
  return which == 0 ? photo : diagram;
}

// The same pixels as a TKAUPNG's main bitmap.
std::unique_ptr<tessel::TKAUPNG> GraphicOf(const Source& s) {
  using tessel::TPixelFormat;
  // The builder takes a format matching the source and is filled row by row.
  tessel::TPictureBuilder picture(s.palette ? TPixelFormat::pf8bit : TPixelFormat::pf24bit, s.width,
                                  s.height);
  if (s.palette) {
    std::vector<tessel::platform::RGBQUAD> table;
    // RGBQUAD holds blue, green, red, then a reserved byte.
    for (const png_color& c : s.colors) table.push_back({c.blue, c.green, c.red, 0});
    picture.SetPalette(table);
  }
  for (int32_t y = 0; y < s.height; ++y) {
    uint8_t* row = picture.Row(y).data();
    if (s.palette) {
      std::memcpy(row, &s.pixels[static_cast<size_t>(y) * s.width], static_cast<size_t>(s.width));
      continue;
    }
    const uint8_t* rgb = &s.pixels[static_cast<size_t>(y) * s.width * 3];
    for (int32_t x = 0; x < s.width; ++x) {
      // 24-bit rows are stored blue first, so red and blue swap for each pixel.
      row[3 * x] = rgb[3 * x + 2];
      row[3 * x + 1] = rgb[3 * x + 1];
      row[3 * x + 2] = rgb[3 * x];
    }
  }
  auto png = std::make_unique<tessel::TKAUPNG>();
  // The finished pixels go into the graphic's main bitmap.
  picture.AssignTo(png->MainBitmap());
  return png;
}

struct Cell {
  int source;
  int level;
  bool adaptive;
};

// Output size of the last file each benchmark wrote, keyed cell/writer, read by the summary after
// all runs.
std::map<std::string, size_t> sizes;

// For example photo24_4096x4096/level6/adaptive.
std::string CellName(const Cell& c) {
  return std::string(SourceOf(c.source).name) + "/level" + std::to_string(c.level) +
         (c.adaptive ? "/adaptive" : "/none");
}

void BM_Tessel(benchmark::State& state, Cell cell) {
  // The graphic is built before timing, so only SaveStream is measured.
  const std::unique_ptr<tessel::TKAUPNG> png = GraphicOf(SourceOf(cell.source));
  png->CompressionLevel = cell.level;
  // 0 selects adaptive filtering and 1 none, matching the libpng filter set for the same cell.
  png->FilterMode = cell.adaptive ? 0 : 1;
  tessel::TMemoryStream stream;
  for (auto _ : state) {
    // Emptied each time, so after the loop the stream holds exactly one file.
    stream.SetSize(0);
    stream.SetPosition(0);
    png->SaveStream(stream);
    benchmark::DoNotOptimize(stream.Memory().data());
  }
  sizes[CellName(cell) + "/Tessel"] = stream.Memory().size();
}

void WriteToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
void Flush(png_structp) {}

void BM_Libpng(benchmark::State& state, Cell cell) {
  const Source& s = SourceOf(cell.source);
  // Source rows are tight: 1 byte a pixel for indices, 3 for RGB.
  const size_t rowBytes = static_cast<size_t>(s.width) * (s.palette ? 1 : 3);
  std::vector<png_bytep> rows(static_cast<size_t>(s.height));
  // libpng's row pointer type is non-const.
  for (size_t y = 0; y < rows.size(); ++y)
    rows[y] = const_cast<png_bytep>(s.pixels.data() + rowBytes * y);
  std::vector<uint8_t> out;
  for (auto _ : state) {
    // Cleared each iteration, so the size recorded after the loop is one file's.
    out.clear();
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      png_destroy_write_struct(&png, &info);
      break;
    }
    png_set_write_fn(png, &out, &WriteToVector, &Flush);
    // Same zlib level as the Tessel cell; PNG_ALL_FILTERS lets libpng pick a filter per row, while
    // PNG_FILTER_NONE forces none.
    png_set_compression_level(png, cell.level);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, cell.adaptive ? PNG_ALL_FILTERS : PNG_FILTER_NONE);
    png_set_IHDR(png, info, static_cast<png_uint_32>(s.width), static_cast<png_uint_32>(s.height),
                 8, s.palette ? PNG_COLOR_TYPE_PALETTE : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    if (s.palette) png_set_PLTE(png, info, s.colors.data(), static_cast<int>(s.colors.size()));
    png_write_info(png, info);
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
  }
  sizes[CellName(cell) + "/libpng"] = out.size();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<Cell> cells;
  // 2 sources x 3 levels x 2 filter modes = 12 cells.
  for (int source : {0, 1})
    for (int level : {1, 6, 9})
      for (bool adaptive : {true, false}) cells.push_back({source, level, adaptive});
  for (const Cell& cell : cells) {
    for (auto [writer, function] :
         {std::pair{"Tessel", &BM_Tessel}, std::pair{"libpng", &BM_Libpng}}) {
      // Each cell gets a Tessel and a libpng benchmark, each run for at least 0.2 s.
      benchmark::RegisterBenchmark((CellName(cell) + "/" + writer).c_str(), function, cell)
          ->Unit(benchmark::kMillisecond)
          ->MinTime(0.2);
    }
  }
  // Captures cells by reference; cells lives until main returns, after the summary has run.
  return RunAndSummarise(argc, argv, [&](const RecordingReporter& reporter) {
    std::printf(
        "\nTessel against libpng per cell: CPU time ratio (lower is faster), output bytes\n");
    std::printf("  %-40s %7s %12s %12s %7s   %s\n", "cell", "time", "Tessel", "libpng", "size",
                "goal");
    for (const Cell& cell : cells) {
      const std::string name = CellName(cell);
      const auto ours = reporter.Find(name + "/Tessel");
      const auto theirs = reporter.Find(name + "/libpng");
      if (!ours || !theirs) continue;
      const double time = ours->cpu / theirs->cpu;
      // Sizes the benchmarks recorded; both are present whenever both results were found.
      const size_t ourSize = sizes[name + "/Tessel"];
      const size_t theirSize = sizes[name + "/libpng"];
      const double size = static_cast<double>(ourSize) / static_cast<double>(theirSize);
      // A cell is met only when Tessel is no slower and its file no larger.
      std::printf("  %-40s %7.2f %12zu %12zu %7.3f   %s\n", name.c_str(), time, ourSize, theirSize,
                  size, time <= 1.0 && ourSize <= theirSize ? "met" : "missed");
    }
  });
}
