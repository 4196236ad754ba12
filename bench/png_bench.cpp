// Decoding PNG files from memory with TKAUPNG against libpng (low-level row API, 16-bit samples
// cut to 8 bits, palettes kept), libspng (the file's own format) and zlib inflating the same
// image data alone. The files are made here with libpng at its default settings from photo-like
// pictures, and one flat drawing (a diagram with text, Paeth-filtered throughout as drawing tools
// write them). Goals: never slower than libpng, and within 1.1x of inflate alone on 8-bit photo
// kinds, 1.25x on every 8-bit kind.
// Ratios compare CPU time: every decoder here runs on one thread, and CPU time is what stays
// steady on a machine that other work shares.

#include <benchmark/benchmark.h>
#include <png.h>
#include <spng.h>
#include <zlib.h>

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
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace {

struct Kind {
  const char* name;
  int32_t width;
  int32_t height;
  int colorType;
  int depth;
  bool interlace;
  bool eightBit;         // held to the inflate goal
  bool drawing = false;  // a flat drawing instead of a photo
};

// The 8-bit kinds, Adam7 and flat ones included, are held to the inflate goal; the 16-bit kinds,
// 4-bit palette and 1-bit grey face only the libpng goal.
constexpr Kind kKinds[] = {
    {"rgb8_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgb8_4096x4096", 4096, 4096, PNG_COLOR_TYPE_RGB, 8, false, true},
    {"rgba8_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"rgba8_4096x4096", 4096, 4096, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true},
    {"grey8_1920x1080", 1920, 1080, PNG_COLOR_TYPE_GRAY, 8, false, true},
    {"palette8_1920x1080", 1920, 1080, PNG_COLOR_TYPE_PALETTE, 8, false, true},
    {"rgb16_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB, 16, false, false},
    {"rgba16_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false},
    {"grey16_1920x1080", 1920, 1080, PNG_COLOR_TYPE_GRAY, 16, false, false},
    {"palette4_1920x1080", 1920, 1080, PNG_COLOR_TYPE_PALETTE, 4, false, false},
    {"grey1_1920x1080", 1920, 1080, PNG_COLOR_TYPE_GRAY, 1, false, false},
    {"rgb8_adam7_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB, 8, true, true},
    {"rgba8_adam7_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB_ALPHA, 8, true, true},
    {"palette8_adam7_1920x1080", 1920, 1080, PNG_COLOR_TYPE_PALETTE, 8, true, true},
    {"flat_rgb8_1920x1080", 1920, 1080, PNG_COLOR_TYPE_RGB, 8, false, true, true},
};

// Samples per pixel for a colour type; grey and palette both give 1.
int Channels(int colorType) {
  switch (colorType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    default:
      return 1;
  }
}

// Smooth light and colour with fine texture and sensor-like noise, as in a photograph: each
// channel in 0..255 (alpha a soft vignette).
uint8_t PhotoSample(int32_t x, int32_t y, int channel, uint32_t& noise) {
  // One LCG step per sample; its top 3 bits give 0..7, less 3.5 gives grain in -3.5..3.5.
  noise = noise * 1664525u + 1013904223u;
  const double grain = static_cast<double>(noise >> 29) - 3.5;
  const double texture = 10.0 * std::sin(x * 0.07 + channel) * std::cos(y * 0.05);
  double v = 0;
  switch (channel) {
    case 0:
      v = 128 + 90 * std::sin((x + 2 * y) * 0.0023) + texture;
      break;
    case 1:
      // Coordinates arrive scaled to 0..4095, so the /4096 terms are ramps across the whole
      // picture.
      v = 40 + 170.0 * y / 4096 + 30 * std::cos(x * 0.004) - texture;
      break;
    case 2:
      v = 200 - 150.0 * x / 4096 + texture;
      break;
    default:
      // Alpha falls with distance from (960, 540): at the far corner (4095, 4095), about 4740
      // away, it is near 160.
      v = 255 - 0.02 * std::hypot(x - 960.0, y - 540.0);
  }
  // Clamping before narrowing makes out-of-range sums saturate instead of wrapping.
  return static_cast<uint8_t>(std::clamp(v + grain, 0.0, 255.0));
}

// A diagram as a drawing program saves it: white paper, a grid of pale boxes with dark borders,
// connecting lines, and lines of text made of small glyphs in a few solid colours.
std::vector<uint8_t> DrawDiagram(int32_t width, int32_t height) {
  // Tight RGB rows starting all white; Encode uses this buffer as its own rows, 5760 bytes each at
  // 1920 wide.
  const auto stride = static_cast<size_t>(width) * 3;
  std::vector<uint8_t> image(stride * static_cast<size_t>(height), 255);
  // Paints the half-open rectangle [x0, x1) x [y0, y1), clipped to the image, red byte first, so
  // shapes may reach past the edges.
  auto fill = [&](int32_t x0, int32_t y0, int32_t x1, int32_t y1, uint32_t rgb) {
    for (int32_t y = std::max(y0, 0); y < std::min(y1, height); ++y) {
      for (int32_t x = std::max(x0, 0); x < std::min(x1, width); ++x) {
        uint8_t* p = image.data() + stride * static_cast<size_t>(y) + 3 * static_cast<size_t>(x);
        p[0] = static_cast<uint8_t>(rgb >> 16);
        p[1] = static_cast<uint8_t>(rgb >> 8);
        p[2] = static_cast<uint8_t>(rgb);
      }
    }
  };
  constexpr uint32_t kBoxes[] = {0xDCE8F5, 0xE8F5DC, 0xFFF2CC, 0xF8D7DA};
  constexpr uint32_t kInk[] = {0x202020, 0x1F4E79, 0xA61C1C};
  uint32_t noise = 7;
  // A fixed seed gives the same layout on every run.
  auto next = [&] { return noise = noise * 1664525u + 1013904223u; };
  // A title bar and a side panel, as in a screenshot.
  fill(0, 0, width, 40, 0x2D3E50);
  fill(0, 40, 220, height, 0xF0F0F0);
  fill(220, 40, 221, height, 0xA0A0A0);
  // Boxes of 260 x 160 on a 400 x 240 pitch; at 1920 x 1080 that is four columns (x 280 to 1480)
  // and four rows (y 80 to 800).
  for (int32_t by = 80; by + 160 < height; by += 240) {
    for (int32_t bx = 280; bx + 260 < width; bx += 400) {
      // The top two bits pick one of the four box colours.
      const uint32_t colour = kBoxes[next() >> 30];
      fill(bx - 2, by - 2, bx + 262, by + 162, 0x404040);
      fill(bx, by, bx + 260, by + 160, colour);
      fill(bx + 262, by + 78, bx + 400, by + 81, 0x404040);  // to the next box
      // Three lines of text of 6 x 9 glyphs in the box.
      for (int32_t line = 0; line < 3; ++line) {
        const uint32_t ink = kInk[next() % 3];
        for (int32_t glyph = 0; glyph < 30; ++glyph) {
          const uint32_t shape = next();
          const int32_t gx = bx + 12 + glyph * 8;
          const int32_t gy = by + 30 + line * 40;
          // The low 24 bits of shape mark a 4 x 6 grid; each set bit paints a 2 x 3 block at
          // one-pixel steps, so neighbouring blocks overlap into strokes.
          for (int32_t i = 0; i < 24; ++i) {
            if (shape >> i & 1) fill(gx + i % 4, gy + i / 4, gx + i % 4 + 2, gy + i / 4 + 3, ink);
          }
        }
      }
    }
  }
  // Menu entries in the side panel.
  for (int32_t y = 70; y + 12 < height; y += 28) {
    // Twenty glyphs every 28 rows, painted with 2 x 2 blocks in near-black.
    for (int32_t glyph = 0; glyph < 20; ++glyph) {
      const uint32_t shape = next();
      for (int32_t i = 0; i < 24; ++i) {
        if (shape >> i & 1)
          fill(16 + glyph * 8 + i % 4, y + i / 4, 18 + glyph * 8 + i % 4, y + i / 4 + 2, 0x202020);
      }
    }
  }
  return image;
}

// libpng write callback: appends to the vector passed as the io pointer.
void WriteToVector(png_structp png, png_bytep data, png_size_t count) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + count);
}
// Output is already in memory, so flushing does nothing.
void Flush(png_structp) {}

std::vector<uint8_t> Encode(const Kind& kind) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  // libpng reports errors by longjmp back here, and a failed encode ends the program.
  if (setjmp(png_jmpbuf(png))) std::abort();
  png_set_write_fn(png, &out, &WriteToVector, &Flush);
  // Drawings get Paeth on every row; photos keep libpng's default filter choice.
  if (kind.drawing) png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_PAETH);
  png_set_IHDR(png, info, kind.width, kind.height, kind.depth, kind.colorType,
               kind.interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  // Palettes fill every index the depth allows, 256 at 8 bits and 16 at 4; red and blue ramp in
  // opposite directions.
  const int entries = kind.colorType == PNG_COLOR_TYPE_PALETTE ? 1 << kind.depth : 0;
  std::vector<png_color> palette(static_cast<size_t>(entries));
  for (int i = 0; i < entries; ++i) {
    palette[i] = {static_cast<png_byte>(i * 255 / (entries - 1)),
                  static_cast<png_byte>((i * 97) & 255),
                  static_cast<png_byte>(255 - i * 255 / (entries - 1))};
  }
  if (entries) png_set_PLTE(png, info, palette.data(), entries);
  png_write_info(png, info);
  const int channels = Channels(kind.colorType);
  const int sampleBytes = kind.depth == 16 ? 2 : 1;
  // Packed bytes a row: 1920 pixels at 3 x 8 bits give 5760, at 1 bit 240.
  const size_t rowBytes = (static_cast<size_t>(kind.width) * channels * kind.depth + 7) / 8;
  std::vector<uint8_t> image(rowBytes * static_cast<size_t>(kind.height));
  // For the drawing's RGB 8-bit kind rowBytes equals DrawDiagram's stride; the loop below then
  // does nothing.
  if (kind.drawing) image = DrawDiagram(kind.width, kind.height);
  uint32_t noise = 1;
  for (int32_t y = 0; y < kind.height && !kind.drawing; ++y) {
    uint8_t* row = image.data() + rowBytes * static_cast<size_t>(y);
    for (int32_t x = 0; x < kind.width; ++x) {
      for (int c = 0; c < channels; ++c) {
        // Grey takes the green ramp (channel 1), the second of two channels is alpha (3), and the
        // rest map straight.
        const int channel = channels == 2 && c == 1 ? 3 : channels == 1 ? 1 : c;
        // Positions are scaled to 0..4095, so every size shows the same picture.
        const uint8_t v =
            PhotoSample(x * 4096 / kind.width, y * 4096 / kind.height, channel, noise);
        if (kind.depth >= 8) {
          uint8_t* at = row + (static_cast<size_t>(x) * channels + c) * sampleBytes;
          at[0] = v;
          // 16-bit samples are big-endian: the high byte is the sample and the low byte is noise
          // bits.
          if (sampleBytes == 2) at[1] = static_cast<uint8_t>(noise >> 20);
        } else {
          // Fewer bits: the sample's top bits, first pixel in the high bits.
          const int perByte = 8 / kind.depth;
          // At 4 bits an even x gives shift 4 (high nibble) and an odd x 0; at 1 bit x % 8 = 0
          // gives 7. The row starts zeroed, so OR packs.
          const int shift = 8 - kind.depth * (x % perByte + 1);
          row[x / perByte] |= static_cast<uint8_t>((v >> (8 - kind.depth)) << shift);
        }
      }
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(kind.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + rowBytes * y;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Reads a PNG length field, stored big-endian.
uint32_t BigEndian32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) << 24 | static_cast<uint32_t>(p[1]) << 16 |
         static_cast<uint32_t>(p[2]) << 8 | p[3];
}

struct Sample {
  std::vector<uint8_t> file;
  std::vector<uint8_t> idat;  // the image data of all IDAT chunks joined
  size_t inflatedSize = 0;    // filter bytes and rows of every pass
};

// Encodes once, then walks the chunks after the 8-byte signature; each is length, type, data and
// CRC, 12 bytes plus length.
Sample MakeSample(const Kind& kind) {
  Sample sample{Encode(kind), {}, 0};
  for (size_t at = 8; at + 12 <= sample.file.size();) {
    const uint32_t length = BigEndian32(&sample.file[at]);
    if (std::memcmp(&sample.file[at + 4], "IDAT", 4) == 0)
      sample.idat.insert(sample.idat.end(), sample.file.begin() + at + 8,
                         sample.file.begin() + at + 8 + length);
    at += 12 + length;
  }
  // Bits a pixel. inflatedSize is the exact size zlib must return: for rgb8 at 1920 x 1080, 1080 x
  // (5760 + 1) = 6,221,880.
  const int bits = Channels(kind.colorType) * kind.depth;
  // Adam7 passes as {first row, row step, first column, column step}; a plain image is one pass,
  // {0, 1, 0, 1}.
  constexpr int32_t kPasses[7][4] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                     {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
  const int32_t whole[1][4] = {{0, 1, 0, 1}};
  const auto& passes = kind.interlace ? kPasses : whole;
  for (size_t p = 0; p < (kind.interlace ? 7u : 1u); ++p) {
    const int32_t* pass = passes[p];
    // Ceiling division over what lies past the first column; a pass starting beyond the edge gets
    // none. Pass 1 at 1920 x 1080 has 240 columns and 135 rows.
    const int64_t columns =
        kind.width > pass[2] ? (kind.width - pass[2] + pass[3] - 1) / pass[3] : 0;
    const int64_t rows =
        kind.height > pass[0] ? (kind.height - pass[0] + pass[1] - 1) / pass[1] : 0;
    // Empty passes carry no filter bytes, so they add nothing; any other pass adds, per row, its
    // packed bytes plus one filter byte.
    if (columns) sample.inflatedSize += static_cast<size_t>(rows * ((columns * bits + 7) / 8 + 1));
  }
  return sample;
}

// Each kind is encoded on first use and kept, so every decoder of a kind reads the same bytes and
// no encoding is timed.
const Sample& SampleOf(size_t kind) {
  static std::map<size_t, Sample> samples;
  auto it = samples.find(kind);
  if (it == samples.end()) it = samples.emplace(kind, MakeSample(kKinds[kind])).first;
  return it->second;
}

void BM_Tessel(benchmark::State& state, size_t kind) {
  const Sample& sample = SampleOf(kind);
  // One stream over the file, rewound each iteration; the decoder object is reused across
  // iterations.
  tessel::TMemoryStream stream(sample.file);
  tessel::TKAUPNG png;
  for (auto _ : state) {
    stream.SetPosition(0);
    png.LoadStream(stream);
    benchmark::DoNotOptimize(png.MainBitmap().HandleOf());
  }
  // After timing, a decode of the wrong width marks the run failed.
  if (png.WidthOf() != kKinds[kind].width) state.SkipWithError("wrong size");
}

// Read cursor for libpng's read callback.
struct Input {
  const std::vector<uint8_t>* data;
  size_t at = 0;
};
void ReadFromVector(png_structp png, png_bytep out, png_size_t count) {
  auto* input = static_cast<Input*>(png_get_io_ptr(png));
  // at never passes the size, so the subtraction cannot wrap; a short read raises a libpng error,
  // which longjmps.
  if (count > input->data->size() - input->at) png_error(png, "short");
  std::memcpy(out, input->data->data() + input->at, count);
  input->at += count;
}

void BM_Libpng(benchmark::State& state, size_t kind) {
  const Sample& sample = SampleOf(kind);
  const Kind& k = kKinds[kind];
  // strip_16 makes 16-bit samples 8-bit, while palette and sub-byte depths stay packed as stored,
  // so depth is capped at 8.
  const size_t rowBytes =
      (static_cast<size_t>(k.width) * Channels(k.colorType) * std::min(k.depth, 8) + 7) / 8;
  std::vector<uint8_t> image(rowBytes * static_cast<size_t>(k.height));
  std::vector<png_bytep> rows(static_cast<size_t>(k.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + rowBytes * y;
  // Each iteration pays for a fresh read struct, as one decode would; the row buffers are
  // allocated once, outside.
  for (auto _ : state) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    Input input{&sample.file};
    // Errors longjmp here: the run is skipped and the structs freed.
    if (setjmp(png_jmpbuf(png))) {
      state.SkipWithError("libpng failed");
      png_destroy_read_struct(&png, &info, nullptr);
      break;
    }
    png_set_read_fn(png, &input, &ReadFromVector);
    png_read_info(png, info);
    png_set_strip_16(png);
    // 7 for Adam7 and 1 otherwise; reading every row in every pass lets libpng fill the full rows
    // pass by pass.
    const int passes = png_set_interlace_handling(png);
    png_read_update_info(png, info);
    for (int pass = 0; pass < passes; ++pass)
      for (png_bytep row : rows) png_read_row(png, row, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    benchmark::DoNotOptimize(image.data());
  }
}

void BM_Libspng(benchmark::State& state, size_t kind) {
  const Sample& sample = SampleOf(kind);
  std::vector<uint8_t> image;
  for (auto _ : state) {
    spng_ctx* ctx = spng_ctx_new(0);
    spng_set_png_buffer(ctx, sample.file.data(), sample.file.size());
    size_t size = 0;
    // SPNG_FMT_PNG asks for the file's own sample layout.
    spng_decoded_image_size(ctx, SPNG_FMT_PNG, &size);
    // Only the first iteration resizes, so later iterations allocate nothing.
    if (image.size() != size) image.resize(size);
    if (spng_decode_image(ctx, image.data(), image.size(), SPNG_FMT_PNG, 0) != 0)
      state.SkipWithError("libspng failed");
    spng_ctx_free(ctx);
    benchmark::DoNotOptimize(image.data());
  }
}

void BM_Inflate(benchmark::State& state, size_t kind) {
  const Sample& sample = SampleOf(kind);
  // Sized to the exact inflated length from MakeSample; inflate must fit everything in it to reach
  // Z_STREAM_END.
  std::vector<uint8_t> out(sample.inflatedSize);
  for (auto _ : state) {
    z_stream z{};
    inflateInit(&z);
    z.next_in = const_cast<Bytef*>(sample.idat.data());
    z.avail_in = static_cast<uInt>(sample.idat.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    // A single call with Z_FINISH inflates all the joined IDAT data.
    const int result = inflate(&z, Z_FINISH);
    inflateEnd(&z);
    if (result != Z_STREAM_END) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Four benchmarks per kind, 60 in all, named kind/decoder as the summary looks them up; each
  // runs three repetitions, individual runs reported too.
  for (size_t k = 0; k < std::size(kKinds); ++k) {
    const std::string name = kKinds[k].name;
    for (auto [decoder, function] :
         {std::pair{"Tessel", &BM_Tessel}, std::pair{"libpng", &BM_Libpng},
          std::pair{"libspng", &BM_Libspng}, std::pair{"inflate", &BM_Inflate}}) {
      benchmark::RegisterBenchmark((name + "/" + decoder).c_str(), function, k)
          ->Unit(benchmark::kMillisecond)
          ->Repetitions(3)
          ->ReportAggregatesOnly(false);
    }
  }
  return RunAndSummarise(argc, argv, [](const RecordingReporter& reporter) {
    std::printf("\nTessel CPU time as a ratio of each peer's (lower is faster):\n");
    std::printf("  %-26s %8s %8s %8s   %s\n", "kind", "libpng", "libspng", "inflate", "goals");
    for (const Kind& kind : kKinds) {
      // CPU time of one decoder on this kind, or 0 when the reporter holds no such result.
      auto time = [&](const char* decoder) {
        const auto times = reporter.Find(std::string(kind.name) + "/" + decoder);
        return times ? times->cpu : 0.0;
      };
      const double ours = time("Tessel");
      // Kinds without a Tessel result are left out of the table.
      if (ours == 0) continue;
      const double libpng = ours / time("libpng");
      const double libspng = ours / time("libspng");
      const double inflate = ours / time("inflate");
      // Drawing kinds may take 1.25x of inflate, photo kinds 1.1x; kinds not marked eightBit face
      // only the libpng goal.
      const double inflateGoal = kind.drawing ? 1.25 : 1.1;
      const bool met = libpng <= 1.0 && (!kind.eightBit || inflate <= inflateGoal);
      std::printf("  %-26s %8.2f %8.2f %8.2f   %s\n", kind.name, libpng, libspng, inflate,
                  met ? "met" : "missed");
    }
  });
}
