// Pictures of any kind and any number of colours become GIF frames: checked with giflib on the
// saved file.

#include <gif_lib.h>
#include <gtest/gtest.h>
#include <png.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <vector>

#include "gif/GIFExtensions.h"
#include "gif/GifLoading.h"
#include "gif/ModelPictures.h"
#include "support/IcoWriter.h"
#include "support/LibPng.h"
#include "support/StubGraphic.h"
#include "tessel/graphics/Icon.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::test {
namespace {

// Smooth gradients, noise and hard edges: tens of thousands of colours, as a photograph has.
Picture PhotoLike(int32_t width, int32_t height) {
  Picture picture{width, height, std::vector<Rgba>(static_cast<size_t>(width) * height)};
  // A fixed seed makes the same picture on every run.
  uint32_t seed = 12345;
  const auto noise = [&seed] {
    seed = seed * 1103515245u + 12345u;
    // The next linear congruential step yields an offset from -12 to 12.
    return static_cast<int>((seed >> 16) % 25) - 12;
  };
  // Clamping before the narrowing cast keeps the noise from wrapping, for example 260 to 4.
  const auto clamp = [](double v) { return static_cast<uint8_t>(std::clamp(v, 0.0, 255.0)); };
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      double r = 128 + 100 * std::sin(x / 40.0 + y / 70.0);
      double g = 255.0 * y / height;
      double b = 255.0 * x / width * (0.5 + 0.5 * std::cos(y / 50.0));
      const int dx = x - width * 2 / 3;
      const int dy = y - height / 3;
      // A disc of radius width / 6 centred at (2w/3, h/3). At 320 wide the squared radius is under
      // 2844, about 53 pixels.
      if (dx * dx + dy * dy < width * width / 36) {  // a bright disc
        r = 250 - dx / 4.0;
        g = 230;
        b = 90 + dy / 3.0;
      } else if (x > width / 8 && x < width / 3 && y > height / 2) {  // a dark box
        r = 30;
        g = 40 + y % 16;
        b = 60;
      }
      picture.At(x, y) = {clamp(r + noise()), clamp(g + noise()), clamp(b + noise()), 255};
    }
  }
  return picture;
}

// A 24-bit bitmap holding the picture, filled row by row.
void FillRows(TBitmap& bitmap, const Picture& picture) {
  bitmap.SetPixelFormat(TPixelFormat::pf24bit);
  bitmap.SetSize(picture.width, picture.height);
  for (int32_t y = 0; y < picture.height; ++y) {
    // Each 24-bit row stores blue, green and red, 3 bytes per pixel.
    uint8_t* row = bitmap.ScanLine(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const Rgba& c = picture.At(x, y);
      row[3 * x] = c.b;
      row[3 * x + 1] = c.g;
      row[3 * x + 2] = c.r;
    }
  }
}

std::vector<uint8_t> Saved(TGIFPicture& gif) {
  TMemoryStream stream;
  gif.SaveStream(stream);
  const std::span<const uint8_t> bytes = stream.Memory();
  return {bytes.begin(), bytes.end()};
}

// The only frame of a saved GIF as giflib reads it.
GiflibFrame ReadBack(TGIFPicture& gif) {
  const std::vector<GiflibFrame> frames = DecodeWithGiflib(Saved(gif));
  if (frames.size() != 1) {
    ADD_FAILURE() << "giflib read " << frames.size() << " frames";
    // An empty frame is returned after the failure is recorded, so callers fail their own checks
    // instead of reading past the end.
    return {};
  }
  return frames[0];
}

// The colours giflib's frame shows; transparent pixels get alpha 0.
Picture ColorsOf(const GiflibFrame& frame) {
  Picture picture{frame.width, frame.height, {}};
  for (const uint8_t index : frame.indices) {
    // An index past the table shows as opaque black.
    Rgba c = index < frame.colors.size() ? frame.colors[index] : Rgba{0, 0, 0, 255};
    // A transparent index of -1 never equals an 8-bit index, so frames without transparency stay
    // fully opaque.
    if (index == frame.transparentIndex) c.a = 0;
    picture.pixels.push_back(c);
  }
  return picture;
}

size_t DistinctColors(const Picture& picture) {
  std::set<uint32_t> colors;
  // Packs the channels into one 24-bit key. Alpha is ignored, so colours differing only in alpha
  // count once.
  for (const Rgba& c : picture.pixels) colors.insert(c.r << 16 | c.g << 8 | c.b);
  return colors.size();
}

