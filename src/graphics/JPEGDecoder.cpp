#include "graphics/JPEGDecoder.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstddef>
#include <cstdio>
#include <vector>

// jpeglib.h needs size_t and FILE declared before it.
#include <jerror.h>
#include <jpeglib.h>

#include "graphics/FileSizedBuffer.h"
#include "tessel/graphics/PictureBuilder.h"

namespace tessel::jpeg {

namespace {

// What libjpeg may hold for one picture besides the rows it writes into ours: the coefficients of
// a multi-scan file and the whole-image buffer of the two-pass quantiser. Beyond it libjpeg stops
// with its "no backing store" error instead of taking memory without bound.
constexpr long kMaxDecoderMemory = 1L << 30;
// Every scan of a multi-scan file walks the whole picture again, so a file of many tiny scans
// would decode for hours. Real files have about ten; more than this fails as an invalid
// progression.
constexpr int kMaxScans = 500;
// 8-bit output leaves the system's 20 static colours of a 256-colour palette alone.
constexpr int kPaletteColors = 236;
// Rows handed to libjpeg per call.
constexpr JDIMENSION kRowBatch = 16;

struct ErrorManager {
  jpeg_error_mgr base;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf jump;
};

// One decompressor, destroyed on every path; destroying a zeroed one does nothing.
struct Session {
  jpeg_decompress_struct cinfo{};
  ErrorManager errors{};
  jpeg_progress_mgr progress{};
  bool multipleScans = false;

  Session() = default;
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session() { jpeg_destroy_decompress(&cinfo); }

  [[noreturn]] void Fail() const { throw EJPEG(errors.base.msg_code); }
};

// Where the rows go, in plain values that the row loop can use without C++ objects.
struct RowTarget {
  uint8_t* rows = nullptr;  // row 0 (top), rows `stride` bytes apart
  size_t stride = 0;
  size_t pixelBytes = 0;    // bytes of a row that hold pixels; the rest is zeroed padding
  uint8_t* cmyk = nullptr;  // a row of CMYK samples to convert, or null when libjpeg writes rows
  bool inverted = false;    // CMYK stored as 255 minus ink (Adobe's files)
  platform::RGBQUAD* colors = nullptr;  // 256 entries for the quantiser's colour map
  int colorCount = 0;
};

[[noreturn]] void JumpBack(j_common_ptr cinfo) {
  std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1);
}

// Warnings (data cut short, corrupt entropy data libjpeg recovers from) are counted, and neither
// they nor trace messages are printed.
void IgnoreMessage(j_common_ptr cinfo, int level) {
  if (level < 0) ++cinfo->err->num_warnings;
}

void PrintNothing(j_common_ptr) {}

void LimitScans(j_common_ptr cinfo) {
  if (reinterpret_cast<j_decompress_ptr>(cinfo)->input_scan_number > kMaxScans) {
    cinfo->err->msg_code = JERR_BAD_PROGRESSION;
    cinfo->err->error_exit(cinfo);
  }
}

void Setup(Session& session) {
  session.cinfo.err = jpeg_std_error(&session.errors.base);
  session.errors.base.error_exit = &JumpBack;
  session.errors.base.emit_message = &IgnoreMessage;
  session.errors.base.output_message = &PrintNothing;
  session.progress.progress_monitor = &LimitScans;
}

// round(a * b / 255) for a, b in 0..255.
constexpr uint8_t Scale(unsigned a, unsigned b) {
  const unsigned x = a * b + 128;
  return static_cast<uint8_t>((x + (x >> 8)) >> 8);
}

void CmykToBgr(const uint8_t* cmyk, uint8_t* bgr, size_t width, bool inverted) {
  const unsigned flip = inverted ? 0 : 255;
  for (size_t x = 0; x < width; ++x, cmyk += 4, bgr += 3) {
    const unsigned k = cmyk[3] ^ flip;
    bgr[0] = Scale(cmyk[2] ^ flip, k);
    bgr[1] = Scale(cmyk[1] ^ flip, k);
    bgr[2] = Scale(cmyk[0] ^ flip, k);
  }
}

// The steps below run libjpeg between a setjmp and their return and keep no object with a
// destructor in their frames, so that libjpeg's error exit may jump back over libjpeg's frames.
// Each returns false when libjpeg failed, its message code left in the session.

bool Open(Session& session, const uint8_t* data, size_t size) {
  if (setjmp(session.errors.jump)) return false;
  jpeg_create_decompress(&session.cinfo);
  session.cinfo.mem->max_memory_to_use = kMaxDecoderMemory;
  session.cinfo.progress = &session.progress;
  jpeg_mem_src(&session.cinfo, data, static_cast<unsigned long>(size));
  jpeg_read_header(&session.cinfo, TRUE);
  session.multipleScans = jpeg_has_multiple_scans(&session.cinfo);
  return true;
}

bool Prepare(Session& session, J_COLOR_SPACE output, bool quantise) {
  if (setjmp(session.errors.jump)) return false;
  jpeg_decompress_struct& cinfo = session.cinfo;
  cinfo.out_color_space = output;
  cinfo.scale_num = 1;
  cinfo.scale_denom = 1;
  cinfo.dct_method = JDCT_ISLOW;
  cinfo.do_block_smoothing = TRUE;
  cinfo.buffered_image = FALSE;
  cinfo.quantize_colors = quantise ? TRUE : FALSE;
  if (quantise) {
    // One component takes libjpeg's one-pass quantiser whatever is asked here.
    cinfo.desired_number_of_colors = kPaletteColors;
    cinfo.two_pass_quantize = TRUE;
    cinfo.dither_mode = JDITHER_FS;
  }
  jpeg_calc_output_dimensions(&cinfo);
  return true;
}

void PadRows(const RowTarget& target, JDIMENSION first, JDIMENSION count) {
  const size_t padding = target.stride - target.pixelBytes;
  if (padding == 0) return;
  for (JDIMENSION y = first; y < first + count; ++y)
    std::fill_n(target.rows + y * target.stride + target.pixelBytes, padding, uint8_t{0});
}

bool ReadRows(Session& session, RowTarget& target) {
  if (setjmp(session.errors.jump)) return false;
  jpeg_decompress_struct& cinfo = session.cinfo;
  jpeg_start_decompress(&cinfo);
  JSAMPROW rows[kRowBatch];
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    JDIMENSION read;
    if (target.cmyk) {
      rows[0] = target.cmyk;
      read = jpeg_read_scanlines(&cinfo, rows, 1);
      if (read == 1)
        CmykToBgr(target.cmyk, target.rows + first * target.stride, cinfo.output_width,
                  target.inverted);
    } else {
      const JDIMENSION count = std::min(kRowBatch, cinfo.output_height - first);
      for (JDIMENSION i = 0; i < count; ++i) rows[i] = target.rows + (first + i) * target.stride;
      read = jpeg_read_scanlines(&cinfo, rows, count);
    }
    if (read == 0) break;  // only a suspending source stops early, and ours never suspends
    PadRows(target, first, read);
  }
  // The colour map lives in libjpeg's image pool, which finishing frees.
  if (cinfo.quantize_colors) {
    target.colorCount = cinfo.actual_number_of_colors;
    const bool grey = cinfo.out_color_components == 1;
    for (int i = 0; i < target.colorCount; ++i) {
      platform::RGBQUAD& color = target.colors[i];
      color.rgbRed = cinfo.colormap[0][i];
      color.rgbGreen = cinfo.colormap[grey ? 0 : 1][i];
      color.rgbBlue = cinfo.colormap[grey ? 0 : 2][i];
    }
  }
  jpeg_finish_decompress(&cinfo);
  return true;
}

