// Runs the built tessel tool as a host's scripts would and checks exit statuses, the error line
// and the pixels of the files it writes.

#include <fcntl.h>
#include <png.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/BmpWriter.h"
#include "support/GifMaker.h"
#include "support/IcoWriter.h"
#include "support/LibPng.h"
#include "support/LibPngIo.h"
#include "support/PngBuilder.h"
#include "support/ScratchDirectoryTest.h"
#include "support/StbImage.h"
#include "support/TestPicture.h"

namespace tessel {
namespace {

namespace fs = std::filesystem;
using test::LoadWithStb;
using test::StbPixels;

// The sample that most commands run on. InfoDescribesTheSample shows it as a 256 x 192, 24-bit
// bitmap whose top-left colour is FF00FF.
const std::string kSample = std::string(TESSEL_SAMPLES) + "/tessel.bmp";

// One run of the tool. The status stays -1 when the spawn fails. Otherwise it is the exit code, or
// 128 plus the signal number when the tool was killed.
struct ToolRun {
  int status = -1;
  std::string out;
  std::string err;

  // Trailing newlines are dropped before the search, so "usage\nEWriteError: x\n\n" gives
  // "EWriteError: x". Text with no newline left is returned whole.
  std::string LastErrorLine() const {
    std::string text = err;
    while (!text.empty() && text.back() == '\n') text.pop_back();
    const size_t start = text.rfind('\n');
    return start == std::string::npos ? text : text.substr(start + 1);
  }
};

// Reads the whole file as bytes; a file that cannot be opened gives an empty string.
std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The same as ReadText, for byte comparisons and for the PNG and GIF decoders.
std::vector<uint8_t> ReadBytes(const fs::path& path) {
  const std::string text = ReadText(path);
  return {text.begin(), text.end()};
}

// A whole file header and information header, but a compression no bitmap has.
std::vector<uint8_t> UnknownCompressionBmp() {
  // File header: "BM", file size 58, four reserved zero bytes, and pixel offset 54, which is the
  // 14-byte file header plus the 40-byte information header.
  std::vector<uint8_t> file = {'B', 'M', 58, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0};
  // Start of the information header: size 40, width 1, height 1, 1 plane, 24 bits, compression 9.
  // The info test expects these same fields printed back.
  const std::vector<uint8_t> header = {40, 0, 0, 0, 1,  0, 0, 0, 1, 0,
                                       0,  0, 1, 0, 24, 0, 9, 0, 0, 0};
  file.insert(file.end(), header.begin(), header.end());
  // The file so far is 34 bytes. Padding to 58 zeroes the rest of the information header, up to
  // byte 54, and leaves 4 bytes of pixels: one 24-bit pixel padded to a 4-byte row.
  file.resize(58, 0);
  return file;
}

// Serializes an icon file holding the given images in their order.
std::vector<uint8_t> IcoBytes(std::vector<test::IcoEntry> entries) {
  test::IcoFile file;
  file.entries = std::move(entries);
  return test::Serialize(file);
}

// stb_image pixels are four bytes each, row after row. For width 5, pixel (2, 1) starts at (1 x 5
// + 2) x 4 = 28. The size_t cast keeps the product out of int.
std::array<uint8_t, 4> PixelAt(const StbPixels& pixels, int x, int y) {
  const uint8_t* p = &pixels.rgba[(static_cast<size_t>(y) * pixels.width + x) * 4];
  return {p[0], p[1], p[2], p[3]};
}

// Two frames: a small first one with a comment and transparency, a whole-screen second one.
struct GifSample {
  // The first frame's 3 x 2 indexed picture, shared by the file and by Pixel.
  test::IndexedPicture first = test::RandomIndexed(3, 2, 6, 41);
  // A 5 x 4 screen with first's palette as the global colours. Frame 0 sits at 1,1, is 3 x 2, and
  // has delay 7, disposal 2 and the comment. Its transparent index is the index of its own first
  // pixel, so at least one pixel is transparent. Frame 1 covers the screen with index 1, delay 20,
  // disposal 1 and no transparent index. InfoListsTheFramesOfAGif reads these back.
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
    // Outside the 3 x 2 frame at 1,1 the snapshot is white. Inside it, even the transparent index
    // shows its palette colour.
    if (x < 1 || y < 1 || x > 3 || y > 2) return {255, 255, 255, 255};
    const test::Rgba c = first.palette[first.At(x - 1, y - 1)];
    return {c.r, c.g, c.b, 255};
  }
};

// Each test works in a scratch directory: PathOf names files in it and Write creates them.
class CommandLineTest : public test::ScratchDirectoryTest {
 protected:
  // `shell`, when given, is a sh script that runs the tool as "$0" "$@" after setting up
  // limits.
  ToolRun Run(const std::vector<std::string>& args, const std::string& shell = {}) const {
    // Static, so the pointers placed in argv stay valid for the spawn. argv wants non-const char*,
    // hence the casts.
    static const std::string kShell = "/bin/sh";
    static const std::string kDashC = "-c";
    std::vector<char*> argv;
    // With a script, sh -c runs it with the tool's path as $0 and the arguments as $1 onward. The
    // script's exec "$0" "$@" then starts the tool under the limits it set.
    if (!shell.empty()) {
      argv.push_back(const_cast<char*>(kShell.c_str()));
      argv.push_back(const_cast<char*>(kDashC.c_str()));
      argv.push_back(const_cast<char*>(shell.c_str()));
    }
    argv.push_back(const_cast<char*>(TESSEL_TOOL));
    for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
    // posix_spawn needs the null entry to end argv.
    argv.push_back(nullptr);
    const std::string outPath = PathOf("stdout.txt");
    const std::string errPath = PathOf("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stdin is /dev/null, so no run can wait for input. stdout and stderr go to files truncated on
    // each open, since every run reuses the same two names.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                     0644);
    pid_t pid = 0;
    ToolRun run;
    // argv[0] must be a path, because posix_spawn, unlike posix_spawnp, does not search PATH. The
    // child gets this process's environment.
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0) {
      int status = 0;
      waitpid(pid, &status, 0);
      // For example, a tool killed by SIGKILL reports 137.
      run.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    posix_spawn_file_actions_destroy(&actions);
    // Read after waitpid, so the files hold everything the child wrote.
    run.out = ReadText(outPath);
    run.err = ReadText(errPath);
    return run;
  }
};

// Each help request prints the usage and the command's own help to stdout, with status 0 and
// nothing on stderr. The last case shows that --help wins even after a full draw command line.
TEST_F(CommandLineTest, HelpGoesToStdoutWithStatusZero) {
  const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
      {{"--help"}, "commands:"},
      {{"-h"}, "commands:"},
      {{"draw", "--help"}, "--background RRGGBB"},
      {{"decode", "-h"}, "--mask MASK.bmp"},
      {{"info", "--help"}, "info FILE"},
      {{"convert", "--help"}, "--filter NAME"},
      {{"--screen-bpp", "8", "draw", kSample, "--help"}, "draw FILE"},
  };
  for (const auto& [args, expected] : cases) {
    const ToolRun run = Run(args);
    // The trace names the first and last arguments of the case.
    SCOPED_TRACE(args.front() + " " + args.back());
    EXPECT_EQ(run.status, 0);
    EXPECT_TRUE(run.out.starts_with("usage: tessel")) << run.out;
    EXPECT_NE(run.out.find(expected), std::string::npos) << run.out;
    EXPECT_EQ(run.err, "");
  }
}

// Each case is a usage error: status 2, nothing on stdout, stderr beginning "tessel: " with the
// reason and the usage, and no output file made. Reasons are matched as substrings, so "--mask: '"
// is enough to show the mask path was rejected.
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
      {{"convert"}, "missing IN"},
      {{"convert", kSample}, "missing OUT"},
      {{"convert", kSample, PathOf("out.tiff")},
       "OUT: '" + PathOf("out.tiff") + "' does not end in"},
      {{"convert", kSample, PathOf("out")}, "does not end in one of .bmp, .png, .gif"},
      {{"convert", kSample, out, "--level", "3"}, "--level is for a .png output only"},
      {{"convert", kSample, out, "--grey"}, "--grey is for a .png output only"},
      {{"convert", kSample, PathOf("out.gif"), "--interlace"}, "--interlace is for a .png"},
      {{"convert", kSample, PathOf("out.png"), "--dither"}, "--dither is for a .gif output only"},
      {{"convert", kSample, PathOf("out.gif"), "--dither", "--no-dither"}, "exclude each other"},
      {{"convert", kSample, PathOf("out.png"), "--level", "10"},
       "--level: '10' is not a number from 0 to 9"},
      {{"convert", kSample, PathOf("out.png"), "--level=-1"}, "--level: '-1'"},
      {{"convert", kSample, PathOf("out.png"), "--level", "six"}, "--level: 'six'"},
      {{"convert", kSample, PathOf("out.png"), "--filter", "Paeth"},
       "--filter: 'Paeth' is not one of none, sub, up, average, paeth, adaptive"},
      {{"convert", kSample, PathOf("out.png"), "--interlace=yes"}, "--interlace takes no value"},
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
    // These three are the outputs the cases name; none may exist after a refused command line.
    EXPECT_FALSE(fs::exists(out));
    EXPECT_FALSE(fs::exists(PathOf("out.png")));
    EXPECT_FALSE(fs::exists(PathOf("out.gif")));
  }
}