// Mean absolute difference a channel over the pixels both show as opaque.
double MeanError(const Picture& a, const Picture& b) {
  double sum = 0;
  size_t count = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i) {
    // The pictures must have the same pixel count. Pixels transparent in either picture are
    // skipped, and with none left the result is 0.
    if (a.pixels[i].a == 0 || b.pixels[i].a == 0) continue;
    sum += std::abs(a.pixels[i].r - b.pixels[i].r) + std::abs(a.pixels[i].g - b.pixels[i].g) +
           std::abs(a.pixels[i].b - b.pixels[i].b);
    count += 3;
  }
  return count ? sum / static_cast<double>(count) : 0;
}

// The error of giflib's own quantiser on the picture.
double GiflibQuantizeError(const Picture& picture) {
  // GifQuantizeBuffer takes one plane per channel.
  std::array<std::vector<GifByteType>, 3> planes;
  for (const Rgba& c : picture.pixels) {
    planes[0].push_back(c.r);
    planes[1].push_back(c.g);
    planes[2].push_back(c.b);
  }
  std::vector<GifByteType> indices(picture.pixels.size());
  std::vector<GifColorType> colors(256);
  // Asks giflib for at most 256 colours, the same limit the picture's frames have.
  int size = 256;
  if (GifQuantizeBuffer(static_cast<unsigned>(picture.width), static_cast<unsigned>(picture.height),
                        &size, planes[0].data(), planes[1].data(), planes[2].data(), indices.data(),
                        colors.data()) != GIF_OK) {
    ADD_FAILURE() << "GifQuantizeBuffer failed";
    return 0;
  }
  Picture shown{picture.width, picture.height, {}};
  for (const GifByteType index : indices)
    shown.pixels.push_back({colors[index].Red, colors[index].Green, colors[index].Blue, 255});
  const double error = MeanError(picture, shown);
  std::printf("giflib's quantiser: mean error a channel %.2f\n", error);
  return error;
}

// The same error after averaging both pictures over blocks of `size` x `size`: what the eye sees
// from a little way off.
double BlockError(const Picture& a, const Picture& b, int32_t size) {
  double sum = 0;
  int blocks = 0;
  for (int32_t top = 0; top + size <= a.height; top += size) {
    for (int32_t left = 0; left + size <= a.width; left += size) {
      std::array<double, 3> difference{};
      for (int32_t y = top; y < top + size; ++y) {
        for (int32_t x = left; x < left + size; ++x) {
          difference[0] += a.At(x, y).r - b.At(x, y).r;
          difference[1] += a.At(x, y).g - b.At(x, y).g;
          difference[2] += a.At(x, y).b - b.At(x, y).b;
        }
      }
      for (const double d : difference) sum += std::abs(d) / (size * size);
      blocks += 3;
    }
  }
  return sum / blocks;
}

// 40 x 30 pixels using each of `colors` distinct colours, in an order without runs.
Picture Distinct(uint32_t colors) {
  Picture picture{40, 30, {}};
  for (uint32_t i = 0; i < 40 * 30; ++i) {
    // Each colour count used here shares no factor with 7, so i * 7 covers every value below
    // `colors` within the 1200 pixels. Neighbours differ by 7, so there are no runs.
    const uint32_t k = i * 7 % colors;
    picture.pixels.push_back(
        {static_cast<uint8_t>(k), static_cast<uint8_t>(k >> 8), static_cast<uint8_t>(k * 37), 255});
  }
  return picture;
}

struct ModeCase {
  TDitherMode mode;
  // Mean absolute error a channel that the mode must stay below.
  double bound;  // mean absolute error a channel
};

class PictureImportTest : public ::testing::TestWithParam<ModeCase> {};

TEST_P(PictureImportTest, PhotoLikePictureBecomesAGifGiflibReadsWithin256Colours) {
  const Picture photo = PhotoLike(320, 256);
  // More than 10000 distinct colours guarantees that the import has to reduce colours.
  ASSERT_GT(DistinctColors(photo), 10000u);
  TBitmap bitmap;
  FillRows(bitmap, photo);

  TGIFPicture gif;
  gif.DitherMode = GetParam().mode;
  gif.CopyFrom(&bitmap);
  const GiflibFrame frame = ReadBack(gif);
  ASSERT_EQ(frame.width, 320);
  ASSERT_EQ(frame.height, 256);
  EXPECT_LE(frame.colors.size(), 256u);
  EXPECT_EQ(frame.transparentIndex, -1);
  const Picture shown = ColorsOf(frame);
  const double error = MeanError(photo, shown);
  std::printf("mean error a channel (%s): %.2f\n",
              GetParam().mode == dmNearest ? "nearest" : "dithered", error);
  EXPECT_LT(error, GetParam().bound);
  if (GetParam().mode == dmNearest) {
    // Without dithering, the result must beat giflib's own quantiser on the same picture.
    EXPECT_LT(error, GiflibQuantizeError(photo));
  }
  // Every colour of the table is used: none is wasted.
  EXPECT_EQ(DistinctColors(shown), frame.colors.size());
}