TJPEGColorSpace ColorSpaceOf(J_COLOR_SPACE space) {
  switch (space) {
    case JCS_GRAYSCALE:
      return TJPEGColorSpace::jcGrayscale;
    case JCS_YCbCr:
      return TJPEGColorSpace::jcYCbCr;
    case JCS_RGB:
      return TJPEGColorSpace::jcRGB;
    case JCS_CMYK:
      return TJPEGColorSpace::jcCMYK;
    case JCS_YCCK:
      return TJPEGColorSpace::jcYCCK;
    default:
      return TJPEGColorSpace::jcUnknown;
  }
}

// The length of the data up to where they were cut short inside a marker segment. libjpeg gives
// the partial picture of data cut inside a scan, but fails on a table or scan header cut in two,
// which happens to a progressive file cut between its scans; ending the data before that segment
// gives the picture of the scans that did arrive. Whole data keep their length.
size_t WholeSegments(std::span<const uint8_t> data) {
  const auto isRestart = [](uint8_t code) { return (code & 0xF8) == 0xD0; };
  size_t at = 2;  // past the start-of-image marker the header reading has seen
  while (at < data.size()) {
    if (data[at] != 0xFF) {  // stray bytes libjpeg skips with a warning
      ++at;
      continue;
    }
    while (at + 1 < data.size() && data[at + 1] == 0xFF) ++at;  // fill bytes
    if (at + 1 >= data.size()) return at;
    const uint8_t code = data[at + 1];
    if (code == 0xD9) return data.size();  // end of image
    if (isRestart(code) || code == 0x01 || code == 0xD8) {
      at += 2;
      continue;
    }
    if (at + 4 > data.size()) return at;
    const size_t end = at + 2 + (size_t{data[at + 2]} << 8 | data[at + 3]);
    if (end > data.size()) return at;
    at = end;
    if (code != 0xDA) continue;
    // Entropy-coded data run to the next marker other than a stuffed zero or a restart.
    while (at + 1 < data.size() &&
           !(data[at] == 0xFF && data[at + 1] != 0 && !isRestart(data[at + 1]))) {
      const auto next =
          std::find(data.begin() + static_cast<std::ptrdiff_t>(at) + 1, data.end(), uint8_t{0xFF});
      at = static_cast<size_t>(next - data.begin());
    }
    if (at + 1 >= data.size()) return data.size();  // cut inside a scan: libjpeg's own case
  }
  return data.size();
}

