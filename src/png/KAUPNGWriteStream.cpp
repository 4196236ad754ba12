// The PNG writer: header and ancillary chunks in their fixed order, then the rows of every pass
// converted, filtered and deflated into IDAT chunks of a fixed size.

#include "png/KAUPNGWriteStream.h"

#include <zlib.h>

#include <array>
#include <cmath>
#include <cstring>
#include <ctime>
#include <limits>
#include <optional>
#include <utility>
#include <vector>

#include "platform/RowFormats.h"
#include "png/KAUStream.h"
#include "png/PNGChunkNames.h"
#include "png/PNGFilters.h"
#include "png/PNGMessages.h"
#include "png/PNGPasses.h"
#include "png/PNGWriteRows.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/platform/Palette.h"

namespace tessel {

namespace {

constexpr uint8_t kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};
constexpr char kSoftware[] = "KAUPNG ver 3.4";
// PNG's four-byte unsigned integers stop here.
constexpr double kMaxPngInteger = 2147483647.0;

[[noreturn]] void WriteError() {
  throw EKAUPNG(pngmsg::kWriteError);
}

void Put32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

void Put16(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

bool IsPaletteReference(int32_t color) {
  return (static_cast<uint32_t>(color) & 0xFF000000u) == 0x01000000u;
}

size_t Align32(size_t size) {
  return (size + 31) & ~size_t{31};
}

}  // namespace

TKAUPNGTime CurrentUtcTime() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  gmtime_r(&now, &utc);
  return {static_cast<uint16_t>(utc.tm_year + 1900), static_cast<uint8_t>(utc.tm_mon + 1),
          static_cast<uint8_t>(utc.tm_mday),         static_cast<uint8_t>(utc.tm_hour),
          static_cast<uint8_t>(utc.tm_min),          static_cast<uint8_t>(utc.tm_sec)};
}

// What the bitmap is written as, decided once before anything is written.
struct TKAUPNGWriteStream::Plan {
  const platform::Bitmap* surface = nullptr;
  const platform::Bitmap* mask = nullptr;
  // Formats without a row conversion of their own (device-dependent bitmaps, unusual channel
  // masks) are read as 32-bit colours first.
  std::optional<platform::detail::RowReader> colors;
  int32_t width = 0;
  int32_t height = 0;
  int32_t sourceBits = 24;  // 1, 4, 8, 15, 16, 24 or 32
  int32_t writeBits = 24;
  int32_t depth = 8;
  int32_t colorType = 2;
  int32_t dataBits = 24;
  bool greyOutput = false;
  bool alphaOutput = false;
  std::array<platform::PALETTEENTRY, 256> palette{};
  int32_t paletteCount = 0;
  WriteRowTables tables;
  WriteConvertFunction convert = nullptr;
  // Palette output with a mask that gives every index one alpha: those alphas, for tRNS.
  std::vector<uint8_t> paletteAlpha;

  // -1 when there is no such entry.
  int32_t PaletteColor(int32_t index) const {
    if (index < 0 || index >= paletteCount) return -1;
    const platform::PALETTEENTRY& e = palette[static_cast<size_t>(index)];
    return static_cast<int32_t>(platform::RGB(e.peRed, e.peGreen, e.peBlue));
  }
  // The first entry of the colour, else the first of the smallest distance; -1 without entries.
  int32_t NearestPaletteIndex(int32_t color) const {
    const auto c = static_cast<platform::COLORREF>(color);
    int32_t best = -1;
    int bestDistance = std::numeric_limits<int>::max();
    for (int32_t i = 0; i < paletteCount; ++i) {
      const platform::PALETTEENTRY& e = palette[static_cast<size_t>(i)];
      const int distance = std::abs(e.peRed - platform::GetRValue(c)) +
                           std::abs(e.peGreen - platform::GetGValue(c)) +
                           std::abs(e.peBlue - platform::GetBValue(c));
      if (distance < bestDistance) {
        best = i;
        bestDistance = distance;
        if (distance == 0) break;
      }
    }
    return best;
  }
  // The colour a value stands for; -1 for a palette entry the bitmap does not have.
  int32_t Resolve(int32_t color) const {
    return IsPaletteReference(color) ? PaletteColor(color & 0xFFFF) : color & 0xFFFFFF;
  }
  // bKGD's bytes for a colour in the output's colour type; empty when it cannot be given.
  std::vector<uint8_t> ColorBytes(int32_t color) const;
};

