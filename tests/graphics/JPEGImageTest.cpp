// TJPEGImage against libjpeg itself: the files are made with libjpeg's compressor and the pixels
// compared with libjpeg's own decoding under the same settings, at both output depths.

#include <gtest/gtest.h>

#include <jerror.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "support/JpegMaker.h"
#include "support/ScratchDirectoryTest.h"
#include "support/Surface.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/JPEGImage.h"
#include "tessel/platform/Screen.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/MemoryStream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel::test {
namespace {

// The library restarted under a screen of `bits` bits per pixel, as a host that changes the
// screen does; the previous screen comes back afterwards.
class ScreenDepth {
 public:
  // The screen is changed only between shutdown and startup, so the startup that follows is the
  // one that sees the new depth; the current screen is captured first so the destructor can put it
  // back.
  explicit ScreenDepth(int32_t bits) : saved_(platform::Screen()) {
    LibraryShutdown();
    platform::SetScreen({.bitsPerPixel = bits});
    LibraryStartup();
  }
  // Same order as the constructor, run when the scope ends, so every loop iteration or test
  // returns to the saved screen even when an ASSERT leaves early.
  ~ScreenDepth() {
    LibraryShutdown();
    platform::SetScreen(saved_);
    LibraryStartup();
  }

 private:
  platform::ScreenInfo saved_;
};

// The picture is loaded as a host would load it; any exception from LoadStream passes straight out
// to the caller.
std::unique_ptr<TJPEGImage> LoadJpeg(const std::vector<uint8_t>& file) {
  TMemoryStream stream(file);
  auto jpeg = std::make_unique<TJPEGImage>();
  jpeg->LoadStream(stream);
  return jpeg;
}

// Offset of the `nth` (0-based) marker 0xFF `code` in a file, or npos.
size_t FindMarker(const std::vector<uint8_t>& file, uint8_t code, int nth = 0) {
  // The bound stops at the last byte but one, so file[i + 1] is always in range. Short-circuiting
  // means nth is counted down only at a matching pair: with nth = 1, the first FF code pair sets
  // it to 0 and the second pair returns.
  for (size_t i = 0; i + 1 < file.size(); ++i)
    if (file[i] == 0xFF && file[i + 1] == code && nth-- == 0) return i;
  // Also the answer for an empty file, or when fewer than nth + 1 pairs exist.
  return std::string::npos;
}

// The middle of the entropy-coded data of the `nth` scan.
size_t InsideScan(const std::vector<uint8_t>& file, int nth) {
  // The scan must exist. The entropy-coded data start past the two marker bytes and the segment,
  // whose big-endian length counts its own two bytes: a length of 12 puts the start at sos + 14.
  const size_t sos = FindMarker(file, 0xDA, nth);
  const size_t start = sos + 2 + (file[sos + 2] << 8 | file[sos + 3]);
  size_t end = start;
  // The data end at the first 0xFF that is neither a stuffed 0xFF 0x00 nor a restart marker 0xD0
  // to 0xD7, which (code & 0xF8) == 0xD0 matches; otherwise they run to the end of the file.
  while (end + 1 < file.size() &&
         !(file[end] == 0xFF && file[end + 1] != 0 && (file[end + 1] & 0xF8) != 0xD0))
    ++end;
  // Cutting at the midpoint leaves part of the scan decodable and part missing.
  return (start + end) / 2;
}

// The text the library's message is expected to have after AnsiToUtf8: for code 5, "JPEG エラー #5".
std::string JpegErrorText(int code) {
  return "JPEG エラー #" + std::to_string(code);
}

// Compares the decoded bitmap with libjpeg's output: RGB samples with the bitmap's blue, green,
// red rows; CMYK samples with the usual conversion (Adobe's inverted form when `inverted`);
// indices with the bitmap's indices, and the colour map with its colour table.
void ExpectSamePixels(TBitmap& bitmap, const LibjpegDecoded& oracle, bool inverted) {
  // A failed oracle would make every later comparison meaningless, so the test stops here and
  // prints libjpeg's code.
  ASSERT_TRUE(oracle.ok) << oracle.errorCode;
  ASSERT_EQ(bitmap.WidthOf(), oracle.width);
  ASSERT_EQ(bitmap.HeightOf(), oracle.height);
  // Any one-component oracle, whether grey or colour-quantised, must match an 8-bit bitmap; three
  // or four components must match a 24-bit one.
  ASSERT_EQ(bitmap.PixelFormat(),
            oracle.components == 1 ? TPixelFormat::pf8bit : TPixelFormat::pf24bit);
  int mismatches = 0;
  for (int y = 0; y < oracle.height; ++y) {
    const uint8_t* row = bitmap.ScanLine(y);
    // The oracle's rows are packed at width × components bytes with no padding; the size_t cast
    // keeps the product from overflowing int.
    const uint8_t* samples =
        oracle.samples.data() + static_cast<size_t>(y) * oracle.width * oracle.components;
    for (int x = 0; x < oracle.width; ++x) {
      std::vector<int> expected;
      std::vector<int> actual;
      if (oracle.components == 1) {
        expected = {samples[x]};
        actual = {row[x]};
      } else if (oracle.components == 3) {
        // libjpeg gives red, green, blue, and the bitmap row holds blue, green, red, so the
        // expected triple is reversed.
        expected = {samples[3 * x + 2], samples[3 * x + 1], samples[3 * x]};
        actual = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      } else {
        const uint8_t* p = samples + 4 * x;
        // Each light level is ink × black / 255 on the lightness scale. Plain CMYK is flipped
        // first with 255 − value; Adobe's inverted form already stores lightness. Example,
        // inverted: p[ink] = 200 and p[3] = 128 give 200 × 128 / 255 = 100.39, which rounds to
        // 100.
        const auto light = [&](int ink) {
          const double c = inverted ? p[ink] : 255 - p[ink];
          const double k = inverted ? p[3] : 255 - p[3];
          return static_cast<int>(std::lround(c * k / 255));
        };
        // The third ink gives blue, the second green and the first red, in the bitmap's blue,
        // green, red order.
        expected = {light(2), light(1), light(0)};
        actual = {row[3 * x], row[3 * x + 1], row[3 * x + 2]};
      }
      // Every mismatch is counted, but only the first three are reported, which keeps a wholly
      // wrong picture from flooding the output.
      if (expected != actual && ++mismatches <= 3)
        ADD_FAILURE() << "pixel " << x << "," << y << " differs";
    }
  }
  EXPECT_EQ(mismatches, 0);
  // Only indexed output has a colour table to compare.
  if (oracle.components != 1) return;
  const std::vector<platform::RGBQUAD>& table = bitmap.HandleOf()->colorTable;
  ASSERT_EQ(table.size(), oracle.colormap.size());
  // The table may hold at most 236 entries, whatever libjpeg's map holds.
  EXPECT_LE(table.size(), 236u);
  for (size_t i = 0; i < table.size(); ++i) {
    const Rgba& c = oracle.colormap[i];
    // The expected RGBQUAD is libjpeg's map entry reordered to blue, green, red, with the reserved
    // byte zero.
    EXPECT_EQ(table[i], (platform::RGBQUAD{c.b, c.g, c.r, 0})) << "entry " << i;
  }
}

struct FileCase {
  const char* name;
  int32_t width;
  int32_t height;
  JpegOptions options;
};

// The cases cover one of each sampling, coding mode and colour space. The options are for
// libjpeg's compressor; 37 × 23 is not a multiple of the block size, so the last blocks are only
// partly inside the picture.
const FileCase kFiles[] = {
    {"baseline 4:2:0", 64, 48, {}},
    {"4:2:2", 40, 24, {.lumaH = 2, .lumaV = 1}},
    {"4:4:4", 40, 24, {.lumaH = 1, .lumaV = 1}},
    {"odd size, partial blocks", 37, 23, {}},
    {"progressive", 64, 48, {.progressive = true}},
    {"restart markers", 64, 48, {.restartInterval = 2}},
    {"arithmetic", 48, 32, {.arithmetic = true}},
    {"arithmetic progressive", 48, 32, {.progressive = true, .arithmetic = true}},
    {"RGB colour space", 32, 24, {.space = JpegSpace::kRgb, .lumaH = 1, .lumaV = 1}},
    {"greyscale", 45, 30, {.space = JpegSpace::kGrey, .lumaH = 1, .lumaV = 1}},
    {"CMYK, Adobe's inverted form", 33, 20, {.space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1}},
    {"CMYK without Adobe's marker",
     33,
     20,
     {.space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1, .adobe = false}},
    {"YCCK", 40, 32, {.space = JpegSpace::kYcck}},
};

TEST(JPEGImageTest, PixelsEqualLibjpegsAtBothScreenDepths) {
  for (const FileCase& c : kFiles) {
    const std::vector<uint8_t> file = EncodeJpeg(PhotoPicture(c.width, c.height, 7), c.options);
    // The second argument is true at depth 8 and for grey files, the cases in which
    // ExpectSamePixels expects a one-component oracle and an 8-bit bitmap.
    const bool grey = c.options.space == JpegSpace::kGrey;
    for (const int32_t depth : {32, 8}) {
      SCOPED_TRACE(std::string(c.name) + " on a screen of " + std::to_string(depth) + " bits");
      // The library is restarted before the load, so the new picture takes its default pixel
      // format from this screen.
      ScreenDepth screen(depth);
      const auto jpeg = LoadJpeg(file);
      // A screen of 8 or fewer bits selects jf8Bit; deeper screens select jf24Bit.
      EXPECT_EQ(jpeg->PixelFormat(),
                depth <= 8 ? TJPEGPixelFormat::jf8Bit : TJPEGPixelFormat::jf24Bit);
      // The adobe flag decides the inverted form; only four-component output reads it, so it is
      // ignored for the other spaces.
      ExpectSamePixels(jpeg->Bitmap(), DecodeWithLibjpeg(file, depth <= 8 || grey),
                       c.options.adobe);
    }
  }
}

// The conversion's sense of ink: CMYK made from a picture's colours draws as those colours again,
// up to the loss of compression, in either form.
TEST(JPEGImageTest, CmykDrawsAsTheColoursItWasMadeFrom) {
  const Picture picture = PhotoPicture(32, 32, 11);
  for (const JpegOptions& options :
       {JpegOptions{.space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1, .quality = 95},
        JpegOptions{
            .space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1, .quality = 95, .adobe = false},
        JpegOptions{.space = JpegSpace::kYcck, .lumaH = 1, .lumaV = 1, .quality = 95}}) {
    const auto jpeg = LoadJpeg(EncodeJpeg(picture, options));
    TBitmap& bitmap = jpeg->Bitmap();
    ASSERT_EQ(bitmap.PixelFormat(), TPixelFormat::pf24bit);
    // The absolute differences are summed over all 32 × 32 × 3 samples; the bitmap's blue, green,
    // red bytes are compared with the picture's b, g, r.
    long error = 0;
    for (int32_t y = 0; y < 32; ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (int32_t x = 0; x < 32; ++x) {
        const Rgba& p = picture.At(x, y);
        error += std::abs(row[3 * x] - p.b) + std::abs(row[3 * x + 1] - p.g) +
                 std::abs(row[3 * x + 2] - p.r);
      }
    }
    // Integer division floors the mean: an error of 18000 over 3072 samples gives 5, which passes.
    EXPECT_LT(error / (32 * 32 * 3), 6) << static_cast<int>(options.space) << options.adobe;
  }
}

// Every value here is checked straight after LoadStream, with no call to Bitmap(), so the header
// alone must supply them.
TEST(JPEGImageTest, HeaderIsReadAtLoad) {
  const Picture picture = PhotoPicture(50, 30, 3);
  const struct {
    const char* name;
    JpegOptions options;
    TJPEGColorSpace space;
    bool progressive;
    // Description().Progressive and ProgressiveEncoding() are separate properties, each checked
    // against its own field.
    bool multipleScans;
  } cases[] = {
      {"baseline", {.restartInterval = 3}, TJPEGColorSpace::jcYCbCr, false, false},
      {"progressive, arithmetic",
       {.progressive = true, .arithmetic = true},
       TJPEGColorSpace::jcYCbCr,
       true,
       true},
      {"grey",
       {.space = JpegSpace::kGrey, .lumaH = 1, .lumaV = 1},
       TJPEGColorSpace::jcGrayscale,
       false,
       false},
      {"YCCK",
       {.space = JpegSpace::kYcck, .lumaH = 2, .lumaV = 1},
       TJPEGColorSpace::jcYCCK,
       false,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto jpeg = LoadJpeg(EncodeJpeg(picture, c.options));
    const TJPEGDescription& d = jpeg->Description();
    EXPECT_EQ(jpeg->WidthOf(), 50);
    EXPECT_EQ(jpeg->HeightOf(), 30);
    EXPECT_EQ(d.ColorSpace, c.space);
    EXPECT_EQ(jpeg->Grayscale(), c.space == TJPEGColorSpace::jcGrayscale);
    EXPECT_EQ(d.Progressive, c.progressive);
    EXPECT_EQ(jpeg->ProgressiveEncoding(), c.multipleScans);
    EXPECT_EQ(d.Arithmetic, c.options.arithmetic);
    EXPECT_EQ(d.RestartInterval, c.options.restartInterval);
    ASSERT_FALSE(d.Components.empty());
    // The first component carries the requested luma sampling; every other component must be 1 ×
    // 1. For grey the loop below has nothing to check, since there is only one component.
    EXPECT_EQ(d.Components[0].HorizontalSampling, c.options.lumaH);
    EXPECT_EQ(d.Components[0].VerticalSampling, c.options.lumaV);
    for (size_t i = 1; i < d.Components.size(); ++i)
      EXPECT_EQ(d.Components[i].HorizontalSampling * d.Components[i].VerticalSampling, 1);
  }
}

TEST(JPEGImageTest, FileCutShortIsLibjpegsPartialPicture) {
  const Picture picture = PhotoPicture(64, 64, 5);
  // Cut inside the entropy-coded data of a scan: libjpeg's own partial picture.
  for (const bool progressive : {false, true}) {
    SCOPED_TRACE(progressive ? "progressive" : "baseline");
    std::vector<uint8_t> file = EncodeJpeg(picture, {.progressive = progressive});
    // Baseline files are cut in their only scan; progressive files are cut in the fourth scan
    // (index 3), so three whole scans come before the cut.
    file.resize(InsideScan(file, progressive ? 3 : 0));
    const auto jpeg = LoadJpeg(file);
    const LibjpegDecoded oracle = DecodeWithLibjpeg(file, false);
    // libjpeg only warns about the early end and still produces a picture, which TJPEGImage must
    // match.
    EXPECT_GT(oracle.warnings, 0);
    ExpectSamePixels(jpeg->Bitmap(), oracle, false);
  }
  // Cut inside a table between two scans of a progressive file, which libjpeg refuses: the
  // picture of the scans before the table.
  const std::vector<uint8_t> file = EncodeJpeg(picture, {.progressive = true});
  // In the progressive file, the fifth 0xC4 (define Huffman table) marker must come after the
  // second start-of-scan, so it lies between scans.
  const size_t table = FindMarker(file, 0xC4, 4);
  ASSERT_NE(table, std::string::npos);
  ASSERT_GT(table, FindMarker(file, 0xDA, 1));
  // Six bytes keep the marker, the two length bytes and two bytes of the table, so the cut falls
  // inside the table segment.
  const std::vector<uint8_t> cut(file.begin(), file.begin() + static_cast<long>(table + 6));
  EXPECT_FALSE(DecodeWithLibjpeg(cut, false).ok);
  // The expected picture is libjpeg's decoding of the file ending just before the table, which it
  // accepts.
  const LibjpegDecoded before = DecodeWithLibjpeg(std::span(file).first(table), false);
  ExpectSamePixels(LoadJpeg(cut)->Bitmap(), before, false);
}

TEST(JPEGImageTest, CorruptHeaderRaisesAtLoadWithLibjpegsCode) {
  const std::vector<uint8_t> good = EncodeJpeg(PhotoPicture(16, 16, 1));
  const size_t sof = FindMarker(good, 0xC0);
  ASSERT_NE(sof, std::string::npos);
  std::vector<uint8_t> zeroHeight = good;
  // In the 0xC0 frame header, precision is at sof + 4, height at sof + 5 and sof + 6, and width at
  // sof + 7 and sof + 8; both height bytes are set to zero.
  zeroHeight[sof + 5] = zeroHeight[sof + 6] = 0;
  std::vector<uint8_t> twelveBits = good;
  twelveBits[sof + 4] = 12;
  // The cut keeps every header but stops before the first start-of-scan marker.
  const std::vector<uint8_t> cutInHeader(good.begin(),
                                         good.begin() + static_cast<long>(FindMarker(good, 0xDA)));
  const struct {
    const char* name;
    std::vector<uint8_t> file;
    int code;
  } cases[] = {
      {"not a JPEG", {'G', 'I', 'F', '8', '9', 'a', 0, 0}, JERR_NO_SOI},
      {"zero height", zeroHeight, JERR_EMPTY_IMAGE},
      {"12-bit samples", twelveBits, JERR_BAD_PRECISION},
      {"ends before the first scan", cutInHeader, JERR_SOF_NO_SOS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Loading a good file first lets the test check what a refused load leaves behind.
    const auto jpeg = LoadJpeg(good);
    TMemoryStream stream(c.file);
    try {
      jpeg->LoadStream(stream);
      ADD_FAILURE() << "loaded";
    } catch (const EJPEG& e) {
      EXPECT_EQ(e.Code(), c.code);
      EXPECT_EQ(AnsiToUtf8(e.Message()), JpegErrorText(c.code));
      EXPECT_STREQ(e.ClassName(), "EJPEG");
    }
    // A refused file leaves the picture as it was.
    EXPECT_EQ(jpeg->WidthOf(), 16);
    // The data kept are still the good file's bytes.
    EXPECT_TRUE(std::ranges::equal(jpeg->Data(), good));
  }
}

TEST(JPEGImageTest, CorruptImageDataRaiseWhenTheBitmapCopiesNotAtLoad) {
  // A later scan of a progressive file names a component the frame does not have.
  std::vector<uint8_t> file = EncodeJpeg(PhotoPicture(32, 32, 2), {.progressive = true});
  const size_t sos = FindMarker(file, 0xDA, 2);
  ASSERT_NE(sos, std::string::npos);
  // In the scan header, sos + 4 holds the component count and sos + 5 the first component's id, so
  // this changes the id of the first component that the third scan names.
  file[sos + 5] = 0x77;
  ASSERT_EQ(DecodeWithLibjpeg(file, false).errorCode, JERR_BAD_COMPONENT_ID);

  // The load reads only the headers, so it succeeds and the width is known.
  const auto jpeg = LoadJpeg(file);
  EXPECT_EQ(jpeg->WidthOf(), 32);
  TBitmap bitmap;
  try {
    bitmap.CopyFrom(jpeg.get());
    ADD_FAILURE() << "copied";
  } catch (const EJPEG& e) {
    EXPECT_EQ(e.Code(), JERR_BAD_COMPONENT_ID);
    EXPECT_EQ(AnsiToUtf8(e.Message()), JpegErrorText(JERR_BAD_COMPONENT_ID));
  }
  // The failed copy leaves the destination bitmap empty.
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(JPEGImageTest, FilesThatWouldDecodeWithoutBoundAreRefusedAtCopy) {
  // Hundreds of repeats of the last scan: each walks the whole picture again.
  std::vector<uint8_t> file = EncodeJpeg(PhotoPicture(64, 64, 4), {.progressive = true});
  // The file ends with the two-byte 0xFF 0xD9 end-of-image marker, so eoi is the end marker's
  // offset.
  const size_t eoi = file.size() - 2;
  int scans = 0;
  while (FindMarker(file, 0xDA, scans) != std::string::npos) ++scans;
  const size_t last = FindMarker(file, 0xDA, scans - 1);
  // The last scan's bytes run from its start-of-scan marker up to the end marker.
  const std::vector<uint8_t> scan(file.begin() + static_cast<long>(last),
                                  file.begin() + static_cast<long>(eoi));
  std::vector<uint8_t> bomb(file.begin(), file.begin() + static_cast<long>(eoi));
  for (int i = 0; i < 600; ++i) bomb.insert(bomb.end(), scan.begin(), scan.end());
  // The end-of-image marker closes the file after the 600 copies.
  bomb.insert(bomb.end(), {0xFF, 0xD9});
  try {
    LoadJpeg(bomb)->Bitmap();
    ADD_FAILURE() << "decoded";
  } catch (const EJPEG& e) {
    // Decoding stops with libjpeg's bad-progression code rather than running every copy.
    EXPECT_EQ(e.Code(), JERR_BAD_PROGRESSION);
  }

  // A header that claims more pixels than any bitmap holds fails before anything is decoded.
  std::vector<uint8_t> huge = EncodeJpeg(PhotoPicture(16, 16, 4));
  const size_t sof = FindMarker(huge, 0xC0);
  // Height at sof + 5 and width at sof + 7 each become the big-endian pair 0xEA 0x60.
  for (const size_t at : {sof + 5, sof + 7}) huge[at] = 0xEA, huge[at + 1] = 0x60;  // 60000
  const auto jpeg = LoadJpeg(huge);
  EXPECT_EQ(jpeg->WidthOf(), 60000);
  // The load succeeds and only the bitmap's decoding raises, as EOutOfMemory rather than EJPEG.
  EXPECT_THROW(jpeg->Bitmap(), EOutOfMemory);
}

TEST(JPEGImageTest, ThePictureModel) {
  const std::vector<uint8_t> file = EncodeJpeg(PhotoPicture(24, 16, 9));
  const auto jpeg = LoadJpeg(file);

  // Saving gives the kept data back; stored data carry their size.
  TMemoryStream saved;
  jpeg->SaveStream(saved);
  // SaveStream writes back exactly the bytes that were loaded.
  EXPECT_TRUE(std::ranges::equal(saved.Memory(), file));
  TMemoryStream stored;
  jpeg->WriteStoredData(stored);
  // The position is rewound before reading, since writing leaves it at the end.
  stored.SetPosition(0);
  TJPEGImage restored;
  restored.ReadStoredData(stored);
  EXPECT_TRUE(restored.SameContent(jpeg.get()));
  EXPECT_EQ(restored.WidthOf(), 24);

  // Copies: another JPEG picture takes the data; a bitmap shares the decoded image.
  TJPEGImage copy;
  copy.CopyFrom(jpeg.get());
  EXPECT_TRUE(copy.SameContent(jpeg.get()));
  TBitmap bitmap;
  bitmap.CopyFrom(jpeg.get());
  EXPECT_TRUE(bitmap.SharesImageWith(jpeg->Bitmap()));
  TIcon icon;
  // An icon cannot take a JPEG picture, so the copy raises EConvertError.
  EXPECT_THROW(jpeg->CopyTo(&icon), EConvertError);
  const auto other = LoadJpeg(EncodeJpeg(PhotoPicture(24, 16, 10)));
  EXPECT_FALSE(other->SameContent(jpeg.get()));

  // A new depth decodes again.
  jpeg->SetPixelFormat(TJPEGPixelFormat::jf8Bit);
  EXPECT_EQ(jpeg->Bitmap().PixelFormat(), TPixelFormat::pf8bit);
  EXPECT_NE(jpeg->PaletteOf(), nullptr);
  EXPECT_FALSE(bitmap.SharesImageWith(jpeg->Bitmap()));

  // Nothing to read: an empty picture that copies as an empty bitmap.
  TMemoryStream nothing;
  // An empty stream raises no error, unlike the four-byte "not a JPEG" file; it leaves an empty
  // picture.
  jpeg->LoadStream(nothing);
  EXPECT_TRUE(jpeg->IsEmpty());
  EXPECT_FALSE(jpeg->SameContent(&restored));
  bitmap.CopyFrom(jpeg.get());
  EXPECT_TRUE(bitmap.IsEmpty());
}

TEST(JPEGModuleTest, RegistersBetweenTheSystemEntriesAndPngWithTheScreensDepth) {
  std::vector<std::string> extensions;
  for (const TFileFormat& f : FileFormats()) {
    extensions.push_back(f.extension);
    if (f.graphicClass == &TJPEGImage::StaticClass()) {
      ASSERT_TRUE(f.descriptionId.has_value());
      EXPECT_STREQ(ResStringUtf8(*f.descriptionId), "JPEG イメージファイル");
    }
  }
  ASSERT_GE(extensions.size(), 7u);
  // Positions 3 to 6 of the registration list must be bmp, jpeg, jpg and png, in that order.
  EXPECT_EQ(std::vector<std::string>(extensions.begin() + 3, extensions.begin() + 7),
            (std::vector<std::string>{"bmp", "jpeg", "jpg", "png"}));
  // The lookup ignores case: "JPG" finds the class registered under "jpg".
  EXPECT_EQ(FindByExtension("JPG"), &TJPEGImage::StaticClass());

  // Screens of 1 and 8 bits give jf8Bit; 16 and 32 bits give jf24Bit.
  for (const auto& [bits, format] : {std::pair{1, TJPEGPixelFormat::jf8Bit},
                                     {8, TJPEGPixelFormat::jf8Bit},
                                     {16, TJPEGPixelFormat::jf24Bit},
                                     {32, TJPEGPixelFormat::jf24Bit}}) {
    ScreenDepth screen(bits);
    EXPECT_EQ(TJPEGImage::DefaultPixelFormat(), format) << bits;
    // A new picture takes the default from the screen current when it is made.
    EXPECT_EQ(TJPEGImage().PixelFormat(), format) << bits;
  }
}

// The fixture's Write and PathOf place files in a scratch directory.
class DrawGraphicJpegTest : public ScratchDirectoryTest {};

TEST_F(DrawGraphicJpegTest, DrawsLibjpegsPixelsWithTheCornerColourTransparent) {
  // A flat band along the top makes the corner colour recur, exactly, across the picture.
  Picture picture = PhotoPicture(48, 32, 6);
  for (int32_t x = 0; x < 48; ++x)
    for (int32_t y = 0; y < 16; ++y) picture.At(x, y) = {90, 160, 40, 255};
  // 1 × 1 sampling is asked for on every component.
  const std::vector<uint8_t> file = EncodeJpeg(picture, {.lumaH = 1, .lumaV = 1});
  const LibjpegDecoded decoded = DecodeWithLibjpeg(file, false);
  ASSERT_TRUE(decoded.ok);
  const auto colorAt = [&](int32_t x, int32_t y) {
    const uint8_t* p = decoded.samples.data() + (static_cast<size_t>(y) * 48 + x) * 3;
    // libjpeg's samples are red, green, blue; platform::RGB takes them in that order.
    return platform::RGB(p[0], p[1], p[2]);
  };
  for (const char* name : {"photo.JPG", "photo.jpeg"}) {
    SCOPED_TRACE(name);
    Surface surface(52, 36);
    // The destination runs from 2 to 50 across and from 3 to 35 down, which is 48 × 32, the
    // picture's own size, so pixels map one to one at an offset of 2,3. Both names are tried to
    // check that the extension matches in either case.
    DrawGraphic(&surface.Canvas(), 2, 3, 50, 35, Write(name, file).c_str());
    int transparent = 0;
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 48; ++x) {
        const platform::COLORREF color = colorAt(x, y);
        // Any pixel whose decoded colour equals the corner's shows the surface's background
        // instead.
        const bool corner = color == colorAt(0, 0);
        transparent += corner;
        ASSERT_EQ(surface.Pixel(x + 2, y + 3), corner ? Surface::Background(x + 2, y + 3) : color)
            << x << "," << y;
      }
    }
    // At least 48 × 8 = 384 pixels, half of the band's 768, must be transparent.
    EXPECT_GE(transparent, 48 * 8);
  }
  Surface surface(4, 4);
  // A missing file raises EFOpenError; bytes that are not JPEG data raise EJPEG.
  EXPECT_THROW(DrawGraphic(&surface.Canvas(), 0, 0, 4, 4, PathOf("missing.jpg").c_str()),
               EFOpenError);
  EXPECT_THROW(DrawGraphic(&surface.Canvas(), 0, 0, 4, 4, Write("bad.jpg", {0, 1, 2, 3}).c_str()),
               EJPEG);
}

TEST_F(DrawGraphicJpegTest, OnA256ColourScreenDrawsAtMost236Colours) {
  const std::vector<uint8_t> file = EncodeJpeg(PhotoPicture(64, 48, 8));
  const std::string path = Write("photo.jpg", file);
  // The file is written before the depth changes; the draw inside this scope decodes at 8 bits.
  ScreenDepth screen(8);
  const LibjpegDecoded quantised = DecodeWithLibjpeg(file, true);
  ASSERT_EQ(quantised.components, 1);
  Surface surface(64, 48);
  DrawGraphic(&surface.Canvas(), 0, 0, 64, 48, path.c_str());
  EXPECT_LE(quantised.colormap.size(), 236u);
  // The transparent colour is the map colour of the first pixel's index.
  const Rgba corner = quantised.colormap[quantised.samples[0]];
  for (int32_t y = 0; y < 48; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const Rgba& c = quantised.colormap[quantised.samples[static_cast<size_t>(y) * 64 + x]];
      // Pixels are compared by colour, not index, so any index whose map colour equals the
      // corner's is drawn as background too.
      ASSERT_EQ(surface.Pixel(x, y),
                c == corner ? Surface::Background(x, y) : platform::RGB(c.r, c.g, c.b))
          << x << "," << y;
    }
  }
}

}  // namespace
}  // namespace tessel::test
