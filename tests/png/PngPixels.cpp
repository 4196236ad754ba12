/*
 * Converts a loaded graphic into 8-bit RGBA rows shaped like the libpng reference, so the two can
 * be compared pixel for pixel. It also holds small helpers that load PNG bytes through a memory
 * stream and find and read files in the test data's pngsuite directory.
 */
#include "png/PngPixels.h"

#include <fstream>
#include <iterator>

#include "platform/RowFormats.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {

Picture PixelsOf(TKAUPNG& png) {
  Picture picture;
  // An empty graphic yields a 0 by 0 picture with no pixels.
  if (png.IsEmpty()) return picture;
  TBitmap& main = png.MainBitmap();
  const platform::Bitmap& surface = *main.HandleOf();
  const platform::Bitmap* alpha = png.HasAlpha ? png.AlphaBitmap().HandleOf() : nullptr;
  // When HasAlpha is set, alpha comes from the mask bitmap, and the transparent-colour key is
  // consulted only when there is no mask.
  const bool keyed = main.IsTransparent();
  const platform::detail::Bgra key = platform::detail::ToBgra(main.TransparentColor());
  const platform::detail::RowReader reader(surface);
  picture.width = surface.width;
  picture.height = surface.height;
  picture.pixels.reserve(static_cast<size_t>(surface.width) * surface.height);
  std::vector<platform::detail::Bgra> row(static_cast<size_t>(surface.width));
  for (int32_t y = 0; y < surface.height; ++y) {
    reader.Colors(surface.Row(y), 0, surface.width, row.data());
    for (int32_t x = 0; x < surface.width; ++x) {
      // Masking to the RGB bits stops a fourth byte from spoiling the key comparison; red sits in
      // bits 16 to 23.
      const platform::detail::Bgra c = row[static_cast<size_t>(x)] & platform::detail::kRgbBits;
      uint8_t a = 255;
      if (alpha) {
        // The mask holds inverted alpha: mask 0 gives alpha 255, and mask 200 gives alpha 55.
        a = static_cast<uint8_t>(255 - alpha->Row(y)[x]);
      } else if (keyed && c == key) {
        a = 0;
      }
      picture.pixels.push_back({static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8),
                                static_cast<uint8_t>(c), a});
    }
  }
  return picture;
}

void LoadPng(TKAUPNG& png, std::span<const uint8_t> file) {
  TMemoryStream stream(std::vector<uint8_t>(file.begin(), file.end()));
  png.LoadStream(stream);
}

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads as an empty vector rather than raising an error.
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::string PngSuitePath(const std::string& name) {
  return std::string(TESSEL_TEST_DATA) + "/pngsuite/" + name;
}

}  // namespace tessel::test