std::vector<uint8_t> TKAUPNGWriteStream::Plan::ColorBytes(int32_t color) const {
  std::vector<uint8_t> bytes;
  if (colorType == 3) {
    const int32_t index =
        IsPaletteReference(color) ? color & 0xFFFF : NearestPaletteIndex(color & 0xFFFFFF);
    // An index past the palette would make the chunk invalid.
    if (index >= 0 && index < paletteCount) bytes.push_back(static_cast<uint8_t>(index));
    return bytes;
  }
  // A palette entry is written as its colour; a colour value's top byte means nothing here.
  const int32_t rgb = Resolve(color);
  if (rgb < 0) return bytes;
  const auto c = static_cast<platform::COLORREF>(rgb);
  const uint8_t r = platform::GetRValue(c), g = platform::GetGValue(c), b = platform::GetBValue(c);
  if (greyOutput) {
    uint32_t grey = Luminance(r, g, b);
    if (sourceBits == 1) {
      grey = grey >= 128 ? 1 : 0;
    } else if (sourceBits == 4) {
      grey /= 16;
    }
    Put16(bytes, grey);
  } else {
    Put16(bytes, r);
    Put16(bytes, g);
    Put16(bytes, b);
  }
  return bytes;
}

struct TKAUPNGWriteStream::Deflater {
  z_stream stream{};
  bool started = false;
  std::unique_ptr<uint8_t[]> buffer;
  size_t size = 0;

  ~Deflater() {
    if (started) deflateEnd(&stream);
  }
};

// A palette picture keeps its alpha as one alpha per entry. A mask that gives every index one
// value (as the reader makes from such a file) becomes those alphas, up to the last entry that
// is not opaque; any other mask has no place in a palette picture and is left out.
std::vector<uint8_t> TKAUPNGWriteStream::PaletteAlpha(const Plan& plan) {
  std::array<int16_t, 256> alpha;
  alpha.fill(-1);
  const int32_t bits = plan.sourceBits;
  for (int32_t y = 0; y < plan.height; ++y) {
    const uint8_t* row = plan.surface->Row(y);
    const uint8_t* mask = plan.mask->Row(y);
    for (int32_t x = 0; x < plan.width; ++x) {
      const int32_t bit = x * bits;
      const auto index =
          static_cast<size_t>(row[bit >> 3] >> (8 - bits - (bit & 7)) & ((1 << bits) - 1));
      const auto value = static_cast<int16_t>(255 - mask[x]);
      if (alpha[index] == -1) {
        alpha[index] = value;
      } else if (alpha[index] != value) {
        return {};
      }
    }
  }
  size_t count = 0;
  for (size_t i = 0; i < static_cast<size_t>(plan.paletteCount); ++i)
    if (alpha[i] != -1 && alpha[i] != 255) count = i + 1;
  std::vector<uint8_t> table(count);
  for (size_t i = 0; i < count; ++i)
    table[i] = alpha[i] == -1 ? 255 : static_cast<uint8_t>(alpha[i]);
  return table;
}

void TKAUPNGWriteStream::SetIdatSize(int32_t value) {
  if (value < 256 || value > 100000) throw EKAUPNG(pngmsg::kIdatSize);
  idatSize_ = value;
}

void TKAUPNGWriteStream::WriteChunk(uint32_t type, std::span<const uint8_t> data) {
  const uint8_t typeBytes[4] = {static_cast<uint8_t>(type >> 24), static_cast<uint8_t>(type >> 16),
                                static_cast<uint8_t>(type >> 8), static_cast<uint8_t>(type)};
  WriteLong(static_cast<uint32_t>(data.size()));
  WriteLong(type);
  // An empty block would stop the stream: a chunk without data writes none.
  if (!data.empty()) WriteBuf(data);
  uLong crc = crc32(0, typeBytes, 4);
  if (!data.empty()) crc = crc32_z(crc, data.data(), data.size());
  WriteLong(static_cast<uint32_t>(crc));
}