// Each case reaches the library and fails: status 1, and the last stderr line starts with the
// exception class, a colon and its message. Only the start is compared, since messages quoting
// paths and system errors vary.
TEST_F(CommandLineTest, LibraryErrorsExitOneWithClassAndMessageAsTheLastLine) {
  const std::string missing = PathOf("missing.bmp");
  const std::string garbage = Write("garbage.bmp", UnknownCompressionBmp());
  const std::string cutShort = Write("cut.bmp", {'B', 'M', 1, 2, 3, 4, 5, 6, 7, 8});
  const std::string unknown = Write("picture.xyz", {1, 2, 3});
  const std::string gif = Write("sample.gif", test::MakeGif(GifSample().file));
  const std::string out = PathOf("out.bmp");
  // The EFOpenError message quotes the path; whatever follows the ". " is not compared.
  const std::string missingPrefix = "EFOpenError: ファイル \"" + missing + "\". ";
  // A device that refuses every byte, under a name that asks for each output kind.
  std::map<std::string, std::string> full;
  // Each name is a symbolic link to /dev/full, where every write fails for lack of space, while
  // the extension still chooses the output kind.
  for (const char* name : {"full.bmp", "full.png", "full.gif"}) {
    full[name] = PathOf(name);
    fs::create_symlink("/dev/full", full[name]);
  }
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
      {{"convert", missing, PathOf("out.png")}, missingPrefix},
      {{"convert", kSample, PathOf("no/such/dir/out.png")}, "EFCreateError: "},
      {{"draw", kSample, "--size", "8x8", "-o", full["full.png"]}, "EWriteError: "},
      {{"draw", kSample, "--size", "8x8", "-o", full["full.bmp"]}, "EWriteError: "},
      {{"decode", kSample, "-o", full["full.png"]}, "EWriteError: "},
      {{"convert", kSample, full["full.png"]}, "EWriteError: "},
      {{"convert", kSample, full["full.png"], "--interlace", "--level", "0"}, "EWriteError: "},
      {{"convert", gif, full["full.gif"]}, "EWriteError: "},
      {{"convert", kSample, full["full.bmp"]}, "EWriteError: "},
  };
  for (const auto& [args, expected] : cases) {
    const ToolRun run = Run(args);
    SCOPED_TRACE(args[0] + " " + args[1] + " " + args.back());
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.LastErrorLine().starts_with(expected)) << run.err;
    // A failed run must leave no out.bmp behind, even in the cases that named it as output.
    EXPECT_FALSE(fs::exists(out));
  }
}

// A file size limit makes the write fail part way: the tool reports it and removes what it
// wrote.
TEST_F(CommandLineTest, AWriteThatFailsPartWayLeavesNoFile) {
  // Noise does not compress: every output is about 48 KiB, past the limit of 8 blocks.
  const std::string noise =
      Write("noise.bmp", test::Serialize(test::ColorBmp(test::RandomPicture(128, 128, 5), 24)));
  // trap '' XFSZ makes the shell, and the tool it execs, ignore SIGXFSZ, so passing the limit
  // makes a write fail instead of killing the tool. ulimit -f 8 sets that limit. exec replaces the
  // shell, so the status seen is the tool's own.
  const std::string limited = "trap '' XFSZ; ulimit -f 8; exec \"$0\" \"$@\"";
  for (const char* name : {"cut.bmp", "cut.png"}) {
    SCOPED_TRACE(name);
    const std::string out = PathOf(name);
    // The same noise file is converted to each output kind in turn.
    const ToolRun run = Run({"convert", noise, out}, limited);
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.LastErrorLine().starts_with("EWriteError: ")) << run.err;
    // The part already written before the failure must be removed.
    EXPECT_FALSE(fs::exists(out));
  }
}

// info prints the header fields it could read before the library refuses the file. The run still
// ends with status 1, prints no class line since no graphic was made, and puts the library's error
// on the last stderr line.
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

// Each line is searched for on its own, so the order of the output is not fixed here.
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

// stb_image reads both files, so decode must reproduce every pixel of the sample.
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

  // An empty input is not an error: status 0, a note on stdout, and no output file.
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
  // The first rectangle spans 286 - 30 = 256 by 212 - 20 = 192, the sample's size, and background
  // 3080C0 is the bytes 0x30, 0x80, 0xC0. The second case gives no rectangle or background, so the
  // sample fills a 256 x 192 canvas at 0,0 over white.
  const std::vector<Case> cases = {
      {{"--size", "300x230", "--rect", "30,20,286,212", "--background", "3080C0"},
       300,
       230,
       30,
       20,
       {0x30, 0x80, 0xC0, 255}},
      {{"--size=256x192"}, 256, 192, 0, 0, {255, 255, 255, 255}},
  };
  // The sample's top-left pixel is the colour that draw treats as transparent.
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
        // Canvas pixel (x, y) shows sample pixel (x - left, y - top) when that lies inside the
        // sample.
        if (sx >= 0 && sy >= 0 && sx < sample->width && sy < sample->height) {
          const auto source = PixelAt(*sample, sx, sy);
          if (source == corner) {
            ++transparent;
          } else {
            expected = source;
          }
        }
        // `wrong` counts every mismatch, but only the first five are reported.
        if (PixelAt(*drawn, x, y) != expected && wrong++ < 5)
          ADD_FAILURE() << "pixel " << x << "," << y;
      }
    }
    EXPECT_EQ(wrong, 0);
    // Makes sure the sample has enough corner-colour pixels for transparency to be tested at all.
    EXPECT_GT(transparent, 1000);
  }
}

