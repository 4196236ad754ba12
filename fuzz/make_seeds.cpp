// Writes the fuzzers' seed corpora: small bitmap, icon, PNG, GIF, JPEG and metafiles in every
// layout the loaders read. Usage: tessel_fuzz_seeds DIRECTORY (writes DIRECTORY/bmp,
// DIRECTORY/ico, DIRECTORY/png, DIRECTORY/gif, DIRECTORY/jpeg and DIRECTORY/metafile; the PNG
// seeds also hold the PNG suite, copied there from tests/data/pngsuite). The metafile seeds'
// clip-art is samples/tessel.emf and samples/tessel.wmf.

#include <filesystem>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "support/BmpWriter.h"
#include "support/GifMaker.h"
#include "support/IcoWriter.h"
#include "support/JpegMaker.h"
#include "support/MetafileSamples.h"
#include "support/MetafileWriter.h"
#include "support/PngBuilder.h"

namespace {

using namespace tessel::test;

// The file is opened in binary mode, so the bytes land without newline translation, and any file
// already at the path is replaced; the stream is a temporary closed at the end of the statement.
void Save(const std::filesystem::path& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteBitmaps(const std::filesystem::path& directory) {
  // The third arguments, 256, 16 and 2, are 1 << 8, 1 << 4 and 1 << 1, the same count the icon
  // images below pass for those depths.
  const IndexedPicture indexed8 = RandomIndexed(5, 3, 256, 1);
  const IndexedPicture indexed4 = RandomIndexed(7, 3, 16, 2);
  const IndexedPicture indexed1 = RandomIndexed(9, 3, 2, 3);
  const Picture colors = RandomPicture(5, 3, 4, true);
  Save(directory / "1bit.bmp", Serialize(IndexedBmp(indexed1, 1)));
  Save(directory / "4bit.bmp", Serialize(IndexedBmp(indexed4, 4)));
  Save(directory / "8bit.bmp", Serialize(IndexedBmp(indexed8, 8)));
  Save(directory / "8bit_topdown.bmp", Serialize(IndexedBmp(indexed8, 8, true)));
  Save(directory / "16bit555.bmp", Serialize(ColorBmp(colors, 16)));
  Save(directory / "16bit565.bmp", Serialize(ColorBmp(colors, 16, kMasks565)));
  Save(directory / "24bit.bmp", Serialize(ColorBmp(colors, 24)));
  Save(directory / "32bit.bmp", Serialize(ColorBmp(colors, 32)));
  Save(directory / "32bit_fields.bmp", Serialize(ColorBmp(colors, 32, kMasks888, true)));

  BmpFile core = IndexedBmp(indexed4, 4);
  // 12 is the size of the BMP format's core header, so the same 4-bit picture is written with that
  // older, smaller header.
  core.headerSize = 12;
  Save(directory / "core_4bit.bmp", Serialize(core));
  // 108 and 124 are the sizes of the version 4 and version 5 info headers; each seed keeps the
  // same 32-bit picture and masks and changes only the header size.
  for (uint32_t size : {52u, 108u, 124u}) {
    BmpFile file = ColorBmp(colors, 32, kMasks8888);
    file.headerSize = size;
    Save(directory / ("header" + std::to_string(size) + ".bmp"), Serialize(file));
  }
  // Five colours at 8 bits, fewer than the 256 the depth can index.
  BmpFile shortTable = IndexedBmp(RandomIndexed(6, 2, 5, 5), 8);
  Save(directory / "short_table.bmp", Serialize(shortTable));
  BmpFile gap = IndexedBmp(indexed8, 8);
  gap.gap = 6;
  Save(directory / "offset_gap.bmp", Serialize(gap));

  const IndexedPicture banded8 = BandedIndexed(20, 4, 256, 6);
  Save(directory / "rle8.bmp", Serialize(RleBmp(banded8, 8)));
  Save(directory / "rle4.bmp", Serialize(RleBmp(BandedIndexed(19, 4, 16, 7), 4)));
  RleBuilder jumps(10, 5, 4);
  const std::vector<uint8_t> literal = {1, 2, 3, 4, 5};
  // The chain uses each escape of BMP run-length coding: a run, a delta jump of (2, 1), five
  // absolute pixels, an end of line, another run and the end of the bitmap.
  jumps.Run(5, 0x12).Delta(2, 1).Absolute(literal).EndOfLine().Run(3, 0x33).EndOfBitmap();
  // The header comes from the picture jumps.Expected returns for the palette; its pixels are then
  // replaced by the builder's bytes, and compression 2 is the BMP format's RLE4 code.
  BmpFile rleJumps = IndexedBmp(jumps.Expected(indexed4.palette), 4);
  rleJumps.compression = 2;
  rleJumps.pixels = jumps.Bytes();
  Save(directory / "rle4_delta.bmp", Serialize(rleJumps));
}

void WriteIcons(const std::filesystem::path& directory) {
  // Indexed pixels for depths up to 8, with 1 << bitCount colours (2, 16 or 256), direct colours
  // otherwise, the fourth RandomPicture argument true only at 32 bits.
  auto image = [](uint16_t bitCount, int32_t size, uint32_t seed) {
    IconImage result;
    result.bitCount = bitCount;
    if (bitCount <= 8) {
      result.indexed = RandomIndexed(size, size, 1u << bitCount, seed);
    } else {
      result.colors = RandomPicture(size, size, seed, bitCount == 32);
    }
    result.transparent.resize(static_cast<size_t>(size) * size);
    // Marks indices 0, 3, 6 and on as transparent; for a 16 by 16 image that is 86 of its 256
    // pixels.
    for (size_t i = 0; i < result.transparent.size(); i += 3) result.transparent[i] = true;
    return result;
  };
  // bitCount doubles as the seed.
  for (uint16_t bitCount : {1, 4, 8, 24, 32}) {
    IcoFile file;
    file.entries = {EntryFor(image(bitCount, 16, bitCount))};
    Save(directory / ("single_" + std::to_string(bitCount) + "bit.ico"), Serialize(file));
  }
  IcoFile several;
  // Three images of 16, 32 and 48 pixels at 4, 8 and 32 bits in one file.
  several.entries = {EntryFor(image(4, 16, 10)), EntryFor(image(8, 32, 11)),
                     EntryFor(image(32, 48, 12))};
  Save(directory / "several.ico", Serialize(several));
  IcoFile typeZero = several;
  // A copy of several.ico that differs only in its type field, set to 0.
  typeZero.type = 0;
  Save(directory / "type0.ico", Serialize(typeZero));
}

// Rows of `bytes` data bytes whose filter types run through all five.
std::vector<uint8_t> AllFilters(int32_t rows, size_t bytes, uint32_t seed) {
  std::vector<uint8_t> raw;
  for (int32_t y = 0; y < rows; ++y) {
    // The filter byte cycles with the row: rows 0 to 4 use types 0 to 4 and row 5 starts over, so
    // ten rows use each type twice.
    raw.push_back(static_cast<uint8_t>(y % 5));
    for (size_t i = 0; i < bytes; ++i) {
      // A 32-bit linear congruential step, wrapping modulo 2^32; the top byte is kept because the
      // low bits of such a generator repeat with short periods.
      seed = seed * 1664525u + 1013904223u;
      raw.push_back(static_cast<uint8_t>(seed >> 24));
    }
  }
  return raw;
}

// The same for the seven passes of an interlaced picture.
std::vector<uint8_t> AllFiltersAdam7(int32_t width, int32_t height, int32_t bits, uint32_t seed) {
  // Each pass is {first row, row step, first column, column step} of Adam7, from the 8 by 8 grid
  // of pass 1 to the odd rows of pass 7.
  constexpr int32_t kPasses[7][4] = {{0, 8, 0, 8}, {0, 8, 4, 8}, {4, 8, 0, 4}, {0, 4, 2, 4},
                                     {2, 4, 0, 2}, {0, 2, 1, 2}, {1, 2, 0, 1}};
  std::vector<uint8_t> raw;
  for (const auto& p : kPasses) {
    // Ceiling division over the columns from the pass's first: at width 13, pass 2 starts at
    // column 4 with step 8 and gets (13 - 4 + 7) / 8 = 2 columns, 4 and 12.
    const int32_t columns = width > p[2] ? (width - p[2] + p[3] - 1) / p[3] : 0;
    const int32_t rows = height > p[0] ? (height - p[0] + p[1] - 1) / p[1] : 0;
    // A pass with no columns has no rows in a PNG stream, not even filter bytes, so it adds
    // nothing.
    if (columns == 0) continue;
    const std::vector<uint8_t> pass =
        AllFilters(rows, static_cast<size_t>((columns * bits + 7) / 8), seed++);
    raw.insert(raw.end(), pass.begin(), pass.end());
  }
  return raw;
}

std::vector<uint8_t> Png(const PngChunk& header, const std::vector<uint8_t>& raw,
                         const std::vector<PngChunk>& before = {}, size_t idatSize = 1 << 20) {
  // The header goes first and the extra chunks precede the image data, where PLTE and tRNS must
  // sit; an empty IEND ends the file.
  std::vector<PngChunk> chunks{header};
  chunks.insert(chunks.end(), before.begin(), before.end());
  // The deflated stream goes to IdatChunks with idatSize; the default 1 << 20 exceeds any seed's
  // data here, and grey16_adam7_split passes 3.
  for (PngChunk& chunk : IdatChunks(Deflate(raw), idatSize)) chunks.push_back(std::move(chunk));
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

void WritePngs(const std::filesystem::path& directory) {
  // Four RGB entries in 12 bytes: black, red, green and blue.
  const PngChunk palette{"PLTE", {0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 255}};
  const PngChunk comment{"tEXt", {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'h', 'i'}};
  // Rows are width times bytes per pixel: 7 RGB pixels of 8 bits are 21 bytes, and 3 RGBA pixels
  // of 16 bits are 3 × 4 × 2 = 24.
  Save(directory / "rgb8_filters.png", Png(Ihdr(7, 10, 8, 2), AllFilters(10, 21, 1)));
  Save(directory / "rgba16_filters.png", Png(Ihdr(3, 10, 16, 6), AllFilters(10, 24, 2)));
  Save(directory / "ga8_text.png",
       Png(Ihdr(5, 5, 8, 4), AllFilters(5, 10, 3), {comment, {"tIME", {7, 208, 1, 2, 3, 4, 5}}}));
  // 9 pixels of 2 bits take 18 bits, so rows hold 3 bytes; the grey tRNS and bKGD each carry one
  // 16-bit sample, 2 and 1.
  Save(directory / "grey2_trns.png",
       Png(Ihdr(9, 5, 2, 0), AllFilters(5, 3, 4), {{"tRNS", {0, 2}}, {"bKGD", {0, 1}}}));
  // tRNS gives alpha 0, 128 and 255 to the first three palette entries; the fourth has no entry
  // and stays opaque.
  Save(directory / "palette2_alpha.png",
       Png(Ihdr(9, 5, 2, 3), AllFilters(5, 3, 5), {palette, {"tRNS", {0, 128, 255}}}));
  // Here tRNS makes entry 0 opaque and entry 1 fully transparent.
  Save(directory / "palette4_adam7.png",
       Png(Ihdr(13, 11, 4, 3, 1), AllFiltersAdam7(13, 11, 4, 6), {palette, {"tRNS", {255, 0}}}));
  Save(directory / "grey16_adam7_split.png",
       Png(Ihdr(6, 6, 16, 0, 1), AllFiltersAdam7(6, 6, 16, 7), {{"gAMA", {0, 0, 0xB1, 0x8F}}}, 3));
}

void WriteGifs(const std::filesystem::path& directory) {
  const std::vector<uint8_t> indices = TestIndices(11, 7, 16, 2, 1);
  Save(directory / "still.gif",
       MakeGif({11,
                7,
                TestColors(16),
                0,
                -1,
                {{0, 0, 11, 7, false, {}, indices, false, 0, 0, -1, {}}}}));
  // The same 11 by 7 pixels as still.gif, with no global table and the 16 colours as the frame's
  // own table, interlaced.
  Save(
      directory / "interlaced_local.gif",
      MakeGif(
          {11, 7, {}, 0, -1, {{0, 0, 11, 7, true, TestColors(16), indices, false, 0, 0, -1, {}}}}));
  GifFrame transparent{2,    1, 5, 4, false,           {}, TestIndices(5, 4, 4, 1, 2),
                       true, 2, 9, 3, {"seed comment"}};
  GifFrame whole{0, 0, 11, 7, false, TestColors(2), TestIndices(11, 7, 2, 3, 3), true, 3, 4, 0, {}};
  // A 5 by 4 frame at (2, 1) carrying a comment, then a frame over the whole 11 by 7 screen with
  // its own two colours.
  Save(directory / "animated.gif", MakeGif({11, 7, TestColors(4), 1, 0, {transparent, whole}}));
  Save(directory / "two_colours.gif",
       MakeGif({9,
                3,
                TestColors(2),
                0,
                5,
                {{0, 0, 9, 3, false, {}, TestIndices(9, 3, 2), false, 0, 0, -1, {}}}}));
  // Hand-made: small code size, sub-blocks of 1 byte, codes past a full table, a text extension.
  const std::vector<uint8_t> values = TestIndices(40, 30, 4, 1, 4);
  Save(directory / "full_table.gif",
       GifBuilder()
           .Header(40, 30, TestColors(4))
           .Image(40, 30, values, {.codeSize = 2, .subBlockSize = 1, .clearWhenFull = false})
           .Trailer()
           .Data());
  Save(directory / "text_and_application.gif",
       GifBuilder()
           .Header(6, 5, TestColors(8))
           .Application("ANIMEXTS1.0", {{1, 3, 0}})
           .GraphicControl(0x05, 20, 7)
           .Bytes(std::vector<uint8_t>{0x21, 0x01, 12, 0, 0, 0, 0,   6,   0,   5,
                                       0,    1,    1,  1, 0, 3, 'a', 'b', 'c', 0})
           .Image(6, 5, TestIndices(6, 5, 8), {.codeSize = 3})
           .Comment({"end"})
           .Data());
}

void WriteMetafiles(const std::filesystem::path& directory) {
  Save(directory / "clipart.emf", ClipArtEmf());
  Save(directory / "clipart.wmf", ClipArtWmf());
  const Picture picture = RandomPicture(6, 4, 9);
  EmfWriter shapes;
  // The pen and brush take table slots 1 and 2 and are selected, so the shapes after them draw
  // with both.
  shapes.CreatePen(1, 0, 3, 0x00204080).Select(1).CreateBrush(2, 2, 0x0000FF00, 3).Select(2);
  shapes.Rectangle({5, 5, 40, 30}).Add(emr::kEllipse, {10, 10, 90, 60});
  // Arc and chord records hold a bounding box, then the start and end points.
  shapes.Add(emr::kArc, {0, 0, 50, 50, 50, 25, 25, 0})
      .Add(emr::kChord, {20, 20, 70, 90, 0, 0, 90, 90});
  shapes.Poly(emr::kPolyBezier16,
              std::vector<tessel::platform::POINT>{{0, 0}, {30, 90}, {60, -20}, {99, 99}});
  shapes.PolyPoly(emr::kPolyPolygon,
                  std::vector<std::vector<tessel::platform::POINT>>{
                      {{1, 1}, {50, 1}, {25, 40}}, {{60, 60}, {90, 70}, {70, 95}}});
  // The source rectangle covers the whole 6 by 4 picture.
  shapes.StretchDIBits({10, 60, 40, 80}, {0, 0, 6, 4}, PackedDibOf(picture));
  shapes.CreatePatternBrush(3, PackedDibOf(RandomIndexed(8, 8, 4, 10))).Select(3);
  const tessel::platform::RECT clip[] = {{0, 0, 50, 50}, {60, 60, 100, 100}};
  // Two rectangles that do not touch, 0 to 50 and 60 to 100.
  shapes.ClipRegion(5, clip).Add(emr::kRoundRect, {0, 0, 100, 100, 20, 20});
  shapes.Font(4, -12, u"Arial").Select(4);
  const std::vector<int32_t> dx = {8, 8, 8};
  // One advance of 8 for each character of "abc".
  shapes.TextW(5, 80, u"abc", dx);
  RecordBytes xform;
  // XFORM order eM11, eM12, eM21, eM22, eDx, eDy: about a 45-degree turn moved 50 right, so the
  // next rectangle's corner (30, 0) lands at (0.7 × 30 + 50, 0.7 × 30) = (71, 21).
  xform.F32(0.7f).F32(0.7f).F32(-0.7f).F32(0.7f).F32(50).F32(0);
  shapes.Add(emr::kSetWorldTransform, xform).Rectangle({0, 0, 30, 30});
  Save(directory / "shapes.emf", shapes.Finish());
  WmfWriter plain({0, 0, 200, 100}, 0, 3);
  plain.CreateBrush(0, 0x000000FF).Add(meta::kSelectObject, {0}).Rectangle({10, 10, 150, 90});
  // Two polygons of 3 points each, then the six points as x, y pairs.
  plain.Add(meta::kPolyPolygon, {2, 3, 3, 0, 0, 50, 0, 25, 40, 60, 60, 90, 70, 70, 95});
  // Count 3, then "abc" two characters per 16-bit word, low byte first, the odd one alone in its
  // word, then y and x, both 20.
  plain.Add(meta::kTextOut, {3, 'a' | 'b' << 8, 'c', 20, 20});
  Save(directory / "plain.wmf", plain.Finish());
}

}  // namespace

void WriteJpegs(const std::filesystem::path& directory) {
  const Picture picture = PhotoPicture(24, 18, 1);
  // Each entry encodes the same 24 by 18 picture; lumaH and lumaV set the luma sampling, 2 by 1
  // for 4:2:2 and 1 by 1 for 4:4:4.
  const struct {
    const char* name;
    JpegOptions options;
  } files[] = {
      {"baseline420.jpg", {}},
      {"baseline422.jpg", {.lumaH = 2, .lumaV = 1}},
      {"baseline444.jpg", {.lumaH = 1, .lumaV = 1}},
      {"progressive.jpg", {.progressive = true}},
      {"restart.jpg", {.restartInterval = 1}},
      {"arithmetic.jpg", {.arithmetic = true}},
      {"arithmetic_progressive.jpg", {.progressive = true, .arithmetic = true}},
      {"grey.jpg", {.space = JpegSpace::kGrey, .lumaH = 1, .lumaV = 1}},
      {"grey_progressive.jpg",
       {.space = JpegSpace::kGrey, .lumaH = 1, .lumaV = 1, .progressive = true}},
      {"rgb.jpg", {.space = JpegSpace::kRgb, .lumaH = 1, .lumaV = 1}},
      {"cmyk.jpg", {.space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1}},
      {"cmyk_plain.jpg", {.space = JpegSpace::kCmyk, .lumaH = 1, .lumaV = 1, .adobe = false}},
      {"ycck.jpg", {.space = JpegSpace::kYcck}},
  };
  for (const auto& file : files) Save(directory / file.name, EncodeJpeg(picture, file.options));
}

int main(int argc, char** argv) {
  // Exactly one argument, the output root; anything else prints the usage line and returns 2.
  if (argc != 2) {
    std::cerr << "usage: tessel_fuzz_seeds DIRECTORY\n";
    return 2;
  }
  const std::filesystem::path root = argv[1];
  // create_directories succeeds when the folder already exists and throws filesystem_error on
  // failure, so a rerun writes over the seeds in place.
  std::filesystem::create_directories(root / "bmp");
  std::filesystem::create_directories(root / "ico");
  std::filesystem::create_directories(root / "png");
  std::filesystem::create_directories(root / "gif");
  std::filesystem::create_directories(root / "jpeg");
  std::filesystem::create_directories(root / "metafile");
  WriteBitmaps(root / "bmp");
  WriteIcons(root / "ico");
  WriteGifs(root / "gif");
  WritePngs(root / "png");
  WriteJpegs(root / "jpeg");
  WriteMetafiles(root / "metafile");
  return 0;
}
