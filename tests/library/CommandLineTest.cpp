// Runs the built tessel tool as a host's scripts would and checks exit statuses, the error line
// and the pixels of the files it writes.

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/GifMaker.h"
#include "support/IcoWriter.h"
#include "support/PngBuilder.h"
#include "support/ScratchDirectoryTest.h"
#include "support/StbImage.h"
#include "support/TestPicture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::LoadWithStb;
using test::StbPixels;

const std::string kSample = std::string(TESSEL_SAMPLES) + "/tessel.bmp";

struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;

  std::string LastErrorLine() const {
    std::string text = err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
  }
};

std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// A whole file header and information header, but a compression no bitmap has.
std::vector<uint8_t> UnknownCompressionBmp() {
  std::vector<uint8_t> file = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  const std::vector<uint8_t> header = {40, 0, 0, 0, 1,  0, 0, 0, 1, 0,
                                       0,  0, 1, 0, 24, 0, 9, 0, 0, 0};
  file.insert(file.end(), header.begin(), header.end());
  file.resize(58, 0);
  return file;
}

std::vector<uint8_t> IcoBytes(std::vector<test::IcoEntry> entries) {
  test::IcoFile file;
  file.entries = std::move(entries);
  return test::Serialize(file);
}

std::array<uint8_t, 4> PixelAt(const StbPixels& pixels, int x, int y) {
  const uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * pixels.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

class CommandLineTest : public test::ScratchDirectoryTest {
 protected:
  ToolRun Run(const std::vector<std::string>& args) const {
    std::vector<char*> argv{const_cast<char*>(TESSEL_TOOL)};
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    const std::string outPath = PathOf("stdout.txt");
    const std::string errPath = PathOf("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    ToolRun run;
    if (posix_spawn(&pid, TESSEL_TOOL, &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
  }
};

TEST_F(CommandLineTest, HelpGoesToStdoutWithStatusZero) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "commands:"},
      {{"-h"}, "commands:"},
      {{"draw", "--help"}, "--background RRGGBB"},
      {{"decode", "-h"}, "--mask MASK.bmp"},
      {{"info", "--help"}, "info FILE"},
      {{"--screen-bpp", "8", "draw", kSample, "--help"}, "draw FILE"},
  };
  for (const auto& [args, expected] : cases) {
    const ToolRun run = Run(args);
    SCOPED_TRACE(args.front() + " " + args.back());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: tessel")) << run.out;
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

TEST_F(CommandLineTest, UsageErrorsExitTwoWithTheReasonAndUsageOnStderr) {
  const std::string out = PathOf("out.bmp");
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{}, "no command given"},
      {{"paint", kSample}, "unknown command 'paint'"},
      {{"--screen-depth", "8", "info", kSample}, "unknown option --screen-depth"},
      {{"--screen-bpp", "7", "info", kSample}, "--screen-bpp"},
      {{"--screen-size", "640", "info", kSample}, "--screen-size"},
      {{"draw", kSample, "-o", out}, "missing --size"},
      {{"draw", kSample, "--size"}, "--size needs a value"},
      {{"draw", kSample, "--size", "0x10", "-o", out}, "--size: '0x10'"},
      {{"draw", kSample, "--size", "10x10x2", "-o", out}, "--size: '10x10x2'"},
      {{"draw", kSample, "--size", "4x4", "--size=5x5", "-o", out}, "--size given twice"},
      {{"draw", kSample, "--size", "10x10", "--rect", "1,2,3", "-o", out}, "--rect: '1,2,3'"},
      {{"draw", kSample, "--size", "10x10", "--background", "12345G", "-o", out},
       "--background: '12345G'"},
      {{"draw", kSample, "--size", "10x10", "-o", PathOf("out.tif")},
       "--output: '" + PathOf("out.tif") + "' does not end in one of .bmp, .png"},
      {{"decode", kSample}, "missing --output"},
      {{"decode", "-o", out}, "missing FILE"},
      {{"decode", kSample, "-o", out, "--mask", PathOf("mask.gif")}, "--mask: '"},
      {{"info", kSample, kSample}, "unexpected argument"},
      {{"info", kSample, "--size", "3x3"}, "unknown option --size"},
  };
  for (const auto& [args, expected] : cases) {
    const ToolRun run = Run(args);
    SCOPED_TRACE(expected);
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.out, "");
    EXPECT_TRUE(run.err.starts_with("tessel: ")) << run.err;
    EXPECT_NE(run.err.find(expected), std::string::npos) << run.err;
    EXPECT_NE(run.err.find("usage: tessel"), std::string::npos) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(CommandLineTest, LibraryErrorsExitOneWithClassAndMessageAsTheLastLine) {
  const std::string missing = PathOf("missing.bmp");
  const std::string garbage = Write("garbage.bmp", UnknownCompressionBmp());
  const std::string cutShort = Write("cut.bmp", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8});
  const std::string unknown = Write("picture.xyz", {1, 2, 3});
  const std::string out = PathOf("out.bmp");
  const std::string missingPrefix = "EFOpenError: ファイル \"" + missing + "\". ";
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"decode", missing, "-o", out}, missingPrefix},
      {{"draw", missing, "--size", "8x8", "-o", out}, missingPrefix},
      {{"info", missing}, missingPrefix},
      {{"decode", garbage, "-o", out}, "EInvalidGraphic: ビットマップイメージが不正です"},
      {{"draw", garbage, "--size", "8x8", "-o", out},
       "EInvalidGraphic: ビットマップイメージが不正です"},
      {{"decode", cutShort, "-o", out}, "EReadError: "},
      {{"decode", unknown, "-o", out}, "EInvalidGraphic: 拡張子 .xyz の画像形式は処理できません"},
      {{"draw", kSample, "--size", "8x8", "-o", PathOf("no/such/dir/out.bmp")}, "EFCreateError: "},
  };
  for (const auto& [args, expected] : cases) {
    const ToolRun run = Run(args);
    SCOPED_TRACE(args[0] + " " + args[1]);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.LastErrorLine().starts_with(expected)) << run.err;
    EXPECT_FALSE(fs::exists(out));
  }
}