// Several files share the canvas: each cell holds what drawing that file alone into the cell's
// rectangle gives, and nothing is drawn outside the cells.
TEST_F(CommandLineTest, DrawLaysSeveralFilesOutAsAGrid) {
  const std::string samples = TESSEL_SAMPLES;
  const std::vector<std::string> files = {samples + "/tessel.bmp", samples + "/tessel.png",
                                          samples + "/tessel.gif"};
  struct Case {
    std::vector<std::string> options;
    int columns;
  };
  // 300x200 in 2 columns (the default for three files) gives 150x100 cells with a margin of 6;
  // in 3 columns 100x200 cells with a margin of 6.
  for (const Case& c : {Case{{}, 2}, Case{{"--columns", "3"}, 3}}) {
    SCOPED_TRACE(c.columns);
    const std::string sheet = PathOf("sheet.bmp");
    std::vector<std::string> args{"draw",    files[0],       files[1], files[2], "--size",
                                  "300x200", "--background", "3080C0", "-o",     sheet};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const auto drawn = LoadWithStb(sheet);
    ASSERT_TRUE(drawn);
    // Rows round up: three files in 2 columns need 2 rows, and in 3 columns 1 row.
    const int rows = (3 + c.columns - 1) / c.columns;
    const int cellWidth = 300 / c.columns;
    const int cellHeight = 200 / rows;
    const int margin = std::min(cellWidth, cellHeight) / 16;
    std::vector<bool> inCell(300 * 200, false);
    for (size_t i = 0; i < files.size(); ++i) {
      // File i goes to column i % columns and row i / columns. In 2 columns the third file's cell
      // is at left 6, top 100 + 6 = 106, right 6 + 150 - 12 = 144 and bottom 106 + 100 - 12 = 194.
      const int left = static_cast<int>(i) % c.columns * cellWidth + margin;
      const int top = static_cast<int>(i) / c.columns * cellHeight + margin;
      const int right = left + cellWidth - 2 * margin;
      const int bottom = top + cellHeight - 2 * margin;
      const std::string alone = PathOf("alone.bmp");
      const std::string rect = std::to_string(left) + "," + std::to_string(top) + "," +
                               std::to_string(right) + "," + std::to_string(bottom);
      // The reference for each cell is the same file drawn alone on the same canvas into the
      // cell's rectangle, compared pixel by pixel inside the cell only.
      ASSERT_EQ(Run({"draw", files[i], "--size", "300x200", "--background", "3080C0", "--rect",
                     rect, "-o", alone})
                    .status,
                0);
      const auto single = LoadWithStb(alone);
      ASSERT_TRUE(single);
      int wrong = 0;
      for (int y = top; y < bottom; ++y) {
        for (int x = left; x < right; ++x) {
          // Marks the cell so the check below can require background everywhere else.
          inCell[y * 300 + x] = true;
          if (PixelAt(*drawn, x, y) != PixelAt(*single, x, y)) ++wrong;
        }
      }
      EXPECT_EQ(wrong, 0) << files[i];
    }
    int outside = 0;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 300; ++x) {
        const std::array<uint8_t, 4> background = {0x30, 0x80, 0xC0, 255};
        if (!inCell[y * 300 + x] && PixelAt(*drawn, x, y) != background) ++outside;
      }
    }
    EXPECT_EQ(outside, 0);
  }
  // A rectangle given with several files and a column count given with one file are both usage
  // errors.
  EXPECT_EQ(Run({"draw", files[0], files[1], "--size", "30x20", "--rect", "0,0,5,5", "-o",
                 PathOf("x.bmp")})
                .status,
            2);
  EXPECT_EQ(
      Run({"draw", files[0], "--size", "30x20", "--columns", "2", "-o", PathOf("x.bmp")}).status,
      2);
}

// Frame 0's transparent index is its first pixel's index, so the expected line is built from the
// sample.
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

// decode must give GifSample::Pixel's snapshot. draw uses the same picture with its top-left
// colour, white here, as transparent.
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
      // Where the snapshot is white the background shows through; other pixels keep their colour.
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
  // Two palette entries: 10, 20, 30 and 40, 50, 60.
  const test::PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60}};
  // The first case is RGBA with alphas 255 and 55, so mask levels 0 and 200. The second is a
  // palette file whose tRNS makes index 1 transparent, so levels 0 and 255. The third is plain
  // RGB, which writes no mask.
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
    // Removed so that a mask left by an earlier case cannot pass the no-mask check.
    fs::remove(mask);
    const ToolRun run = Run({"decode", png, "-o", out, "--mask", mask});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto colors = LoadWithStb(out);
    ASSERT_TRUE(colors);
    // The colour output is opaque whatever alpha the input had.
    EXPECT_EQ(PixelAt(*colors, 0, 0), (std::array<uint8_t, 4>{10, 20, 30, 255}));
    EXPECT_EQ(PixelAt(*colors, 1, 0), (std::array<uint8_t, 4>{40, 50, 60, 255}));
    if (c.mask[0] == 1) {
      // The note names the class as it stands, and the mask path.
      EXPECT_EQ(run.out, "TKAUPNG has no mask; " + mask + " not written\n");
      EXPECT_FALSE(fs::exists(mask));
      continue;
    }
    const auto transparency = LoadWithStb(mask);
    ASSERT_TRUE(transparency);
    for (int x = 0; x < 2; ++x) {
      // The mask level is 255 minus the alpha: opaque pixels are black and fully transparent ones
      // white.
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
        // 32-bit icons carry alpha in their pixels. 24-bit ones take it from the AND mask: 0 where
        // transparent and 255 elsewhere.
        const uint8_t alpha = bitCount == 32 ? source.a : image.transparent[i] ? 0 : 255;
        const auto got = PixelAt(*colors, x, y);
        const auto level = static_cast<uint8_t>(255 - alpha);
        ASSERT_EQ(got[3], alpha) << x << "," << y;
        // Colours under a fully transparent pixel are not compared.
        if (alpha != 0) {
          ASSERT_EQ(got, (std::array<uint8_t, 4>{source.r, source.g, source.b, alpha}));
        }
        ASSERT_EQ(PixelAt(*transparency, x, y), (std::array<uint8_t, 4>{level, level, level, 255}))
            << x << "," << y;
      }
    }
  }
}

// Without options the 24-bit image is chosen. A 4-bit, 640 x 480 screen makes the 4-bit image the
// choice, and the picture's pixel format follows it.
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

// ---- PNG and GIF outputs ----

// What libpng reads from a file besides its pixels.
struct PngExtras {
  // Each optional stays empty when the file has no such chunk.
  std::vector<std::pair<std::string, std::string>> texts;
  std::optional<png_fixed_point> gamma;
  std::optional<std::array<png_uint_32, 3>> phys;  // x, y, unit
  std::optional<std::array<int, 6>> time;          // year, month, day, hour, minute, second
  std::optional<std::array<int, 5>> background;    // index, red, green, blue, grey
  std::optional<std::array<png_fixed_point, 8>> chromaticity;
  std::optional<std::array<int, 4>> significantBits;  // red, green, blue, alpha
  std::optional<std::vector<uint8_t>> paletteAlpha;
};

