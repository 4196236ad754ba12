/*
 * Encodes pictures with libjpeg into memory as grey, CMYK or YCCK data, as plain RGB, or in
 * libjpeg's default colour space otherwise. It also decodes files with libjpeg as the reference
 * result. Both paths replace libjpeg's error exit with a longjmp back to a setjmp in the calling
 * code. The encoder then aborts, while the decoder records the message code and returns. Decoding
 * counts warnings instead of printing them.
 */
#include "support/JpegMaker.h"

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include <jpeglib.h>

namespace tessel::test {

namespace {

struct Errors {
  // `base` must stay the first member, because cinfo->err points at it and JumpBack casts that
  // pointer back to Errors to reach `jump`.
  jpeg_error_mgr base;
  std::jmp_buf jump;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<Errors*>(cinfo->err)->jump, 1);
}

// libjpeg passes level -1 for warnings and higher levels for trace messages. Only warnings are
// counted, and nothing is printed.
void CountWarning(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

std::vector<uint8_t> SamplesOf(const Picture& picture, const JpegOptions& options) {
  std::vector<uint8_t> samples;
  switch (options.space) {
    case JpegSpace::kGrey:
      for (const Rgba& p : picture.pixels)
        samples.push_back(static_cast<uint8_t>((p.r * 299 + p.g * 587 + p.b * 114) / 1000));
      return samples;
    case JpegSpace::kCmyk:
    case JpegSpace::kYcck:
      return CmykOf(picture, options.adobe);
    default:
      // Any other space takes interleaved red, green and blue bytes.
      for (const Rgba& p : picture.pixels) samples.insert(samples.end(), {p.r, p.g, p.b});
      return samples;
  }
}

}  // namespace

Picture PhotoPicture(int32_t width, int32_t height, uint32_t seed) {
  Picture picture{width, height, {}};
  uint32_t state = seed * 2654435761u + 1;
  for (int32_t y = 0; y < height; ++y) {
    for (int32_t x = 0; x < width; ++x) {
      state = state * 1664525u + 1013904223u;
      // The top 4 bits of the state give noise from -8 to 7, which is added to smooth sine, cosine
      // and linear gradients and clamped to 0..255.
      const int noise = static_cast<int>(state >> 28) - 8;
      const double u = static_cast<double>(x) / width;
      const double v = static_cast<double>(y) / height;
      const auto channel = [&](double value) {
        return static_cast<uint8_t>(std::clamp(static_cast<int>(value) + noise, 0, 255));
      };
      picture.pixels.push_back({channel(128 + 110 * std::sin(6 * u + seed)),
                                channel(40 + 200 * v * (1 - u)),
                                channel(128 + 100 * std::cos(9 * u * v + 2 * v)), 255});
    }
  }
  return picture;
}

std::vector<uint8_t> CmykOf(const Picture& picture, bool inverted) {
  std::vector<uint8_t> samples;
  const uint8_t flip = inverted ? 255 : 0;
  for (const Rgba& p : picture.pixels) {
    const uint8_t most = std::max({p.r, p.g, p.b});
    const auto ink = [&](uint8_t channel) {
      // Each ink is 255 less the channel scaled against the brightest channel, and black is 255
      // less that brightest channel. (200, 100, 0) gives 0, 128, 255, 55; pure black gives inks 0
      // and black 255. `inverted` flips all four bytes.
      return most == 0 ? uint8_t{0} : static_cast<uint8_t>(255 - channel * 255 / most);
    };
    samples.insert(
        samples.end(),
        {static_cast<uint8_t>(ink(p.r) ^ flip), static_cast<uint8_t>(ink(p.g) ^ flip),
         static_cast<uint8_t>(ink(p.b) ^ flip), static_cast<uint8_t>((255 - most) ^ flip)});
  }
  return samples;
}

std::vector<uint8_t> EncodeJpeg(const Picture& picture, const JpegOptions& options) {
  jpeg_compress_struct cinfo{};
  Errors errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = &JumpBack;
  unsigned char* out = nullptr;
  unsigned long size = 0;
  std::vector<uint8_t> samples = SamplesOf(picture, options);
  // The jump target is set before any libjpeg call. On an error the memory destination's buffer is
  // freed before aborting.
  if (setjmp(errors.jump)) {
    jpeg_destroy_compress(&cinfo);
    std::free(out);
    std::abort();  // the test's own settings are wrong
  }
  jpeg_create_compress(&cinfo);
  // libjpeg allocates `out` and grows it as it writes; `size` receives the final length.
  jpeg_mem_dest(&cinfo, &out, &size);
  cinfo.image_width = static_cast<JDIMENSION>(picture.width);
  cinfo.image_height = static_cast<JDIMENSION>(picture.height);
  switch (options.space) {
    case JpegSpace::kGrey:
      cinfo.input_components = 1;
      cinfo.in_color_space = JCS_GRAYSCALE;
      break;
    case JpegSpace::kCmyk:
    case JpegSpace::kYcck:
      cinfo.input_components = 4;
      cinfo.in_color_space = JCS_CMYK;
      break;
    default:
      cinfo.input_components = 3;
      cinfo.in_color_space = JCS_RGB;
  }
  // jpeg_set_defaults resets every setting from in_color_space, so it comes first. By default RGB
  // input is stored as YCbCr, and the calls below switch to plain RGB or to YCCK.
  jpeg_set_defaults(&cinfo);
  if (options.space == JpegSpace::kRgb) jpeg_set_colorspace(&cinfo, JCS_RGB);
  if (options.space == JpegSpace::kYcck) jpeg_set_colorspace(&cinfo, JCS_YCCK);
  if (options.space == JpegSpace::kCmyk || options.space == JpegSpace::kYcck)
    cinfo.write_Adobe_marker = options.adobe ? TRUE : FALSE;
  // Forcing baseline keeps the quantisation values within 8 bits.
  jpeg_set_quality(&cinfo, options.quality, TRUE);
  // Only the first component takes the test's sampling factors and every other one gets 1, so
  // lumaH 2 and lumaV 2 give 4:2:0. Grey files have one component and skip the loop.
  cinfo.comp_info[0].h_samp_factor = options.lumaH;
  cinfo.comp_info[0].v_samp_factor = options.lumaV;
  for (int i = 1; i < cinfo.num_components; ++i)
    cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
  cinfo.arith_code = options.arithmetic ? TRUE : FALSE;
  cinfo.restart_interval = options.restartInterval;
  // Progression is set after the colour space, since the scan script depends on the component
  // count.
  if (options.progressive) jpeg_simple_progression(&cinfo);
  jpeg_start_compress(&cinfo, TRUE);
  const size_t stride = static_cast<size_t>(picture.width) * cinfo.input_components;
  // Writes one row a call, taken from the interleaved samples at width x components bytes a row.
  while (cinfo.next_scanline < cinfo.image_height) {
    JSAMPROW row = samples.data() + cinfo.next_scanline * stride;
    jpeg_write_scanlines(&cinfo, &row, 1);
  }
  jpeg_finish_compress(&cinfo);
  jpeg_destroy_compress(&cinfo);
  std::vector<uint8_t> file(out, out + size);
  std::free(out);
  return file;
}

namespace {

// The decoding between setjmp and longjmp; `result` lives in the caller's frame, so that its
// value is defined after a jump.
void DecodeInto(std::span<const uint8_t> file, bool quantise, jpeg_decompress_struct& cinfo,
                Errors& errors, LibjpegDecoded& result) {
  // After a jump, `ok` is false and errorCode holds libjpeg's message code for the failure. The
  // caller still destroys cinfo.
  if (setjmp(errors.jump)) {
    result.ok = false;
    result.errorCode = errors.base.msg_code;
    return;
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, file.data(), static_cast<unsigned long>(file.size()));
  jpeg_read_header(&cinfo, TRUE);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  // Grey stays grey, CMYK and YCCK come out as CMYK, and everything else comes out as RGB.
  cinfo.out_color_space = cinfo.jpeg_color_space == JCS_GRAYSCALE ? JCS_GRAYSCALE
                          : cmyk                                  ? JCS_CMYK
                                                                  : JCS_RGB;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_block_smoothing = TRUE;
  // Quantises in two passes to 236 colours with Floyd-Steinberg dithering; CMYK output is never
  // quantised.
  if (quantise && !cmyk) {
    cinfo.quantize_colors = TRUE;
    cinfo.desired_number_of_colors = 236;
    cinfo.two_pass_quantize = TRUE;
    cinfo.dither_mode = JDITHER_FS;
  }
  jpeg_start_decompress(&cinfo);
  result.width = static_cast<int>(cinfo.output_width);
  result.height = static_cast<int>(cinfo.output_height);
  result.components = cinfo.output_components;
  const size_t stride = static_cast<size_t>(result.width) * result.components;
  result.samples.resize(stride * result.height);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW row = result.samples.data() + cinfo.output_scanline * stride;
    jpeg_read_scanlines(&cinfo, &row, 1);
  }
  if (cinfo.quantize_colors) {
    // A grey colormap has one row, which is used for all three channels.
    const bool grey = cinfo.out_color_components == 1;
    for (int i = 0; i < cinfo.actual_number_of_colors; ++i)
      result.colormap.push_back({cinfo.colormap[0][i], cinfo.colormap[grey ? 0 : 1][i],
                                 cinfo.colormap[grey ? 0 : 2][i], 255});
  }
  jpeg_finish_decompress(&cinfo);
  result.warnings = errors.base.num_warnings;
  result.ok = true;
}

}  // namespace

LibjpegDecoded DecodeWithLibjpeg(std::span<const uint8_t> file, bool quantise) {
  jpeg_decompress_struct cinfo{};
  Errors errors{};
  cinfo.err = jpeg_std_error(&errors.base);
  errors.base.error_exit = &JumpBack;
  // Warnings are counted instead of printed; DecodeInto copies the count into the result.
  errors.base.emit_message = &CountWarning;
  LibjpegDecoded result;
  DecodeInto(file, quantise, cinfo, errors, result);
  // Runs whether or not decoding jumped out, releasing what libjpeg allocated.
  jpeg_destroy_decompress(&cinfo);
  return result;
}

}  // namespace tessel::test