void TKAUPNGWriteStream::PlanImage(TBitmap& bitmap, Plan& plan) const {
  plan.surface = bitmap.HandleOf();
  plan.width = plan.surface->width;
  plan.height = plan.surface->height;

  // The mask is used only when it fits the picture pixel for pixel.
  if (MaskSource && MaskSource != &bitmap && !MaskSource->IsEmpty() &&
      MaskSource->WidthOf() == plan.width && MaskSource->HeightOf() == plan.height &&
      MaskSource->PixelFormat() == TPixelFormat::pf8bit)
    plan.mask = MaskSource->HandleOf();

  const platform::detail::RowFormat rowFormat = platform::detail::FormatOf(*plan.surface);
  switch (bitmap.PixelFormat()) {
    case TPixelFormat::pf1bit:
      plan.sourceBits = 1;
      break;
    case TPixelFormat::pf4bit:
      plan.sourceBits = 4;
      break;
    case TPixelFormat::pf8bit:
      plan.sourceBits = 8;
      break;
    case TPixelFormat::pf15bit:
      plan.sourceBits = rowFormat == platform::detail::RowFormat::kRgb555 ? 15 : 24;
      break;
    case TPixelFormat::pf16bit:
      plan.sourceBits = 16;
      break;
    case TPixelFormat::pf32bit:
      plan.sourceBits = rowFormat == platform::detail::RowFormat::kBgra32 ? 32 : 24;
      break;
    case TPixelFormat::pf24bit:
      plan.sourceBits = 24;
      break;
    case TPixelFormat::pfDevice:
      plan.sourceBits = 24;
      break;
  }
  const bool ownRows = plan.sourceBits != 24 || rowFormat == platform::detail::RowFormat::kBgr24;
  if (!ownRows) {
    plan.colors.emplace(*plan.surface);
    plan.sourceBits = 32;
  }

  if (plan.sourceBits <= 8) {
    if (const platform::HPALETTE palette = bitmap.PaletteOf())
      plan.paletteCount =
          static_cast<int32_t>(platform::GetPaletteEntries(palette, 0, plan.palette));
  }
  // An indexed bitmap without colours gets an evenly spaced grey ramp as its palette: a palette
  // picture needs PLTE, and the values, and any mask, are kept as they are.
  if (plan.sourceBits <= 8 && plan.paletteCount == 0 && !IsGrey) {
    plan.paletteCount = 1 << plan.sourceBits;
    const int32_t step = 255 / (plan.paletteCount - 1);
    for (int32_t i = 0; i < plan.paletteCount; ++i) {
      const auto level = static_cast<uint8_t>(i * step);
      plan.palette[static_cast<size_t>(i)] = {level, level, level, 0};
    }
  }
  plan.writeBits = plan.sourceBits == 15 || plan.sourceBits == 16 ? 24 : plan.sourceBits;
  if (!ownRows) plan.writeBits = 24;
  if (IsGrey) {
    plan.greyOutput = true;
    if (plan.writeBits > 8) plan.writeBits = 8;
    plan.depth = plan.writeBits;
    plan.alphaOutput = plan.depth == 8 && plan.mask;
    plan.colorType = plan.alphaOutput ? 4 : 0;
    plan.dataBits = plan.alphaOutput ? 16 : plan.depth;
  } else if (plan.writeBits <= 8) {
    plan.colorType = 3;
    plan.depth = plan.writeBits;
    plan.dataBits = plan.depth;
    // PLTE may not hold more entries than the depth can index.
    plan.paletteCount = std::min(plan.paletteCount, 1 << plan.depth);
  } else {
    plan.depth = 8;
    plan.alphaOutput = plan.mask != nullptr;
    plan.colorType = plan.alphaOutput ? 6 : 2;
    plan.dataBits = plan.alphaOutput ? 32 : 24;
  }

  if (plan.colorType == 3 && plan.mask) plan.paletteAlpha = PaletteAlpha(plan);

  WriteOutput output = WriteOutput::kIndex;
  if (plan.greyOutput && plan.sourceBits <= 8) {
    std::array<uint8_t, 256>& table = plan.tables.grey;
    const int32_t values = 1 << plan.sourceBits;
    for (int32_t i = 0; i < values; ++i) {
      const auto entry = static_cast<size_t>(i);
      if (plan.paletteCount == 0) {
        table[entry] = static_cast<uint8_t>(i);
      } else if (i < plan.paletteCount) {
        const platform::PALETTEENTRY& e = plan.palette[entry];
        const uint8_t level = Luminance(e.peRed, e.peGreen, e.peBlue);
        table[entry] = plan.sourceBits == 4 ? level / 16 : level;
      }
    }
    if (plan.sourceBits == 1) {
      // Black and white stay as they are unless entry 1 is the darker one.
      const bool inverted = plan.paletteCount >= 2 && table[1] < table[0];
      table[0] = inverted ? 255 : 0;
      output = inverted ? WriteOutput::kInverted : WriteOutput::kIndex;
    } else {
      output = plan.alphaOutput ? WriteOutput::kGreyAlpha : WriteOutput::kGrey;
    }
    if (plan.sourceBits == 4)
      for (size_t b = 0; b < 256; ++b)
        plan.tables.greyPairs[b] = static_cast<uint8_t>(table[b >> 4] << 4 | table[b & 15]);
  } else if (plan.greyOutput) {
    output = plan.alphaOutput ? WriteOutput::kGreyAlpha : WriteOutput::kGrey;
  } else if (plan.sourceBits > 8) {
    output = plan.alphaOutput ? WriteOutput::kRgba : WriteOutput::kRgb;
  }
  plan.convert = SelectWriteConvert(plan.sourceBits, output);
}