// Each libpng getter returns nonzero only when its chunk was read into `info`, so an absent chunk
// leaves its field empty. Transparency is read only for palette files.
PngExtras ExtrasOf(png_structp png, png_infop info) {
  PngExtras extras;
  png_textp texts = nullptr;
  int count = 0;
  png_get_text(png, info, &texts, &count);
  for (int i = 0; i < count; ++i)
    extras.texts.emplace_back(texts[i].key, std::string(texts[i].text, texts[i].text_length));
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma)) extras.gamma = gamma;
  png_uint_32 x = 0, y = 0;
  int unit = 0;
  // The unit is stored beside the two sizes as an unsigned value.
  if (png_get_pHYs(png, info, &x, &y, &unit)) extras.phys = {x, y, static_cast<png_uint_32>(unit)};
  png_timep time = nullptr;
  if (png_get_tIME(png, info, &time))
    extras.time = {time->year, time->month, time->day, time->hour, time->minute, time->second};
  png_color_16p background = nullptr;
  if (png_get_bKGD(png, info, &background))
    extras.background = {background->index, background->red, background->green, background->blue,
                         background->gray};
  std::array<png_fixed_point, 8> c{};
  if (png_get_cHRM_fixed(png, info, &c[0], &c[1], &c[2], &c[3], &c[4], &c[5], &c[6], &c[7]))
    extras.chromaticity = c;
  png_color_8p bits = nullptr;
  if (png_get_sBIT(png, info, &bits))
    extras.significantBits = {bits->red, bits->green, bits->blue, bits->alpha};
  png_bytep alpha = nullptr;
  int alphas = 0;
  if (png_get_color_type(png, info) == PNG_COLOR_TYPE_PALETTE &&
      png_get_tRNS(png, info, &alpha, &alphas, nullptr))
    extras.paletteAlpha = std::vector<uint8_t>(alpha, alpha + alphas);
  return extras;
}

// The ancillary values of a file as libpng reads them, with every check on; nothing when libpng
// refuses the file.
std::optional<PngExtras> ReadExtras(std::span<const uint8_t> file) {
  // libpng's default error handling longjmps back to the setjmp below. There all three structs are
  // freed and nullopt is returned.
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  png_infop end = png_create_info_struct(png);
  test::LibPngInput input{file};
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, &end);
    return std::nullopt;
  }
  // Reads from the span through the support reader.
  png_set_read_fn(png, &input, &test::ReadFromInput);
  png_read_info(png, info);
  // With interlace handling on, each of the 7 Adam7 passes reads every row. png_read_end needs all
  // of them before it reaches the chunks after the image data. The row contents are thrown away.
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  std::vector<uint8_t> row(png_get_rowbytes(png, info));
  const int passes = png_get_interlace_type(png, info) == PNG_INTERLACE_ADAM7 ? 7 : 1;
  for (int pass = 0; pass < passes; ++pass)
    for (png_uint_32 y = 0; y < png_get_image_height(png, info); ++y)
      png_read_row(png, row.data(), nullptr);
  png_read_end(png, end);
  PngExtras extras = ExtrasOf(png, info);
  // Text and time may follow the image data.
  const PngExtras after = ExtrasOf(png, end);
  // Texts found after the image are appended to those before it, and a time stamp found after the
  // image replaces one found before.
  extras.texts.insert(extras.texts.end(), after.texts.begin(), after.texts.end());
  if (after.time) extras.time = after.time;
  png_destroy_read_struct(&png, &info, &end);
  return extras;
}

// An 8-bit RGB file with every ancillary chunk the library keeps, written by libpng.
std::vector<uint8_t> PngWithExtras(const test::Picture& picture, bool interlace) {
  // Returns an empty vector when libpng reports an error.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  // Appends libpng's output to `out`.
  png_set_write_fn(png, &out, &test::AppendToVector, &test::NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), 8, PNG_COLOR_TYPE_RGB,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  // The info test expects this text back as two "png comment" lines, with the Latin-1 byte
  // re-encoded as UTF-8.
  std::string comment = "two lines\nand a Latin-1 \xFC";
  std::string key = "Comment";
  png_text text{};
  text.compression = PNG_TEXT_COMPRESSION_NONE;
  text.key = key.data();
  text.text = comment.data();
  text.text_length = comment.size();
  png_set_text(png, info, &text, 1);
  // 0.144 is one of the values that a product truncated back to an integer would lose.
  png_set_gAMA_fixed(png, info, 14400);
  // 2835 and 3780 pixels per metre are 72.0 and 96.0 dpi (2835 x 0.0254 = 72.0).
  png_set_pHYs(png, info, 2835, 3780, PNG_RESOLUTION_METER);
  png_time time{2021, 7, 14, 12, 30, 45};
  png_set_tIME(png, info, &time);
  // Index 0, red 0x10, green 0x20, blue 0x30, which info prints as 102030.
  png_color_16 background{0, 0x10, 0x20, 0x30, 0};
  png_set_bKGD(png, info, &background);
  // The white point, then red, green and blue, each as x and y times 100000.
  png_set_cHRM_fixed(png, info, 31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000);
  // Significant bits 5, 6 and 5 for red, green and blue.
  png_color_8 bits{5, 6, 5, 0, 0};
  png_set_sBIT(png, info, &bits);
  png_write_info(png, info);
  std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3);
  // png_set_interlace_handling returns 7 for an Adam7 file. Every pass is given every row, and
  // libpng keeps the pixels that pass needs.
  const int passes = interlace ? png_set_interlace_handling(png) : 1;
  for (int pass = 0; pass < passes; ++pass) {
    for (int32_t y = 0; y < picture.height; ++y) {
      for (int32_t x = 0; x < picture.width; ++x) {
        const test::Rgba& c = picture.At(x, y);
        row[3 * static_cast<size_t>(x)] = c.r;
        row[3 * static_cast<size_t>(x) + 1] = c.g;
        row[3 * static_cast<size_t>(x) + 2] = c.b;
      }
      png_write_row(png, row.data());
    }
  }
  // Writes any chunks due after the image, and the end chunk.
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

// Smooth gradients with a noisy band, so that every filter has work and the picture is not all
// one kind of row.
test::Picture GradientPicture(int32_t width, int32_t height) {
  // Rows with y % 7 == 3 (3, 10, 17) come from the noise. The rest are gradients whose blue
  // channel wraps: x + y = 100 gives 300, stored as 44.
  const test::Picture noise = test::RandomPicture(width, height, 3);
  test::Picture picture{width, height, std::vector<test::Rgba>(noise.pixels.size())};
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      picture.At(x, y) = y % 7 == 3 ? noise.At(x, y)
                                    : test::Rgba{static_cast<uint8_t>(x * 255 / width),
                                                 static_cast<uint8_t>(y * 255 / height),
                                                 static_cast<uint8_t>((x + y) * 3), 255};
    }
  }
  return picture;
}

// Four bytes a pixel in row order; the i + 3 bound stops at the last whole pixel.
test::Picture PictureOf(const StbPixels& pixels) {
  test::Picture picture{pixels.width, pixels.height, {}};
  for (size_t i = 0; i + 3 < pixels.rgba.size(); i += 4)
    picture.pixels.push_back(
        {pixels.rgba[i], pixels.rgba[i + 1], pixels.rgba[i + 2], pixels.rgba[i + 3]});
  return picture;
}

// Alpha everywhere, colours where a pixel is not wholly transparent (what lies under a transparent
// pixel is the picture's own business). Reports the first few differences.
void ExpectSamePixels(const test::Picture& got, const test::Picture& expected) {
  ASSERT_EQ(got.width, expected.width);
  ASSERT_EQ(got.height, expected.height);
  int wrong = 0;
  for (int32_t y = 0; y < got.height; ++y) {
    for (int32_t x = 0; x < got.width; ++x) {
      test::Rgba g = got.At(x, y);
      const test::Rgba& e = expected.At(x, y);
      if (e.a == 0) g = {e.r, e.g, e.b, g.a};
      // Counts every mismatch and reports the first five with both values.
      if (g != e && wrong++ < 5)
        ADD_FAILURE() << "pixel " << x << "," << y << ": " << int{g.r} << " " << int{g.g} << " "
                      << int{g.b} << " " << int{g.a} << ", expected " << int{e.r} << " " << int{e.g}
                      << " " << int{e.b} << " " << int{e.a};
    }
  }
  EXPECT_EQ(wrong, 0);
}