// Dithering adds per-pixel noise, so its bound per pixel is looser than nearest.
INSTANTIATE_TEST_SUITE_P(Modes, PictureImportTest,
                         ::testing::Values(ModeCase{dmNearest, 5.5},
                                           ModeCase{dmFloydSteinberg, 6.5}));

TEST(PictureImportDitherTest, DitheringKeepsTheAverageColourOfEveryBlock) {
  // A two-dimensional gradient of 65536 colours: 256 colours leave steps of about 16 a channel.
  Picture gradient{256, 256, {}};
  for (int32_t y = 0; y < 256; ++y)
    for (int32_t x = 0; x < 256; ++x)
      gradient.pixels.push_back({static_cast<uint8_t>(x), static_cast<uint8_t>(y), 128, 255});
  TBitmap bitmap;
  FillRows(bitmap, gradient);

  std::array<Picture, 2> shown;
  for (const TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
    TGIFPicture gif;
    gif.DitherMode = mode;
    gif.Add(&bitmap);
    // ReadBack saves the picture and decodes it with giflib, so what is compared is what another
    // reader sees.
    shown[mode] = ColorsOf(ReadBack(gif));
  }
  const double nearest = BlockError(gradient, shown[dmNearest], 8);
  const double dithered = BlockError(gradient, shown[dmFloydSteinberg], 8);
  std::printf("block error nearest %.2f dithered %.2f\n", nearest, dithered);
  // Dithering must keep block averages at least three times closer than nearest colours do.
  EXPECT_LT(dithered, nearest / 3);
}

TEST(PictureImportExactTest, PicturesOfAtMost256ColoursKeepTheirColoursInBothModes) {
  for (const uint32_t colors : {1u, 2u, 255u, 256u}) {
    const Picture picture = Distinct(colors);
    ASSERT_EQ(DistinctColors(picture), colors);
    for (const TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
      SCOPED_TRACE(std::to_string(colors) + " colours, mode " + std::to_string(mode));
      TBitmap bitmap;
      FillRows(bitmap, picture);
      TGIFPicture gif;
      gif.DitherMode = mode;
      gif.CopyFrom(&bitmap);
      const GiflibFrame frame = ReadBack(gif);
      // Every pixel must come back with its exact colour, so no dithering noise enters when the
      // table fits.
      EXPECT_EQ(ColorsOf(frame).pixels, picture.pixels);
      EXPECT_EQ(frame.transparentIndex, -1);
    }
  }
  // One colour more is reduced, to at most 256.
  const Picture more = Distinct(257);
  ASSERT_EQ(DistinctColors(more), 257u);
  TBitmap bitmap;
  FillRows(bitmap, more);
  TGIFPicture gif;
  gif.CopyFrom(&bitmap);
  const GiflibFrame frame = ReadBack(gif);
  EXPECT_LE(frame.colors.size(), 256u);
  // With 257 colours, two source colours at most share an entry, which keeps the mean error under
  // 1.
  EXPECT_LT(MeanError(more, ColorsOf(frame)), 1.0);
}

// A source with transparent pixels, and what the GIF should show: alpha 0 where transparent.
struct TransparentCase {
  // Shown in the scoped trace of each run.
  const char* name;
  // Called once a run, so each run gets a fresh graphic.
  std::function<std::unique_ptr<TGraphic>()> make;
  // The colours the GIF should show, with alpha 0 where a pixel should be transparent.
  Picture expected;
  double bound;  // mean error a channel of the opaque pixels (0: exact)
  // The colour of the transparent entry, shown where the frame is drawn without its mask: a
  // bitmap's transparent colour, else white as the paper under the picture.
  Rgba hidden = {255, 255, 255, 255};
};