bool IsCmyk(J_COLOR_SPACE space) {
  return space == JCS_CMYK || space == JCS_YCCK;
}

}  // namespace

TPixelFormat OutputFormatOf(TJPEGColorSpace space, TJPEGPixelFormat requested) {
  switch (space) {
    case TJPEGColorSpace::jcGrayscale:
      return TPixelFormat::pf8bit;
    case TJPEGColorSpace::jcCMYK:
    case TJPEGColorSpace::jcYCCK:
      return TPixelFormat::pf24bit;
    default:
      return requested == TJPEGPixelFormat::jf8Bit ? TPixelFormat::pf8bit : TPixelFormat::pf24bit;
  }
}

TJPEGDescription ReadHeader(std::span<const uint8_t> data) {
  Session session;
  Setup(session);
  if (!Open(session, data.data(), data.size())) session.Fail();
  const jpeg_decompress_struct& cinfo = session.cinfo;
  TJPEGDescription description;
  description.Width = static_cast<int32_t>(cinfo.image_width);
  description.Height = static_cast<int32_t>(cinfo.image_height);
  description.ColorSpace = ColorSpaceOf(cinfo.jpeg_color_space);
  for (int i = 0; i < cinfo.num_components; ++i) {
    const jpeg_component_info& component = cinfo.comp_info[i];
    description.Components.push_back(
        {component.component_id, component.h_samp_factor, component.v_samp_factor});
  }
  description.Progressive = cinfo.progressive_mode;
  description.MultipleScans = session.multipleScans;
  description.Arithmetic = cinfo.arith_code;
  description.RestartInterval = cinfo.restart_interval;
  description.AdobeMarker = cinfo.saw_Adobe_marker;
  return description;
}

void Decode(std::span<const uint8_t> data, TJPEGPixelFormat requested, TBitmap& target) {
  data = data.first(WholeSegments(data));
  Session session;
  Setup(session);
  if (!Open(session, data.data(), data.size())) session.Fail();
  const J_COLOR_SPACE space = session.cinfo.jpeg_color_space;
  const bool cmyk = IsCmyk(space);
  const TPixelFormat format = OutputFormatOf(ColorSpaceOf(space), requested);
  const bool quantise = format == TPixelFormat::pf8bit;
  J_COLOR_SPACE output = JCS_EXT_BGR;  // the bitmap's own byte order, written straight in
  if (space == JCS_GRAYSCALE)
    output = JCS_GRAYSCALE;
  else if (cmyk)
    output = JCS_CMYK;
  else if (quantise)
    output = JCS_RGB;
  if (!Prepare(session, output, quantise)) session.Fail();

  // The library's size limits are checked here, before libjpeg allocates for the picture.
  TPictureOptions options;
  options.contents = TPixelContents::pcOverwritten;  // every row is written, padding included
  options.topDown = true;
  TPictureBuilder picture(format, static_cast<int32_t>(session.cinfo.output_width),
                          static_cast<int32_t>(session.cinfo.output_height), options);
  std::vector<uint8_t> cmykRow;
  if (cmyk) cmykRow = FileSizedBuffer<uint8_t>(uint64_t{session.cinfo.output_width} * 4);
  std::array<platform::RGBQUAD, 256> colors{};
  RowTarget rows{.rows = picture.Pixels().data(),
                 .stride = picture.Stride(),
                 .pixelBytes = picture.PixelBytes(),
                 .cmyk = cmyk ? cmykRow.data() : nullptr,
                 .inverted = session.cinfo.saw_Adobe_marker != FALSE,
                 .colors = colors.data()};
  if (!ReadRows(session, rows)) session.Fail();
  if (quantise) picture.SetPalette(std::span(colors).first(static_cast<size_t>(rows.colorCount)));
  picture.AssignTo(target);
}

}  // namespace tessel::jpeg