void TKAUPNGWriteStream::WriteImage() {
  TBitmap& bitmap = Bitmap();
  // PNG has no picture without pixels: refused before a byte is written.
  if (bitmap.IsEmpty()) throw EKAUPNG(pngmsg::kEmptyImage);
  Plan plan;
  PlanImage(bitmap, plan);

  ProgressBegin();
  ProgressPhase(10, 30);
  if (WriteSignature) WriteBuf(kSignature);
  WriteHeader(plan);
  WriteAncillary(plan);
  ProgressStep(10);
  if (Stopped) return;
  WriteImageData(plan);
  if (Stopped) return;
  WriteChunk(kIEND, {});
  ProgressEnd();
}

void TKAUPNGWriteStream::WriteHeader(const Plan& plan) {
  std::vector<uint8_t> header;
  Put32(header, static_cast<uint32_t>(plan.width));
  Put32(header, static_cast<uint32_t>(plan.height));
  header.insert(header.end(),
                {static_cast<uint8_t>(plan.depth), static_cast<uint8_t>(plan.colorType), 0, 0,
                 static_cast<uint8_t>(Interlace == 1 ? 1 : 0)});
  WriteChunk(kIHDR, header);
}

void TKAUPNGWriteStream::WriteAncillary(const Plan& plan) {
  std::optional<TKAUPNGTime> time;
  if (WriteTime) {
    time = CurrentUtcTime();
  } else if (TimeRecord) {
    time = *TimeRecord;
  }
  if (time && time->Year > 0 && time->Month >= 1 && time->Month <= 12 && time->Day >= 1 &&
      time->Day <= 31 && time->Hour < 24 && time->Minute < 60 && time->Second < 61) {
    std::vector<uint8_t> bytes;
    Put16(bytes, time->Year);
    bytes.insert(bytes.end(), {time->Month, time->Day, time->Hour, time->Minute, time->Second});
    WriteChunk(ktIME, bytes);
  }

  const auto text = [this](std::string_view keyword, std::string_view value) {
    if (keyword.size() > 79 || value.empty()) return;
    std::vector<uint8_t> bytes(keyword.begin(), keyword.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), value.begin(), value.end());
    WriteChunk(ktEXt, bytes);
  };
  // The reader ends every comment it gathers with CR LF; written back with it, a comment would
  // grow by a line end each time a file is loaded and saved.
  std::string_view comment = Comment;
  if (comment.ends_with("\r\n")) comment.remove_suffix(2);
  text("Comment", comment);
  text("Software", kSoftware);

  constexpr uint8_t kPrivate[8] = {'K', 'A', 'U', '3', 0, 0, 0, 0};
  WriteChunk(ktpNG, kPrivate);

  if (GifInfo && ((*GifInfo)[0] != 0 || (*GifInfo)[1] != 0 || (*GifInfo)[2] != 0))
    WriteChunk(kgIFg, *GifInfo);

  // A gamma the chunk cannot hold (not a number, or past its range) writes none. Rounded, since
  // the reader's n / 100000 times 100000 can fall just below n.
  const double gamma = std::round(Gamma * 100000);
  if (gamma >= 1 && gamma <= kMaxPngInteger) {
    std::vector<uint8_t> bytes;
    Put32(bytes, static_cast<uint32_t>(gamma));
    WriteChunk(kgAMA, bytes);
  }

  if (Chromaticity && ((*Chromaticity)[0] != 0 || (*Chromaticity)[1] != 0)) {
    std::vector<uint8_t> bytes;
    for (int32_t value : *Chromaticity) Put32(bytes, static_cast<uint32_t>(value));
    WriteChunk(kcHRM, bytes);
  }

  uint32_t significant = SignificantBits;
  if (plan.sourceBits == 15) significant = 0x050505;
  if (plan.sourceBits == 16) significant = 0x050605;
  if ((plan.sourceBits == 15 || plan.sourceBits == 16) && plan.alphaOutput)
    significant |= 0x08000000;
  if (significant > 0 && !plan.greyOutput) {
    std::vector<uint8_t> bytes;
    for (int i = 0; i < (plan.alphaOutput ? 4 : 3); ++i) {
      // Samples written have 8 bits: a count of 0 or above 8 (a 16-bit file's) means all of them.
      const auto bits = static_cast<uint8_t>(significant >> (8 * i));
      bytes.push_back(bits == 0 || bits > 8 ? 8 : bits);
    }
    WriteChunk(ksBIT, bytes);
  }

  if (plan.colorType == 3 && plan.paletteCount > 0) {
    std::vector<uint8_t> bytes;
    for (int32_t i = 0; i < plan.paletteCount; ++i) {
      const platform::PALETTEENTRY& e = plan.palette[static_cast<size_t>(i)];
      bytes.insert(bytes.end(), {e.peRed, e.peGreen, e.peBlue});
    }
    WriteChunk(kPLTE, bytes);
  }

  if (BackgroundColor != -1) {
    const std::vector<uint8_t> bytes = plan.ColorBytes(BackgroundColor);
    if (!bytes.empty()) WriteChunk(kbKGD, bytes);
  }

  if (!plan.paletteAlpha.empty()) {
    WriteChunk(ktRNS, plan.paletteAlpha);
  } else if (TransparentColor != -1 && !plan.alphaOutput) {
    std::vector<uint8_t> bytes = plan.ColorBytes(TransparentColor);
    if (!bytes.empty() && plan.colorType == 3) {
      const uint8_t index = bytes[0];
      bytes.assign(static_cast<size_t>(index) + 1, 255);
      bytes[index] = 0;
    }
    if (!bytes.empty()) WriteChunk(ktRNS, bytes);
  }

  if (ResX >= 1 && ResY >= 1) {
    std::vector<uint8_t> bytes;
    if (ResUnit == 2) {
      // Pixels per inch to pixels per metre, within the chunk's range.
      for (int32_t value : {ResX, ResY})
        Put32(bytes, static_cast<uint32_t>(std::min(value * 100.0 / 254 * 100, kMaxPngInteger)));
    } else {
      Put32(bytes, static_cast<uint32_t>(ResX));
      Put32(bytes, static_cast<uint32_t>(ResY));
    }
    // Metres for 1 and inches; any other unit is unknown, which keeps the aspect ratio.
    bytes.push_back(ResUnit == 1 || ResUnit == 2 ? 1 : 0);
    WriteChunk(kpHYs, bytes);
  }
}