// A disc of transparent pixels in the middle of the picture; `alpha` gives the rest.
Picture WithHole(Picture picture, uint8_t edgeAlpha) {
  for (int32_t y = 0; y < picture.height; ++y) {
    for (int32_t x = 0; x < picture.width; ++x) {
      const int dx = x - picture.width / 2;
      const int dy = y - picture.height / 2;
      const int d = dx * dx + dy * dy;
      const int r = picture.height / 3;
      // Inside radius height / 3 the pixel is fully transparent, a 3-pixel ring beyond takes
      // edgeAlpha, and the rest is opaque. At 48 high, r is 16 and the ring spans squared
      // distances 256 to 360.
      picture.At(x, y).a = d < r * r ? 0 : (d < (r + 3) * (r + 3) ? edgeAlpha : 255);
    }
  }
  return picture;
}

// What a GIF with binary transparency can show: alpha below half becomes transparent.
Picture Thresholded(Picture picture) {
  // With a threshold of 128, an edgeAlpha of 100 becomes transparent and 200 becomes opaque. This
  // is why the soft and softer cases expect different holes.
  for (Rgba& c : picture.pixels) c.a = c.a < 128 ? 0 : 255;
  return picture;
}

// A bitmap of the picture with its transparent pixels in `key`, which it takes as transparent.
std::unique_ptr<TGraphic> KeyedBitmap(Picture picture, Rgba key) {
  for (Rgba& c : picture.pixels)
    if (c.a == 0) c = key;
  auto bitmap = std::make_unique<TBitmap>();
  FillRows(*bitmap, picture);
  bitmap->SetTransparent(true);
  bitmap->SetTransparentColor(platform::RGB(key.r, key.g, key.b));
  return bitmap;
}

std::unique_ptr<TGraphic> PngOf(const Picture& picture) {
  auto png = std::make_unique<TKAUPNG>();
  // The picture is encoded by libpng as 8-bit RGBA and decoded by the library's PNG class.
  TMemoryStream stream(EncodeWithLibPng(picture, PNG_COLOR_TYPE_RGB_ALPHA, 8, false));
  png->LoadStream(stream);
  return png;
}

std::unique_ptr<TGraphic> IconOf(const Picture& picture, uint16_t bitCount) {
  IconImage image;
  image.bitCount = bitCount;
  image.colors = picture;
  if (bitCount == 24)
    for (const Rgba& c : picture.pixels) image.transparent.push_back(c.a == 0);
  IcoFile file;
  file.entries = {EntryFor(image)};
  auto icon = std::make_unique<TIcon>();
  TMemoryStream stream(Serialize(file));
  icon->LoadStream(stream);
  return icon;
}

std::vector<TransparentCase> TransparentCases() {
  // Each picture is built once and captured by value, so every make() builds its graphic from the
  // same pixels.
  const Picture few = WithHole(Distinct(60), 255);
  const Picture photo = WithHole(PhotoLike(64, 48), 255);
  const Picture soft = WithHole(PhotoLike(64, 48), 100);
  const Picture softer = WithHole(PhotoLike(64, 48), 200);
  const Picture icon = WithHole(Distinct(30), 255);
  return {
      {"bitmap of few colours",
       [few] {
         return KeyedBitmap(few, {255, 0, 255, 255});
       },
       few,
       0,
       {255, 0, 255, 255}},
      {"bitmap of many colours",
       [photo] {
         return KeyedBitmap(photo, {0, 255, 0, 255});
       },
       photo,
       4,
       {0, 255, 0, 255}},
      {"PNG with alpha, edge below half", [soft] { return PngOf(soft); }, Thresholded(soft), 4},
      {"PNG with alpha, edge above half", [softer] { return PngOf(softer); }, Thresholded(softer),
       4},
      {"icon with a mask", [icon] { return IconOf(icon, 24); }, icon, 0},
      {"icon with alpha", [soft] { return IconOf(soft, 32); }, Thresholded(soft), 4},
  };
}

