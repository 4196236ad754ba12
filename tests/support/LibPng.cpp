/*
 * Drives libpng over memory through the LibPngIo callbacks: decoding turns a file into 8-bit RGBA
 * while keeping the file's own depth, colour type and interlace, and encoding lays a picture's
 * samples out in the requested colour type and depth before libpng writes them. On any libpng
 * error, control long-jumps back to the setjmp in each function, which frees libpng's structures
 * and returns an empty result.
 */
#include "support/LibPng.h"

#include <csetjmp>

#include "support/LibPngIo.h"

namespace tessel::test {

std::optional<LibPngPicture> DecodeWithLibPng(std::span<const uint8_t> file) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  LibPngInput input{file};
  LibPngPicture result;
  std::vector<uint8_t> pixels;
  std::vector<png_bytep> rows;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return std::nullopt;
  }
  png_set_read_fn(png, &input, &ReadFromInput);
  png_read_info(png, info);
  // Read before any transform is set, so they describe the file, not the RGBA output.
  result.bitDepth = png_get_bit_depth(png, info);
  result.colorType = png_get_color_type(png, info);
  result.interlace = png_get_interlace_type(png, info);
  // Together these give 4 bytes a pixel: palettes, low-depth grey and tRNS are expanded, 16-bit
  // samples are cut to their high byte, grey is copied to R, G and B, and 0xFF alpha is added
  // where there is none. Interlace handling makes png_read_image return finished Adam7 rows, and
  // png_read_update_info must come after all of them.
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_gray_to_rgb(png);
  png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 width = png_get_image_width(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  pixels.resize(size_t{width} * height * 4);
  rows.resize(height);
  for (png_uint_32 y = 0; y < height; ++y) rows[y] = pixels.data() + size_t{y} * width * 4;
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);

  result.picture.width = static_cast<int32_t>(width);
  result.picture.height = static_cast<int32_t>(height);
  result.picture.pixels.resize(size_t{width} * height);
  for (size_t i = 0; i < result.picture.pixels.size(); ++i) {
    const uint8_t* p = pixels.data() + 4 * i;
    result.picture.pixels[i] = {p[0], p[1], p[2], p[3]};
  }
  return result;
}

std::vector<uint8_t> EncodeWithLibPng(const Picture& picture, int colorType, int bitDepth,
                                      bool interlace) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  std::vector<uint8_t> out;
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, &AppendToVector, &NoFlush);
  png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width),
               static_cast<png_uint_32>(picture.height), bitDepth, colorType,
               interlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Grey with alpha takes 2 samples, RGB 3, RGBA 4, and any other colour type 1.
  const int channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4
                       : colorType == PNG_COLOR_TYPE_RGB     ? 3
                       : colorType == PNG_COLOR_TYPE_GA      ? 2
                                                             : 1;
  const int sampleBytes = bitDepth == 16 ? 2 : 1;
  const size_t rowBytes = static_cast<size_t>(picture.width) * channels * sampleBytes;
  std::vector<uint8_t> image(rowBytes * static_cast<size_t>(picture.height));
  for (int32_t y = 0; y < picture.height; ++y) {
    uint8_t* row = image.data() + rowBytes * static_cast<size_t>(y);
    for (int32_t x = 0; x < picture.width; ++x) {
      const Rgba& c = picture.At(x, y);
      const uint8_t grey = c.g;
      // With one or two channels, green stands for grey and alpha follows it; with three, alpha is
      // left out.
      const uint8_t samples[4] = {channels <= 2 ? grey : c.r, channels <= 2 ? c.a : c.g, c.b, c.a};
      for (int s = 0; s < channels; ++s) {
        uint8_t* at = row + (static_cast<size_t>(x) * channels + s) * sampleBytes;
        // The 8-bit value goes in a 16-bit sample's first byte, its high byte in PNG's order, so
        // cutting to 8 bits gives it back.
        at[0] = samples[s];
        if (sampleBytes == 2) at[1] = static_cast<uint8_t>(samples[s] ^ 0x5A);
      }
    }
  }
  std::vector<png_bytep> rows(static_cast<size_t>(picture.height));
  for (size_t y = 0; y < rows.size(); ++y) rows[y] = image.data() + rowBytes * y;
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

}  // namespace tessel::test