// Reads the whole file and decodes it with libpng.
std::optional<test::LibPngPicture> ReadPngFile(const std::string& path) {
  return test::DecodeWithLibPng(ReadBytes(path));
}

// The filter byte of every row of a non-interlaced file with `rowBytes` bytes a row.
std::vector<uint8_t> FilterBytes(std::span<const uint8_t> file, size_t rowBytes, size_t rows) {
  std::vector<uint8_t> compressed;
  for (const test::PngChunk& chunk : test::ParseChunks(file))
    if (chunk.type == "IDAT")
      compressed.insert(compressed.end(), chunk.data.begin(), chunk.data.end());
  std::vector<uint8_t> raw((rowBytes + 1) * rows);
  uLongf size = raw.size();
  if (uncompress(raw.data(), &size, compressed.data(), compressed.size()) != Z_OK ||
      size != raw.size())
    return {};
  std::vector<uint8_t> filters;
  for (size_t y = 0; y < rows; ++y) filters.push_back(raw[y * (rowBytes + 1)]);
  return filters;
}

// Each input written once as BMP and once as PNG: libpng reads the PNG to what stb_image reads
// from the BMP, every pixel opaque.
TEST_F(CommandLineTest, DrawAndDecodeWritePngsOfTheBmpsPixels) {
  // Indexed pictures of 200, 16 and 2 colours fill the 8, 4 and 1-bit bitmaps, and one
  // direct-colour picture is written at 16 and at 32 bits.
  const test::IndexedPicture indexed = test::RandomIndexed(21, 13, 200, 9);
  const test::IndexedPicture sixteen = test::RandomIndexed(21, 13, 16, 10);
  const test::IndexedPicture two = test::RandomIndexed(21, 13, 2, 11);
  const test::Picture colors = test::RandomPicture(21, 13, 12);
  // One frame over the whole screen without a transparent colour: nothing is transparent.
  const test::IndexedPicture frame = test::RandomIndexed(6, 5, 16, 13);
  const test::GifFile gif{6, 5, frame.palette, 0, -1, {{0, 0, 6, 5, false, {}, frame.indices}}};
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> inputs = {
      {"indexed8.bmp", test::Serialize(test::IndexedBmp(indexed, 8))},
      {"indexed4.bmp", test::Serialize(test::IndexedBmp(sixteen, 4))},
      {"indexed1.bmp", test::Serialize(test::IndexedBmp(two, 1))},
      {"colors565.bmp", test::Serialize(test::ColorBmp(colors, 16, test::kMasks565))},
      {"colors555.bmp", test::Serialize(test::ColorBmp(colors, 16, test::kMasks555))},
      {"colors32.bmp", test::Serialize(test::ColorBmp(colors, 32))},
      {"grey4.png", ReadBytes(std::string(TESSEL_TEST_DATA) + "/pngsuite/basn0g04.png")},
      {"rgb16.png", ReadBytes(std::string(TESSEL_TEST_DATA) + "/pngsuite/basn2c16.png")},
      {"palette.png", ReadBytes(std::string(TESSEL_TEST_DATA) + "/pngsuite/basn3p08.png")},
      {"opaque.gif", test::MakeGif(gif)},
  };
  // draw and decode run on the sample, besides the decoding of each input.
  std::vector<std::pair<std::string, std::vector<std::string>>> runs = {
      {"draw", {"draw", kSample, "--size", "300x230", "--rect", "30,20,286,212"}},
      {"sample", {"decode", kSample}},
  };
  for (const auto& [name, bytes] : inputs) runs.push_back({name, {"decode", Write(name, bytes)}});
  for (const auto& [name, args] : runs) {
    SCOPED_TRACE(name);
    const std::string bmp = PathOf("out.bmp");
    // The extension is upper case; the PNG output is still chosen from it.
    const std::string png = PathOf("out.PNG");
    // Each run writes once to each output. stb_image's reading of the BMP is the reference for
    // libpng's reading of the PNG.
    for (const std::string& out : {bmp, png}) {
      std::vector<std::string> withOutput = args;
      withOutput.insert(withOutput.end(), {"-o", out});
      const ToolRun run = Run(withOutput);
      ASSERT_EQ(run.status, 0) << run.err;
    }
    const auto expected = LoadWithStb(bmp);
    const auto written = ReadPngFile(png);
    ASSERT_TRUE(expected && written);
    ExpectSamePixels(written->picture, PictureOf(*expected));
    // The drawn canvas has no transparency, so its PNG is plain RGB.
    if (name == "draw") EXPECT_EQ(written->colorType, PNG_COLOR_TYPE_RGB);
  }
}

