// The tessel tool with JPEG files: info shows the header fields and the depth chosen for the
// screen; decode writes libjpeg's pixels.

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "support/JpegMaker.h"
#include "support/ScratchDirectoryTest.h"
#include "support/StbImage.h"

namespace tessel::test {
namespace {

// Drives the built tessel tool as a child process and checks the text it prints or the file it
// writes.
class JpegCommandLineTest : public ScratchDirectoryTest {
 protected:
  // The tool's standard output; the exit status goes to `status`.
  static std::string Run(const std::string& arguments, int& status) {
    // If popen fails, this returns empty output and leaves `status` as the caller set it, so a
    // caller's -1 makes the status assertion fail.
    std::string out;
    // Standard error is merged into the pipe, so the tool's error messages appear in the returned
    // text and in any failure message.
    FILE* pipe = popen((std::string(TESSEL_TOOL) + " " + arguments + " 2>&1").c_str(), "r");
    if (!pipe) return out;
    char buffer[256];
    while (size_t n = fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // pclose waits for the tool to finish and returns its wait status, which is 0 only when the
    // tool exits normally with code 0.
    status = pclose(pipe);
    return out;
  }
};

// With lumaH 2 and lumaV 1, the luma component is sampled 2x1 against 1x1 chroma, so the tool
// should report "1(2x1)" and 4:2:2.
TEST_F(JpegCommandLineTest, InfoShowsTheHeaderAndTheDepthForTheScreen) {
  const std::string path = Write(
      "photo.jpg",
      EncodeJpeg(
          PhotoPicture(40, 30, 1),
          {.lumaH = 2, .lumaV = 1, .progressive = true, .arithmetic = true, .restartInterval = 4}));
  int status = -1;
  const std::string out = Run("info '" + path + "'", status);
  ASSERT_EQ(status, 0) << out;
  for (const char* line :
       {"class: TJPEGImage\n", "format: jpg (JPEG イメージファイル)\n", "width: 40\n",
        "height: 30\n", "components: 3 1(2x1) 2(1x1) 3(1x1)\n", "colour space: YCbCr\n",
        "subsampling: 4:2:2\n", "progressive: yes\n", "arithmetic coding: yes\n",
        "restart interval: 4 MCUs\n", "output depth: 24 bit\n"})
    EXPECT_NE(out.find(line), std::string::npos) << line << out;

  // A greyscale JPEG reports the 8-bit, 236-colour depth even on the default screen.
  const std::string grey =
      Write("grey.jpeg", EncodeJpeg(PhotoPicture(8, 8, 2), {.space = JpegSpace::kGrey}));
  EXPECT_NE(Run("info '" + grey + "'", status).find("output depth: 8 bit, at most 236 colours\n"),
            std::string::npos);
  // Forcing an 8-bit screen gives the colour photo the same limited depth as the grey one.
  const std::string eightBit = Run("--screen-bpp 8 info '" + path + "'", status);
  EXPECT_NE(eightBit.find("output depth: 8 bit, at most 236 colours\n"), std::string::npos)
      << eightBit;
}

TEST_F(JpegCommandLineTest, DecodeWritesLibjpegsPixelsOfTheSample) {
  const std::string sample = std::string(TESSEL_SAMPLES) + "/tessel.jpg";
  std::ifstream in(sample, std::ios::binary);
  // If the sample cannot be opened, `file` stays empty and the libjpeg check below fails.
  const std::vector<uint8_t> file{std::istreambuf_iterator<char>(in), {}};
  const LibjpegDecoded expected = DecodeWithLibjpeg(file, false);
  ASSERT_TRUE(expected.ok);
  ASSERT_EQ(expected.width, 256);
  ASSERT_EQ(expected.height, 192);
  int status = -1;
  const std::string out = Run("decode '" + sample + "' -o '" + PathOf("out.bmp") + "'", status);
  ASSERT_EQ(status, 0) << out;
  const auto decoded = LoadWithStb(PathOf("out.bmp"));
  ASSERT_TRUE(decoded);
  ASSERT_EQ(decoded->width, 256);
  ASSERT_EQ(decoded->height, 192);
  int mismatches = 0;
  // The tool's output is loaded as 4 bytes per pixel and libjpeg gives 3, so only the colour
  // channels are compared and alpha is ignored; for example, pixel 10, channel 2 compares rgba[42]
  // with samples[32].
  for (size_t i = 0; i < size_t{256} * 192; ++i)
    for (size_t c = 0; c < 3; ++c)
      mismatches += decoded->rgba[i * 4 + c] != expected.samples[i * 3 + c];
  EXPECT_EQ(mismatches, 0);
}

}  // namespace
}  // namespace tessel::test