TEST_F(CommandLineTest, InfoPrintsTheFileFieldsOfABitmapTheLibraryRefuses) {
  const std::string garbage = Write("garbage.bmp", UnknownCompressionBmp());
  const ToolRun run = Run({"info", garbage});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.out.find("bmp pixel offset: 54\nbmp header size: 40 (BITMAPINFOHEADER)\n"
                         "bmp width: 1\nbmp height: 1 (bottom-up)\nbmp planes: 1\nbmp bits: 24\n"
                         "bmp compression: 9 (unknown)\n"),
            std::string::npos)
      << run.out;
  EXPECT_EQ(run.out.find("class:"), std::string::npos) << run.out;
  EXPECT_EQ(run.LastErrorLine(), "EInvalidGraphic: ビットマップイメージが不正です");
}

TEST_F(CommandLineTest, InfoDescribesTheSample) {
  const ToolRun run = Run({"info", kSample});
  EXPECT_EQ(run.status, 0) << run.err;
  for (const char* line :
       {"class: TBitmap\n", "format: bmp (ビットマップ)\n", "width: 256\n", "height: 192\n",
        "pixel format: 24 bit\n", "top-left colour (transparent when drawn): FF00FF\n",
        "palette entries: 0\n", "bmp header size: 40 (BITMAPINFOHEADER)\n",
        "bmp height: 192 (bottom-up)\n", "bmp bits: 24\n", "bmp compression: 0 (BI_RGB)\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

TEST_F(CommandLineTest, DecodeWritesTheSamplesPixelsAndAnEmptyFileWritesNothing) {
  const std::string out = PathOf("decoded.bmp");
  const ToolRun run = Run({"decode", kSample, "-o", out});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto decoded = LoadWithStb(out);
  const auto expected = LoadWithStb(kSample);
  ASSERT_TRUE(decoded && expected);
  EXPECT_EQ(decoded->width, 256);
  EXPECT_EQ(decoded->height, 192);
  EXPECT_EQ(decoded->rgba, expected->rgba);

  const std::string empty = Write("empty.bmp", {});
  const std::string emptyOut = PathOf("empty-out.bmp");
  const ToolRun emptyRun = Run({"decode", empty, "-o", emptyOut});
  EXPECT_EQ(emptyRun.status, 0) << emptyRun.err;
  EXPECT_EQ(emptyRun.out, "empty picture\n");
  EXPECT_FALSE(fs::exists(emptyOut));
}

// Every canvas pixel: the background outside the rectangle and where the sample has its corner
// colour, the sample's own pixel elsewhere (the rectangles are the sample's size, so 1:1).
TEST_F(CommandLineTest, DrawPlacesTheSampleWithItsCornerColourTransparent) {
  const auto sample = LoadWithStb(kSample);
  ASSERT_TRUE(sample);
  struct Case {
    std::vector<std::string> options;
    int width, height, left, top;
    std::array<uint8_t, 4> background;
  };
  const std::vector<Case> cases = {
      {{"--size", "300x230", "--rect", "30,20,286,212", "--background", "3080C0"},
       300,
       230,
       30,
       20,
       {0x30, 0x80, 0xC0, 255}},
      {{"--size=256x192"}, 256, 192, 0, 0, {255, 255, 255, 255}},
  };
  const auto corner = PixelAt(*sample, 0, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[0]);
    const std::string out = PathOf("drawn.bmp");
    std::vector<std::string> args{"draw", kSample, "-o", out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto drawn = LoadWithStb(out);
    ASSERT_TRUE(drawn);
    ASSERT_EQ(drawn->width, c.width);
    ASSERT_EQ(drawn->height, c.height);
    int transparent = 0;
    int wrong = 0;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const int sx = x - c.left;
        const int sy = y - c.top;
        auto expected = c.background;
        if (sx >= 0 && sy >= 0 && sx < sample->width && sy < sample->height) {
          const auto source = PixelAt(*sample, sx, sy);
          if (source == corner) {
            ++transparent;
          } else {
            expected = source;
          }
        }
        if (PixelAt(*drawn, x, y) != expected && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(transparent, 1000);
  }
}

// Two frames: a small first one with a comment and transparency, a whole-screen second one.
struct GifSample {
  test::IndexedPicture first = test::RandomIndexed(3, 2, 6, 41);
  test::GifFile file{
      5,
      4,
      first.palette,
      0,
      0,
      {{1, 1, 3, 2, false, {}, first.indices, true, 2, 7, first.indices[0], {"hello tessel"}},
       {0, 0, 5, 4, false, {}, std::vector<uint8_t>(20, 1), true, 1, 20, -1, {}}}};

  // The snapshot: frame 0 over white, its transparent pixel in its palette colour.
  std::array<uint8_t, 4> Pixel(int x, int y) const {
    if (x < 1 || y < 1 || x > 3 || y > 2) return {255, 255, 255, 255};
    const test::Rgba c = first.palette[first.At(x - 1, y - 1)];
    return {c.r, c.g, c.b, 255};
  }
};

TEST_F(CommandLineTest, InfoListsTheFramesOfAGif) {
  const GifSample sample;
  const std::string gif = Write("sample.gif", test::MakeGif(sample.file));
  const ToolRun run = Run({"info", gif});
  ASSERT_EQ(run.status, 0) << run.err;
  for (const std::string& line : std::vector<std::string>{
           "class: TGIFPicture\n", "format: gif (GIF Image)\n", "width: 5\n", "height: 4\n",
           "gif version: 89a\n", "frames: 2\n", "loop count: 0 (forever)\n",
           "frame 0: at 1,1 size 3x2, global colours\n  delay: 7 (1/100 s)\n"
           "  disposal: 2 (restore background)\n  transparent index: " +
               std::to_string(sample.first.indices[0]) + "\n  comment: hello tessel\n",
           "frame 1: at 0,0 size 5x4, global colours\n  delay: 20 (1/100 s)\n"
           "  disposal: 1 (keep)\n"})
    EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
}

TEST_F(CommandLineTest, DecodeAndDrawAGifShowItsFirstFrameOverWhite) {
  const GifSample sample;
  const std::string gif = Write("sample.gif", test::MakeGif(sample.file));
  const std::string decodedPath = PathOf("decoded.bmp");
  const ToolRun decode = Run({"decode", gif, "-o", decodedPath});
  ASSERT_EQ(decode.status, 0) << decode.err;
  const std::string drawnPath = PathOf("drawn.bmp");
  const ToolRun draw =
      Run({"draw", gif, "--size", "5x4", "--background", "3080C0", "-o", drawnPath});
  ASSERT_EQ(draw.status, 0) << draw.err;
  const auto decoded = LoadWithStb(decodedPath);
  const auto drawn = LoadWithStb(drawnPath);
  ASSERT_TRUE(decoded && drawn);
  ASSERT_EQ(decoded->width, 5);
  ASSERT_EQ(decoded->height, 4);
  for (int y = 0; y < 4; ++y) {
    for (int x = 0; x < 5; ++x) {
      const auto expected = sample.Pixel(x, y);
      EXPECT_EQ(PixelAt(*decoded, x, y), expected) << x << "," << y;
      // White, the corner colour, lets the background through.
      const std::array<uint8_t, 4> white{255, 255, 255, 255};
      const std::array<uint8_t, 4> background{0x30, 0x80, 0xC0, 255};
      EXPECT_EQ(PixelAt(*drawn, x, y), expected == white ? background : expected) << x << "," << y;
    }
  }
}

// A 32 x 32 icon (the standard size, so the handle is not stretched).
test::IconImage TestIcon(uint16_t bitCount) {
  test::IconImage image;
  image.bitCount = bitCount;
  if (bitCount <= 8) {
    image.indexed = test::RandomIndexed(32, 32, 1u << bitCount, 7);
  } else {
    image.colors = test::RandomPicture(32, 32, 11, bitCount == 32);
  }
  if (bitCount != 32) {
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x) image.transparent.push_back(x < 8 || (x + y) % 5 == 0);
  }
  return image;
}

TEST_F(CommandLineTest, DecodeWritesAPngAndItsTransparency) {
  const test::PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60}};
  const struct {
    std::vector<uint8_t> file;
    std::array<uint8_t, 2> mask;  // of the two pixels; 1: no mask written
  } cases[] = {
      {test::SimplePng(test::Ihdr(2, 1, 8, 6), {{10, 20, 30, 255, 40, 50, 60, 55}}), {0, 200}},
      {test::SimplePng(test::Ihdr(2, 1, 8, 3), {{0, 1}}, {palette, {"tRNS", {255, 0}}}), {0, 255}},
      {test::SimplePng(test::Ihdr(2, 1, 8, 2), {{10, 20, 30, 40, 50, 60}}), {1, 1}},
  };
  for (const auto& c : cases) {
    const std::string png = Write("picture.png", c.file);
    const std::string out = PathOf("picture.bmp");
    const std::string mask = PathOf("mask.bmp");
    fs::remove(mask);
    const ToolRun run = Run({"decode", png, "-o", out, "--mask", mask});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto colors = LoadWithStb(out);
    ASSERT_TRUE(colors);
    EXPECT_EQ(PixelAt(*colors, 0, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(*colors, 1, 0), (std::array<uint8_t, 4>{40, 50, 60, 255}));
    if (c.mask[0] == 1) {
      EXPECT_EQ(run.out, "TKAUPNG has no mask; " + mask + " not written\n");
      EXPECT_FALSE(fs::exists(mask));
      continue;
    }
    const auto transparency = LoadWithStb(mask);
    ASSERT_TRUE(transparency);
    for (int x = 0; x < 2; ++x) {
      const uint8_t level = c.mask[static_cast<size_t>(x)];
      EXPECT_EQ(PixelAt(*transparency, x, 0), (std::array<uint8_t, 4>{level, level, level, 255}));
    }
  }
}

TEST_F(CommandLineTest, DecodeWritesAnIconWithItsMaskAsAlpha) {
  for (const uint16_t bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    const test::IconImage image = TestIcon(bitCount);
    const std::string ico = Write("icon.ico", IcoBytes({test::EntryFor(image)}));
    const std::string out = PathOf("icon.bmp");
    const std::string mask = PathOf("mask.bmp");
    const ToolRun run = Run({"decode", ico, "-o", out, "--mask", mask});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto colors = LoadWithStb(out);
    const auto transparency = LoadWithStb(mask);
    ASSERT_TRUE(colors && transparency);
    ASSERT_EQ(colors->width, 32);
    ASSERT_EQ(transparency->width, 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 32; ++x) {
        const test::Rgba source = image.colors.At(x, y);
        const size_t i = static_cast<size_t>(y) * 32 + x;
        const uint8_t alpha = bitCount == 32 ? source.a : image.transparent[i] ? 0 : 255;
        const auto got = PixelAt(*colors, x, y);
        const auto level = static_cast<uint8_t>(255 - alpha);
        ASSERT_EQ(got[3], alpha) << x << "," << y;
        if (alpha != 0) {
          ASSERT_EQ(got, (std::array<uint8_t, 4>{source.r, source.g, source.b, alpha}));
        }
        ASSERT_EQ(PixelAt(*transparency, x, y), (std::array<uint8_t, 4>{level, level, level, 255}))
            << x << "," << y;
      }
    }
  }
}

TEST_F(CommandLineTest, ScreenDepthReachesTheIconChoice) {
  const std::string ico =
      Write("two.ico", IcoBytes({test::EntryFor(TestIcon(4)), test::EntryFor(TestIcon(24))}));
  const ToolRun deep = Run({"info", ico});
  ASSERT_EQ(deep.status, 0) << deep.err;
  EXPECT_NE(deep.out.find("ico image 0: 32x32, 4 bit, 16 colours, "), std::string::npos)
      << deep.out;
  EXPECT_NE(deep.out.find("ico image 1: 32x32, 24 bit, unlimited colours, "), std::string::npos);
  EXPECT_NE(deep.out.find(", DIB\n"), std::string::npos);
  EXPECT_NE(deep.out.find("ico chosen image: 1\n"), std::string::npos);
  EXPECT_NE(deep.out.find("pixel format: 24 bit with AND mask\n"), std::string::npos);

  const ToolRun shallow = Run({"--screen-bpp", "4", "--screen-size", "640x480", "info", ico});
  ASSERT_EQ(shallow.status, 0) << shallow.err;
  EXPECT_NE(shallow.out.find("ico chosen image: 0\n"), std::string::npos) << shallow.out;
  EXPECT_NE(shallow.out.find("pixel format: 4 bit with AND mask\n"), std::string::npos);
}

}  // namespace
}  // namespace tessel