TEST(PictureImportTransparencyTest, TransparentPixelsShareOneTransparentIndex) {
  for (const TransparentCase& c : TransparentCases()) {
    for (const TDitherMode mode : {dmNearest, dmFloydSteinberg}) {
      SCOPED_TRACE(std::string(c.name) + ", mode " + std::to_string(mode));
      const std::unique_ptr<TGraphic> source = c.make();
      TGIFPicture gif;
      gif.DitherMode = mode;
      gif.CopyFrom(source.get());
      ASSERT_EQ(gif.FrameList().Count(), 1);
      EXPECT_TRUE(gif.FrameList().FrameAt(0).HasTransparency());
      const GiflibFrame frame = ReadBack(gif);
      ASSERT_GE(frame.transparentIndex, 0);
      ASSERT_LE(frame.colors.size(), 256u);
      // The transparent index must name a real entry in the table, whose colour is then checked
      // against `hidden`.
      ASSERT_LT(static_cast<size_t>(frame.transparentIndex), frame.colors.size());
      EXPECT_EQ(frame.colors[static_cast<size_t>(frame.transparentIndex)], c.hidden);
      const Picture shown = ColorsOf(frame);
      ASSERT_EQ(shown.pixels.size(), c.expected.pixels.size());
      size_t wrong = 0;
      for (size_t i = 0; i < shown.pixels.size(); ++i)
        wrong += (shown.pixels[i].a == 0) != (c.expected.pixels[i].a == 0);
      EXPECT_EQ(wrong, 0u) << "pixels with the wrong transparency";
      if (c.bound == 0) {
        // A zero bound demands exact colours for the opaque pixels.
        EXPECT_EQ(MeanError(c.expected, shown), 0);
      } else {
        EXPECT_LT(MeanError(c.expected, shown), c.bound);
      }
    }
  }
}

TEST(PictureImportClipboardTest, PastedBitmapOfManyColoursBecomesAFrame) {
  const Picture photo = PhotoLike(300, 200);
  TBitmap bitmap;
  FillRows(bitmap, photo);
  uint32_t format = 0;
  std::vector<uint8_t> data;
  platform::HPALETTE palette = nullptr;
  // The bitmap's clipboard data is taken directly; the GIF then loads from those bytes and that
  // palette.
  bitmap.SaveClipboard(format, data, palette);
  ASSERT_EQ(format, platform::CF_BITMAP);

  TGIFPicture gif;
  gif.DitherMode = dmFloydSteinberg;
  gif.LoadClipboard(format, &data, palette);
  ASSERT_EQ(gif.FrameList().Count(), 1);
  const GiflibFrame frame = ReadBack(gif);
  EXPECT_LE(frame.colors.size(), 256u);
  // The same bound as the Floyd-Steinberg case of the photo-like import.
  EXPECT_LT(MeanError(photo, ColorsOf(frame)), 6.5);
}

// A picture no bitmap copies itself from: it only draws itself, a gradient of 1800 colours.
class DrawnPicture : public StubGraphic {
 public:
  static const TGraphicClass& StaticClass() {
    // A static class record whose parent is TGraphic.
    static const TGraphicClass pictureClass{"DrawnPicture", &TGraphic::StaticClass(), nullptr};
    return pictureClass;
  }
  const TGraphicClass& ClassType() const override { return StaticClass(); }
  // Colours come from canvas coordinates, not from the rectangle, so they match `expected` only
  // when drawn from (0, 0). Within 60 x 30, no channel wraps.
  void Render(TCanvas& canvas, const platform::RECT& rect) override {
    for (int32_t y = rect.top; y < rect.bottom; ++y)
      for (int32_t x = rect.left; x < rect.right; ++x)
        canvas.SetPixel(x, y,
                        platform::RGB(static_cast<uint8_t>(4 * x), static_cast<uint8_t>(8 * y),
                                      static_cast<uint8_t>(128 + x - y)));
  }
  // A fixed 60 x 30 size lets the importer size the frame with no bitmap to copy from.
  bool IsEmpty() override { return false; }
  int32_t HeightOf() override { return 30; }
  int32_t WidthOf() override { return 60; }
};

TEST(PictureImportDrawnTest, PictureThatOnlyDrawsItselfIsDrawnIntoTheFrame) {
  DrawnPicture drawn;
  Picture expected{60, 30, {}};
  for (int32_t y = 0; y < 30; ++y)
    for (int32_t x = 0; x < 60; ++x)
      expected.pixels.push_back({static_cast<uint8_t>(4 * x), static_cast<uint8_t>(8 * y),
                                 static_cast<uint8_t>(128 + x - y), 255});
  // More than 256 colours, so the drawn picture must be reduced as well as rendered.
  ASSERT_GT(DistinctColors(expected), 256u);
  TGIFPicture gif;
  // The first frame added to an empty picture gets index 0.
  EXPECT_EQ(gif.Add(&drawn), 0);
  const GiflibFrame frame = ReadBack(gif);
  EXPECT_EQ(frame.width, 60);
  EXPECT_EQ(frame.height, 30);
  EXPECT_LT(MeanError(expected, ColorsOf(frame)), 4);
}

}  // namespace
}  // namespace tessel::test