// Pictures with transparency decode to PNGs whose alpha says where they are transparent, the same
// as libpng (for PNG inputs) or the picture's own data says.
TEST_F(CommandLineTest, DecodeWritesThePicturesTransparencyAsPngAlpha) {
  const test::Picture rgba = test::RandomPicture(19, 11, 21, true);
  test::Picture greyAlpha = rgba;
  // Grey taken from the green channel, with the alpha kept.
  for (test::Rgba& c : greyAlpha.pixels) c = {c.g, c.g, c.g, c.a};
  // Three entries. With tRNS {255, 128, 0}, index 1 is half transparent and index 2 fully; {255,
  // 0} makes only index 1 transparent.
  const test::PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  const std::vector<std::vector<uint8_t>> indexRows = {{0, 1, 2, 1}, {2, 2, 0, 1}};
  // In rgb-key, tRNS {0, 40, 0, 50, 0, 60} is the 16-bit key 40, 50, 60, which is the second
  // pixel's colour.
  const std::vector<std::pair<std::string, std::vector<uint8_t>>> pngs = {
      {"rgba", test::EncodeWithLibPng(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)},
      {"rgba16-interlaced", test::EncodeWithLibPng(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 16, true)},
      {"grey-alpha", test::EncodeWithLibPng(greyAlpha, PNG_COLOR_TYPE_GA, 8, false)},
      // Partial alpha in the palette: the written file needs an alpha channel to keep it.
      {"palette-alpha",
       test::SimplePng(test::Ihdr(4, 2, 8, 3), indexRows, {palette, {"tRNS", {255, 128, 0}}})},
      {"palette-key",
       test::SimplePng(test::Ihdr(4, 2, 8, 3), indexRows, {palette, {"tRNS", {255, 0}}})},
      {"rgb-key", test::SimplePng(test::Ihdr(2, 1, 8, 2), {{10, 20, 30, 40, 50, 60}},
                                  {{"tRNS", {0, 40, 0, 50, 0, 60}}})},
  };
  // libpng's reading of each input is the reference for the written file.
  for (const auto& [name, bytes] : pngs) {
    SCOPED_TRACE(name);
    const std::string out = PathOf("out.png");
    const ToolRun run = Run({"decode", Write(name + ".png", bytes), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    const auto expected = test::DecodeWithLibPng(bytes);
    const auto written = ReadPngFile(out);
    ASSERT_TRUE(expected && written);
    ExpectSamePixels(written->picture, expected->picture);
  }

  for (const uint16_t bitCount : {24, 32}) {
    SCOPED_TRACE(bitCount);
    const test::IconImage image = TestIcon(bitCount);
    const std::string out = PathOf("icon.png");
    const ToolRun run =
        Run({"decode", Write("icon.ico", IcoBytes({test::EntryFor(image)})), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    // AND-mask pixels get alpha 0. For 24 bits every other pixel is forced to 255. The 32-bit icon
    // has no mask list, so it keeps its own alpha.
    test::Picture expected = image.colors;
    for (size_t i = 0; i < image.transparent.size(); ++i)
      if (image.transparent[i]) expected.pixels[i].a = 0;
    if (bitCount == 24)
      for (test::Rgba& c : expected.pixels) c.a = c.a == 0 ? 0 : 255;
    const auto written = ReadPngFile(out);
    ASSERT_TRUE(written);
    // Icons always come out with an alpha channel.
    EXPECT_EQ(written->colorType, PNG_COLOR_TYPE_RGB_ALPHA);
    ExpectSamePixels(written->picture, expected);
  }

  // A first frame that covers part of the screen and has a transparent index: around it and on
  // that index the picture is transparent. With white in the palette, the white around the frame
  // and the white inside it are one palette entry, opaque in one place and transparent in the
  // other.
  const GifSample sample;
  // Four colours, with white at index 1.
  const std::vector<test::Rgba> whiteAmong = {{255, 0, 0}, {255, 255, 255}, {0, 0, 255}, {0, 0, 0}};
  // The second file's frame is at 1,1 and 3 x 2, with transparent index 0 and white (index 1) at
  // two of its pixels.
  const test::GifFile gifs[] = {
      sample.file,
      {5, 4, whiteAmong, 0, -1, {{1, 1, 3, 2, false, {}, {0, 1, 2, 2, 1, 0}, true, 0, 0, 0, {}}}},
  };
  for (const test::GifFile& gif : gifs) {
    const test::GifFrame& first = gif.frames[0];
    // The trace tells the two files apart by their palette size.
    SCOPED_TRACE(gif.globalColors.size());
    const std::string out = PathOf("gif.png");
    const ToolRun run = Run({"decode", Write("sample.gif", test::MakeGif(gif)), "-o", out});
    ASSERT_EQ(run.status, 0) << run.err;
    test::Picture expected{5, 4, {}};
    for (int y = 0; y < 4; ++y) {
      for (int x = 0; x < 5; ++x) {
        const bool inside = x >= 1 && y >= 1 && x <= 3 && y <= 2;
        if (!inside) {
          expected.pixels.push_back({255, 255, 255, 0});
          continue;
        }
        // Frame pixel (x - 1, y - 1) in a frame 3 wide.
        const uint8_t index = first.indices[static_cast<size_t>((y - 1) * 3 + x - 1)];
        test::Rgba c = gif.globalColors[index];
        c.a = index == first.transparentIndex ? 0 : 255;
        expected.pixels.push_back(c);
      }
    }
    const auto written = ReadPngFile(out);
    ASSERT_TRUE(written);
    ExpectSamePixels(written->picture, expected);
  }
}

// The mask comes out as an 8-bit grey PNG whose level is 255 minus the alpha.
TEST_F(CommandLineTest, DecodeWritesAMaskAsAGreyPng) {
  const test::Picture rgba = test::RandomPicture(7, 5, 31, true);
  const std::string png =
      Write("rgba.png", test::EncodeWithLibPng(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
  const std::string mask = PathOf("mask.png");
  const ToolRun run = Run({"decode", png, "-o", PathOf("out.bmp"), "--mask", mask});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto written = ReadPngFile(mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(written->colorType, PNG_COLOR_TYPE_GRAY);
  test::Picture expected = rgba;
  for (test::Rgba& c : expected.pixels) {
    const auto level = static_cast<uint8_t>(255 - c.a);
    c = {level, level, level, 255};
  }
  ExpectSamePixels(written->picture, expected);
}

// Interlaced or not, the input's chunks survive convert, and the output is written non-interlaced
// with the same pixels.
TEST_F(CommandLineTest, ConvertKeepsWhatAPngToldBesidesItsPixels) {
  const test::Picture picture = GradientPicture(23, 17);
  for (const bool interlace : {false, true}) {
    SCOPED_TRACE(interlace);
    const std::vector<uint8_t> bytes = PngWithExtras(picture, interlace);
    const std::string out = PathOf("kept.png");
    const ToolRun run = Run({"convert", Write("extras.png", bytes), out});
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> written = ReadBytes(out);
    const auto expected = ReadExtras(bytes);
    auto got = ReadExtras(written);
    ASSERT_TRUE(expected && got);
    // The writer names itself in a text chunk of its own.
    std::erase_if(got->texts, [](const auto& text) { return text.first == "Software"; });
    EXPECT_EQ(got->texts, expected->texts);
    EXPECT_EQ(got->gamma, expected->gamma);
    EXPECT_EQ(got->phys, expected->phys);
    EXPECT_EQ(got->time, expected->time);
    EXPECT_EQ(got->background, expected->background);
    EXPECT_EQ(got->chromaticity, expected->chromaticity);
    EXPECT_EQ(got->significantBits, expected->significantBits);
    const auto pixels = test::DecodeWithLibPng(written);
    ASSERT_TRUE(pixels);
    EXPECT_EQ(pixels->interlace, PNG_INTERLACE_NONE);
    ExpectSamePixels(pixels->picture, picture);
  }

  // A palette file keeps its background entry, its one transparent entry and its GIF extension
  // values; a file without a time stamp gets none.
  const test::PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  // These bytes read as disposal 2, user input 1 and delay 0x012C = 300, as
  // InfoDescribesWhatAPngHolds shows.
  const test::PngChunk gifValues{"gIFg", {2, 1, 0x01, 0x2C}};
  // Background entry 2, and tRNS {255, 0}, which makes index 1 the only transparent entry.
  const std::vector<uint8_t> indexed =
      test::SimplePng(test::Ihdr(4, 2, 8, 3), {{0, 1, 2, 1}, {2, 2, 0, 1}},
                      {gifValues, palette, {"bKGD", {2}}, {"tRNS", {255, 0}}});
  const std::string out = PathOf("palette.png");
  const ToolRun run = Run({"convert", Write("palette-in.png", indexed), out});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<uint8_t> written = ReadBytes(out);
  const auto got = ReadExtras(written);
  const auto pixels = test::DecodeWithLibPng(written);
  const auto expected = test::DecodeWithLibPng(indexed);
  ASSERT_TRUE(got && pixels && expected);
  EXPECT_EQ(pixels->colorType, PNG_COLOR_TYPE_PALETTE);
  ASSERT_TRUE(got->background);
  EXPECT_EQ((*got->background)[0], 2);
  // Written as a palette file, the transparency stays one alpha per entry, two entries as in the
  // input.
  EXPECT_EQ(got->paletteAlpha, (std::vector<uint8_t>{255, 0}));
  EXPECT_EQ(got->time, std::nullopt);
  const std::vector<test::PngChunk> chunks = test::ParseChunks(written);
  // Finds the chunk by projecting each one onto its type.
  const auto gifChunk = std::ranges::find(chunks, "gIFg", &test::PngChunk::type);
  ASSERT_NE(gifChunk, chunks.end());
  EXPECT_EQ(gifChunk->data, gifValues.data);
  ExpectSamePixels(pixels->picture, expected->picture);

  // Partial alpha in the palette stays one alpha per entry. Written as grey from 4 bits, which
  // cannot carry a mask, it becomes grey with alpha, and the background entry its grey level
  // (the luminance of 70, 80, 90 is 78).
  const std::vector<uint8_t> translucent8 =
      test::SimplePng(test::Ihdr(4, 2, 8, 3), {{0, 1, 2, 1}, {2, 2, 0, 1}},
                      {palette, {"bKGD", {2}}, {"tRNS", {255, 128, 0}}});
  // The same pixels at 4 bits: 0x01, 0x21 hold 0, 1, 2, 1, and 0x22, 0x01 hold 2, 2, 0, 1.
  const std::vector<uint8_t> translucent4 =
      test::SimplePng(test::Ihdr(4, 2, 4, 3), {{0x01, 0x21}, {0x22, 0x01}},
                      {palette, {"bKGD", {2}}, {"tRNS", {255, 128, 0}}});
  const struct {
    const std::vector<uint8_t>& file;
    std::vector<std::string> options;
    int colorType;
    std::array<int, 5> background;  // index, red, green, blue, grey (libpng repeats a grey)
  } translucent[] = {
      {translucent8, {}, PNG_COLOR_TYPE_PALETTE, {2, 70, 80, 90, 0}},
      {translucent4, {"--grey"}, PNG_COLOR_TYPE_GA, {0, 78, 78, 78, 78}},
  };
  for (const auto& c : translucent) {
    SCOPED_TRACE(c.colorType);
    const std::string alphaOut = PathOf("translucent.png");
    std::vector<std::string> args = {"convert", Write("translucent-in.png", c.file), alphaOut};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun alphaRun = Run(args);
    ASSERT_EQ(alphaRun.status, 0) << alphaRun.err;
    const std::vector<uint8_t> alphaWritten = ReadBytes(alphaOut);
    const auto alphaExtras = ReadExtras(alphaWritten);
    const auto alphaPixels = test::DecodeWithLibPng(alphaWritten);
    auto alphaExpected = test::DecodeWithLibPng(c.file);
    ASSERT_TRUE(alphaExtras && alphaPixels && alphaExpected);
    EXPECT_EQ(alphaPixels->colorType, c.colorType);
    EXPECT_EQ(alphaExtras->background, c.background);
    if (c.colorType == PNG_COLOR_TYPE_GA) {
      for (test::Rgba& p : alphaExpected->picture.pixels) {
        // The same weights as in ConvertWritesPngsAsItsOptionsSay. They sum to 256, so white stays
        // 255.
        const auto level = static_cast<uint8_t>((77 * p.r + 150 * p.g + 29 * p.b) / 256);
        p = {level, level, level, p.a};
      }
    }
    ExpectSamePixels(alphaPixels->picture, alphaExpected->picture);
  }
}

// Every option of a PNG output reaches the file: libpng reads the colour type, interlacing, the
// row filters and the pixels each asks for.
TEST_F(CommandLineTest, ConvertWritesPngsAsItsOptionsSay) {
  // An 8-bit RGB input, so every output's pixels can be compared with `picture`.
  const test::Picture picture = GradientPicture(37, 23);
  const std::string input =
      Write("in.png", test::EncodeWithLibPng(picture, PNG_COLOR_TYPE_RGB, 8, false));
  test::Picture grey = picture;
  for (test::Rgba& c : grey.pixels) {
    // Integer luminance with weights 77, 150 and 29 over 256.
    const auto level = static_cast<uint8_t>((77 * c.r + 150 * c.g + 29 * c.b) / 256);
    c = {level, level, level, 255};
  }
  constexpr int kAny = -1;  // the adaptive choice may use any filter
  const struct Case {
    std::vector<std::string> options;
    int colorType;
    bool interlaced;
    int filter;  // the filter byte of every row of a non-interlaced file
  } cases[] = {
      {{}, PNG_COLOR_TYPE_RGB, false, kAny},
      {{"--filter", "none"}, PNG_COLOR_TYPE_RGB, false, 0},
      {{"--filter", "sub"}, PNG_COLOR_TYPE_RGB, false, 1},
      {{"--filter", "up"}, PNG_COLOR_TYPE_RGB, false, 2},
      {{"--filter=average"}, PNG_COLOR_TYPE_RGB, false, 3},
      {{"--filter", "paeth", "--level", "9"}, PNG_COLOR_TYPE_RGB, false, 4},
      {{"--filter", "adaptive", "--level", "1"}, PNG_COLOR_TYPE_RGB, false, kAny},
      {{"--level", "0"}, PNG_COLOR_TYPE_RGB, false, kAny},
      {{"--interlace"}, PNG_COLOR_TYPE_RGB, true, kAny},
      {{"--interlace", "--filter", "paeth"}, PNG_COLOR_TYPE_RGB, true, kAny},
      {{"--grey"}, PNG_COLOR_TYPE_GRAY, false, kAny},
      {{"--grey", "--filter", "up"}, PNG_COLOR_TYPE_GRAY, false, 2},
      {{"--grey", "--interlace", "--level", "9"}, PNG_COLOR_TYPE_GRAY, true, kAny},
  };
  // Sizes are keyed by the options joined with a trailing space, as the lookups at the end spell
  // them.
  std::map<std::string, size_t> sizes;
  for (const Case& c : cases) {
    std::string name;
    for (const std::string& option : c.options) name += option + " ";
    SCOPED_TRACE(name);
    const std::string out = PathOf("out.png");
    std::vector<std::string> args = {"convert", input, out};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    const std::vector<uint8_t> written = ReadBytes(out);
    sizes[name] = written.size();
    const auto decoded = test::DecodeWithLibPng(written);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->colorType, c.colorType);
    EXPECT_EQ(decoded->bitDepth, 8);
    EXPECT_EQ(decoded->interlace, c.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE);
    ExpectSamePixels(decoded->picture, c.colorType == PNG_COLOR_TYPE_GRAY ? grey : picture);
    if (c.filter != kAny) {
      // The bytes of a 37-pixel row: 37 for grey, 111 for RGB.
      const size_t rowBytes = c.colorType == PNG_COLOR_TYPE_GRAY ? 37 : 37 * 3;
      EXPECT_EQ(FilterBytes(written, rowBytes, 23),
                std::vector<uint8_t>(23, static_cast<uint8_t>(c.filter)));
    }
  }
  // Level 0 stores the rows as they are; the others compress them.
  EXPECT_GT(sizes["--level 0 "], size_t{(37 * 3 + 1) * 23});
  // Even level 1 with adaptive filters must come out smaller than the stored file.
  EXPECT_LT(sizes["--filter adaptive --level 1 "], sizes["--level 0 "]);
}

TEST_F(CommandLineTest, ConvertWritesBmps) {
  // An RGBA input whose alpha a 24-bit BMP cannot keep.
  const test::Picture rgba = test::RandomPicture(9, 6, 41, true);
  const std::vector<uint8_t> png = test::EncodeWithLibPng(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
  const std::string out = PathOf("out.bmp");
  const ToolRun run = Run({"convert", Write("in.png", png), out});
  ASSERT_EQ(run.status, 0) << run.err;
  const auto written = LoadWithStb(out);
  ASSERT_TRUE(written);
  // The colours come unblended; a 24-bit BMP has no alpha.
  test::Picture expected = rgba;
  for (test::Rgba& c : expected.pixels) c.a = 255;
  ExpectSamePixels(PictureOf(*written), expected);
}

TEST_F(CommandLineTest, InfoDescribesWhatAPngHolds) {
  const test::PngChunk palette{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90}};
  const std::vector<std::vector<uint8_t>> indexRows = {{0, 1, 2, 1}};
  // tRNS {255, 0} makes index 1 (40, 50, 60) transparent, printed 28323C, and bKGD {2} is the
  // entry 70, 80, 90, printed 46505A. The pHYs data is x = 2 and y = 3 as 4-byte big-endian
  // numbers, followed by unit 0.
  const std::vector<std::pair<std::vector<uint8_t>, std::vector<std::string>>> cases = {
      {PngWithExtras(GradientPicture(5, 4), true),
       {"class: TKAUPNG\n", "pixel format: 24 bit\n", "png colour type: 2 (truecolour)\n",
        "png bit depth: 8\n", "png interlace: 1 (Adam7)\n", "png alpha: none\n",
        "png transparent colour: none\n", "png background colour: 102030\n", "png gamma: 0.14400\n",
        "png significant bits: red 5, green 6, blue 5\n",
        "png chromaticity: white 0.31270 0.32900, red 0.64000 0.33000, green 0.30000 "
        "0.60000, blue 0.15000 0.06000\n",
        "png physical size: 2835 x 3780 pixels per metre (72.0 x 96.0 dpi)\n",
        "png time: 2021-07-14 12:30:45 UTC\n",
        "png comment: two lines\npng comment: and a Latin-1 \xC3\xBC\n"}},
      {test::SimplePng(test::Ihdr(4, 1, 8, 3), indexRows, {palette, {"tRNS", {255, 0}}}),
       {"png colour type: 3 (palette)\n", "png alpha: none\n",
        "png transparent colour: palette index 1 (28323C)\n", "png gamma: none\n",
        "png time: none\n", "png comment: none\n", "transparent: yes\n"}},
      {test::SimplePng(test::Ihdr(4, 1, 8, 3), indexRows,
                       {palette, {"tRNS", {255, 100}}, {"bKGD", {2}}}),
       {"png alpha: from the palette's transparency\n",
        "png background colour: palette index 2 (46505A)\n"}},
      {test::SimplePng(test::Ihdr(1, 1, 16, 0), {{1, 2}}, {{"pHYs", {0, 0, 0, 2, 0, 0, 0, 3, 0}}}),
       {"png colour type: 0 (grey)\n", "png bit depth: 16\n",
        "png physical size: 2 x 3 (aspect ratio only, no unit)\n"}},
      {test::SimplePng(test::Ihdr(1, 1, 8, 4), {{1, 2}}, {{"gIFg", {2, 1, 0x01, 0x2C}}}),
       {"png colour type: 4 (grey with alpha)\n", "png alpha: channel\n",
        "png gif extension: disposal 2, user input 1, delay 300 (1/100 s)\n"}},
      {test::SimplePng(test::Ihdr(1, 1, 16, 6), {{1, 2, 3, 4, 5, 6, 7, 8}}),
       {"png colour type: 6 (truecolour with alpha)\n", "png bit depth: 16\n"}},
  };
  for (const auto& [bytes, lines] : cases) {
    SCOPED_TRACE(lines.front());
    const ToolRun run = Run({"info", Write("info.png", bytes)});
    ASSERT_EQ(run.status, 0) << run.err;
    for (const std::string& line : lines)
      EXPECT_NE(run.out.find(line), std::string::npos) << line << run.out;
  }
}

// Mean absolute difference per channel over the colour channels of opaque pixels.
double MeanError(const test::Picture& got, const test::Picture& expected) {
  // Sums the three colour differences of every pixel and divides by 3 per pixel. The fields
  // promote to int, so a difference can be negative before std::abs. `expected` needs at least as
  // many pixels as `got`.
  double sum = 0;
  for (size_t i = 0; i < got.pixels.size(); ++i) {
    const test::Rgba& g = got.pixels[i];
    const test::Rgba& e = expected.pixels[i];
    sum += std::abs(g.r - e.r) + std::abs(g.g - e.g) + std::abs(g.b - e.b);
  }
  return sum / (3.0 * static_cast<double>(got.pixels.size()));
}

TEST_F(CommandLineTest, ConvertWritesGifs) {
  // A picture of far more than 256 colours: giflib reads one frame, stb_image its colours.
  const test::Picture photo = GradientPicture(96, 64);
  // Written as a 24-bit BMP, so the input holds all the gradient's colours.
  const std::string bmp = Write("photo.bmp", test::Serialize(test::ColorBmp(photo, 24)));
  std::map<std::string, std::vector<uint8_t>> files;
  for (const std::vector<std::string>& options :
       {std::vector<std::string>{}, {"--no-dither"}, {"--dither"}}) {
    // The output is named after the first option, with an upper-case extension.
    const std::string name = options.empty() ? "default" : options[0];
    SCOPED_TRACE(name);
    const std::string out = PathOf(name + ".GIF");
    std::vector<std::string> args = {"convert", bmp, out};
    args.insert(args.end(), options.begin(), options.end());
    const ToolRun run = Run(args);
    ASSERT_EQ(run.status, 0) << run.err;
    files[name] = ReadBytes(out);
    // giflib must find a single frame of the full size; stb_image then gives its colours.
    const std::vector<test::GiflibFrame> frames = test::DecodeWithGiflib(files[name]);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].width, 96);
    EXPECT_EQ(frames[0].height, 64);
    const auto pixels = LoadWithStb(out);
    ASSERT_TRUE(pixels);
    const test::Picture written = PictureOf(*pixels);
    std::set<uint32_t> colors;
    // Packs each colour into 24 bits to count the distinct colours, which one GIF frame limits to
    // 256.
    for (const test::Rgba& c : written.pixels) colors.insert(c.r | c.g << 8 | c.b << 16);
    EXPECT_LE(colors.size(), 256u);
    const double error = MeanError(written, photo);
    // The property name drops the leading dashes: "--dither" gives mean_error_dither, and
    // "default" stays as it is.
    RecordProperty("mean_error_" + name.substr(name.find_first_not_of('-')), std::to_string(error));
    // Dithered output is allowed a mean difference below 10 per channel, the others below 8.
    EXPECT_LT(error, name == "--dither" ? 10.0 : 8.0);
  }
  // Dithering is off unless asked for: the default output is byte for byte the --no-dither output.
  EXPECT_EQ(files["default"], files["--no-dither"]);
  EXPECT_NE(files["--dither"], files["--no-dither"]);

  // Few colours stay exact; a PNG's alpha becomes the transparent colour.
  test::Picture rgba = test::RandomPicture(8, 6, 51);
  // Every third pixel, from the first on, is fully transparent.
  for (size_t i = 0; i < rgba.pixels.size(); ++i) rgba.pixels[i].a = i % 3 == 0 ? 0 : 255;
  const test::IndexedPicture indexed = test::RandomIndexed(8, 6, 200, 52);
  // Both inputs have few enough colours to be kept exactly. The PNG's transparent pixels must come
  // back with alpha 0, and only their alpha is compared.
  const std::vector<std::pair<std::string, test::Picture>> exact = {
      {Write("rgba.png", test::EncodeWithLibPng(rgba, PNG_COLOR_TYPE_RGB_ALPHA, 8, false)), rgba},
      {Write("indexed.bmp", test::Serialize(test::IndexedBmp(indexed, 8))), indexed.Colors()},
  };
  for (const auto& [input, expected] : exact) {
    SCOPED_TRACE(input);
    const std::string out = PathOf("exact.gif");
    const ToolRun run = Run({"convert", input, out});
    ASSERT_EQ(run.status, 0) << run.err;
    ASSERT_EQ(test::DecodeWithGiflib(ReadBytes(out)).size(), 1u);
    const auto pixels = LoadWithStb(out);
    ASSERT_TRUE(pixels);
    ExpectSamePixels(PictureOf(*pixels), expected);
  }

  // A GIF keeps its frames.
  const GifSample sample;
  const std::string out = PathOf("frames.gif");
  const ToolRun run = Run({"convert", Write("sample.gif", test::MakeGif(sample.file)), out});
  ASSERT_EQ(run.status, 0) << run.err;
  const std::vector<test::GiflibFrame> frames = test::DecodeWithGiflib(ReadBytes(out));
  // Both frames come through, with frame 0's position and both frames' indices unchanged.
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].left, 1);
  EXPECT_EQ(frames[0].top, 1);
  EXPECT_EQ(frames[0].indices, sample.first.indices);
  EXPECT_EQ(frames[1].indices, std::vector<uint8_t>(20, 1));
}

}  // namespace
}  // namespace tessel