void TKAUPNGWriteStream::WriteImageData(Plan& plan) {
  Deflater deflater;
  deflater.size = static_cast<size_t>(idatSize_);
  deflater.buffer = AllocateBytes(deflater.size);
  const int level = CompressionLevel >= 0 && CompressionLevel <= 9 ? CompressionLevel : -1;
  const int init = deflateInit2(&deflater.stream, level, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY);
  if (init == Z_MEM_ERROR) OutOfMemoryError();
  if (init != Z_OK) WriteError();
  deflater.started = true;
  z_stream& z = deflater.stream;
  z.next_out = deflater.buffer.get();
  z.avail_out = static_cast<uInt>(deflater.size);
  const auto writeBuffer = [&] {
    const size_t produced = deflater.size - z.avail_out;
    if (produced > 0) WriteChunk(kIDAT, {deflater.buffer.get(), produced});
    z.next_out = deflater.buffer.get();
    z.avail_out = static_cast<uInt>(deflater.size);
  };
  const auto deflateRow = [&](std::span<const uint8_t> row) {
    z.next_in = const_cast<Bytef*>(row.data());
    z.avail_in = static_cast<uInt>(row.size());
    while (z.avail_in > 0) {
      if (deflate(&z, Z_NO_FLUSH) < 0) WriteError();
      if (z.avail_out == 0) writeBuffer();
    }
  };

  // One block for every row buffer, each on a 32-byte boundary: the current and previous rows
  // (filter byte first), the two filtered candidates, the score's counts and, for sources read as
  // colours, one row of them.
  const size_t rowBytes = (static_cast<size_t>(plan.width) * plan.dataBits + 7) / 8;
  const size_t rowRoom = Align32(rowBytes + 1);
  const size_t histogramRoom = kHistogramCounts * sizeof(uint32_t);
  const size_t colorRoom = plan.colors ? Align32(static_cast<size_t>(plan.width) * 4) : 0;
  const std::unique_ptr<uint8_t[]> block =
      AllocateBytes(4 * rowRoom + histogramRoom + colorRoom + 31);
  uint8_t* const base =
      reinterpret_cast<uint8_t*>(Align32(reinterpret_cast<uintptr_t>(block.get())));
  uint8_t* current = base;
  uint8_t* previous = base + rowRoom;
  FilterBuffers filters{base + 2 * rowRoom, base + 3 * rowRoom,
                        reinterpret_cast<uint32_t*>(base + 4 * rowRoom)};
  auto* const colorRow = reinterpret_cast<uint32_t*>(base + 4 * rowRoom + histogramRoom);

  const std::span<const Pass> passes = PassesOf(Interlace == 1);
  int64_t totalRows = 0;
  for (const Pass& pass : passes) totalRows += PassCount(plan.height, pass.firstRow, pass.rowStep);
  ProgressPhase(totalRows, 0);

  int64_t counter = 1;
  for (const Pass& pass : passes) {
    const int32_t passWidth = PassCount(plan.width, pass.firstColumn, pass.columnStep);
    const int32_t rows = PassCount(plan.height, pass.firstRow, pass.rowStep);
    if (passWidth == 0 || rows == 0) continue;
    const size_t passBytes = (static_cast<size_t>(passWidth) * plan.dataBits + 7) / 8;
    std::memset(previous, 0, passBytes + 1);
    for (int32_t y = pass.firstRow; y < plan.height; y += pass.rowStep) {
      const uint8_t* src = plan.surface->Row(y);
      if (plan.colors) {
        plan.colors->Colors(src, 0, plan.width, colorRow);
        src = reinterpret_cast<const uint8_t*>(colorRow);
      }
      const uint8_t* maskRow = plan.mask ? plan.mask->Row(y) : nullptr;
      current[0] = 0;
      plan.convert(plan.tables, src, maskRow, current + 1, pass.firstColumn, pass.columnStep,
                   passWidth);
      deflateRow(ChooseFilter(FilterMode, plan.writeBits, plan.dataBits, current, previous + 1,
                              passBytes, filters));
      std::swap(current, previous);
      if (counter % 4 == 2 || plan.height < 4) ProgressStep(counter);
      ++counter;
      if (Stopped) return;
    }
  }

  // A failing finish is a failed write, never a file cut short that looks complete.
  for (;;) {
    const int result = deflate(&z, Z_FINISH);
    if (result < 0) WriteError();
    if (z.avail_out == 0) writeBuffer();
    if (result == Z_STREAM_END) break;
  }
  // The last IDAT; none when the data filled the one before exactly.
  writeBuffer();
}

}  // namespace tessel
