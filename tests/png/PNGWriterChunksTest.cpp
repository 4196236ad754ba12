// What the PNG writer puts around the pixels: the signature, the chunks in their order under their
// conditions, their contents and CRCs, the zlib stream cut into IDAT chunks of the set size, and
// files that Debian's pngcheck accepts.

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "png/PngPixels.h"
#include "png/WrittenPng.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "support/ScratchDirectoryTest.h"
#include "support/TestPicture.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// Chunk types in file order, so that whole layouts can be compared in one assertion.
std::vector<std::string> TypesOf(const std::vector<PngChunk>& chunks) {
  std::vector<std::string> types;
  for (const PngChunk& chunk : chunks) types.push_back(chunk.type);
  return types;
}

// Returns the first chunk of the given type. With a keyword, it returns only a chunk whose data
// starts with that keyword followed by a zero byte, as tEXt data does, so "Comment" does not match
// a "Comments" keyword.
const PngChunk* Find(const std::vector<PngChunk>& chunks, const std::string& type,
                     const std::string& keyword = "") {
  for (const PngChunk& chunk : chunks)
    if (chunk.type == type &&
        (keyword.empty() ||
         std::string(chunk.data.begin(), chunk.data.end()).find(keyword + '\0') == 0))
      return &chunk;
  // nullptr means that no such chunk was written, which the tests check for.
  return nullptr;
}

// Raw bytes of the text. An embedded '\0' is kept, since std::string holds it.
std::vector<uint8_t> Bytes(const std::string& text) {
  return {text.begin(), text.end()};
}

// Types of the chunks whose stored CRC is not the CRC-32 of their type and data.
std::vector<std::string> WrongCrcs(std::span<const uint8_t> file) {
  std::vector<std::string> wrong;
  // Walks the chunks from offset 8, past the signature. Each chunk needs at least 12 bytes for its
  // length, type and CRC.
  for (size_t at = 8; at + 12 <= file.size();) {
    const size_t length = file[at] << 24 | file[at + 1] << 16 | file[at + 2] << 8 | file[at + 3];
    // A length that runs past the end stops the walk instead of reading beyond the data.
    if (length > file.size() - at - 12) break;
    const uint8_t* stored = &file[at + 8 + length];
    // The CRC covers the type and the data, length + 4 bytes starting at the type, and not the
    // length field.
    const auto crc = static_cast<uint32_t>(crc32(0, &file[at + 4], static_cast<uInt>(length + 4)));
    if (crc !=
        (static_cast<uint32_t>(stored[0]) << 24 | stored[1] << 16 | stored[2] << 8 | stored[3]))
      wrong.emplace_back(file.begin() + at + 4, file.begin() + at + 8);
    // The next chunk follows 4 length bytes, 4 type bytes, the data and 4 CRC bytes.
    at += 12 + length;
  }
  return wrong;
}

// Big-endian 32-bit read, the byte order PNG uses for its integers.
uint32_t BE32(const std::vector<uint8_t>& data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | data[at + 1] << 16 | data[at + 2] << 8 |
         data[at + 3];
}

// A 24-bit picture of noise, which deflate cannot shrink.
void Noise24(TKAUPNG& png, int32_t width, int32_t height) {
  // Seed 11 gives the same picture as RandomPicture(200, 170, 11), which the truecolour test
  // compares against libpng's decode.
  const Picture noise = RandomPicture(width, height, 11);
  MakeBitmap(png.MainBitmap(), TPixelFormat::pf24bit, width, height, {},
             [&](int32_t y, std::span<uint8_t> row) {
               for (int32_t x = 0; x < width; ++x) {
                 const Rgba& c = noise.At(x, y);
                 // Each pixel is written blue, green, red, the byte order of the 24-bit bitmap.
                 row[3 * x] = c.b;
                 row[3 * x + 1] = c.g;
                 row[3 * x + 2] = c.r;
               }
             });
}

// Four colours, index = (x + y) mod 4.
const platform::RGBQUAD kFour[] = {{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}, {9, 9, 9, 0}};
// An RGBQUAD holds blue, green, red and a reserved byte, so kFour's entries are red, green, blue
// and grey 9. The PLTE bytes written for them are therefore 255,0,0 / 0,255,0 / 0,0,255 / 9,9,9.
void Palette8(TKAUPNG& png, int32_t width, int32_t height) {
  MakeBitmap(png.MainBitmap(), TPixelFormat::pf8bit, width, height, kFour,
             [&](int32_t y, std::span<uint8_t> row) {
               for (int32_t x = 0; x < width; ++x) row[x] = static_cast<uint8_t>((x + y) % 4);
             });
}

// The IDAT data inflated: the check of the zlib stream's Adler-32 included.
std::vector<uint8_t> Inflated(const std::vector<PngChunk>& chunks, size_t expected) {
  // The zlib stream runs across IDAT boundaries, so the data of every IDAT chunk is joined before
  // inflating.
  std::vector<uint8_t> data;
  for (const PngChunk& chunk : chunks)
    if (chunk.type == "IDAT") data.insert(data.end(), chunk.data.begin(), chunk.data.end());
  // One byte more than expected, so output that is too long shows up as a larger size instead of
  // being cut to fit.
  std::vector<uint8_t> out(expected + 1);
  z_stream z{};
  inflateInit(&z);
  z.next_in = data.data();
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  // All the input is given with Z_FINISH. Z_STREAM_END means the stream ended and its Adler-32
  // matched. avail_in of 0 means no data trailed the stream.
  const int result = inflate(&z, Z_FINISH);
  inflateEnd(&z);
  EXPECT_EQ(result, Z_STREAM_END);
  EXPECT_EQ(z.avail_in, 0u);
  // Keeps only the bytes actually produced.
  out.resize(out.size() - z.avail_out);
  return out;
}

TEST(PngWriterChunks, DefaultTruecolourLayout) {
  TKAUPNG png;
  // Gamma 0 writes no gAMA chunk, so the expected list of chunks is exact.
  png.Gamma = 0;
  Noise24(png, 200, 170);
  // Clock readings taken on either side of the save bound the tIME stamp.
  const std::time_t before = std::time(nullptr);
  const std::vector<uint8_t> file = SaveToMemory(png);
  const std::time_t after = std::time(nullptr);

  ASSERT_GE(file.size(), 8u);
  EXPECT_EQ(std::vector<uint8_t>(file.begin(), file.begin() + 8), PngSignature());
  const std::vector<PngChunk> chunks = ParseChunks(file);
  std::vector<std::string> expected = {"IHDR", "tIME", "tEXt", "tpNG"};
  // 102000 bytes of noise: three full chunks and a short one.
  for (int i = 0; i < 4; ++i) expected.push_back("IDAT");
  expected.push_back("IEND");
  EXPECT_EQ(TypesOf(chunks), expected);
  EXPECT_TRUE(WrongCrcs(file).empty());

  // IHDR holds width 200 and height 170 big-endian, depth 8, colour type 2 (truecolour), then
  // compression, filter and interlace all 0.
  EXPECT_EQ(chunks[0].data, (std::vector<uint8_t>{0, 0, 0, 200, 0, 0, 0, 170, 8, 2, 0, 0, 0}));
  const std::vector<uint8_t>& time = chunks[1].data;
  ASSERT_EQ(time.size(), 7u);
  std::tm stamp{};
  // tIME holds a two-byte year, then month, day, hour, minute and second. These are read back as
  // UTC through timegm.
  stamp.tm_year = (time[0] << 8 | time[1]) - 1900;
  stamp.tm_mon = time[2] - 1;
  stamp.tm_mday = time[3];
  stamp.tm_hour = time[4];
  stamp.tm_min = time[5];
  stamp.tm_sec = time[6];
  const std::time_t written = timegm(&stamp);
  EXPECT_GE(written, before);
  EXPECT_LE(written, after);
  EXPECT_EQ(chunks[2].data, Bytes(std::string("Software") + '\0' + "KAUPNG ver 3.4"));
  EXPECT_EQ(chunks[3].data, (std::vector<uint8_t>{'K', 'A', 'U', '3', 0, 0, 0, 0}));
  // The raw data is 170 x 601 = 102170 bytes. Noise barely shrinks, so it exceeds 3 x 32768 =
  // 98304 and leaves a fourth, shorter IDAT.
  for (size_t i = 4; i < 7; ++i) EXPECT_EQ(chunks[i].data.size(), 32768u);
  EXPECT_GT(chunks[7].data.size(), 0u);
  EXPECT_LE(chunks[7].data.size(), 32768u);
  EXPECT_TRUE(chunks[8].data.empty());

  // Each row is one filter byte plus 200 x 3 colour bytes, 601 bytes in all.
  const std::vector<uint8_t> rows = Inflated(chunks, 170 * 601);
  EXPECT_EQ(rows.size(), 170u * 601u);
  // libpng must recover the exact noise, so filtering and compression round-trip.
  const auto reference = DecodeWithLibPng(file);
  ASSERT_TRUE(reference);
  EXPECT_EQ(reference->picture.pixels, RandomPicture(200, 170, 11).pixels);
}

TEST(PngWriterChunks, EveryAncillaryChunkInItsOrder) {
  TKAUPNG png;
  Palette8(png, 16, 4);
  png.Comment = "made by a test";
  png.GifInfo = {1, 0, 0, 0};
  png.Gamma = 0.45455;
  png.Chromaticity = {31270, 32900, 64000, 33000, 30000, 60000, 15000, 6000};
  png.SignificantBits = 0x050607;
  // A top byte of 1 makes this a palette reference. The bKGD chunk gets index 2 as its single
  // byte.
  png.BackgroundColor = 0x01000002;
  png.TransparentColor = static_cast<int32_t>(platform::RGB(10, 10, 8));  // nearest: index 3
  png.ResUnit = 1;
  png.ResX = 3780;
  png.ResY = 2835;
  const std::vector<uint8_t> file = SaveToMemory(png);
  const std::vector<PngChunk> chunks = ParseChunks(file);
  EXPECT_EQ(TypesOf(chunks), (std::vector<std::string>{"IHDR", "tIME", "tEXt", "tEXt", "tpNG",
                                                       "gIFg", "gAMA", "cHRM", "sBIT", "PLTE",
                                                       "bKGD", "tRNS", "pHYs", "IDAT", "IEND"}));
  EXPECT_TRUE(WrongCrcs(file).empty());
  // Bit depth 8 and colour type 3: an 8-bit picture with a palette is written as a palette PNG.
  EXPECT_EQ(chunks[0].data[8], 8);
  EXPECT_EQ(chunks[0].data[9], 3);
  EXPECT_EQ(chunks[2].data, Bytes(std::string("Comment") + '\0' + "made by a test"));
  EXPECT_EQ(chunks[5].data, (std::vector<uint8_t>{1, 0, 0, 0}));
  // gAMA stores gamma times 100000, so 0.45455 becomes 45455.
  EXPECT_EQ(BE32(chunks[6].data, 0), 45455u);
  // cHRM holds eight 4-byte values in the order of Chromaticity: the first is 31270 and the last
  // is 6000.
  ASSERT_EQ(chunks[7].data.size(), 32u);
  EXPECT_EQ(BE32(chunks[7].data, 0), 31270u);
  EXPECT_EQ(BE32(chunks[7].data, 28), 6000u);
  // SignificantBits 0x050607 is written low byte first, as 7, 6, 5.
  EXPECT_EQ(chunks[8].data, (std::vector<uint8_t>{7, 6, 5}));
  EXPECT_EQ(chunks[9].data, (std::vector<uint8_t>{255, 0, 0, 0, 255, 0, 0, 0, 255, 9, 9, 9}));
  EXPECT_EQ(chunks[10].data, (std::vector<uint8_t>{2}));
  // tRNS gives index 3 alpha 0 and the indices before it 255. The chunk ends at the transparent
  // entry.
  EXPECT_EQ(chunks[11].data, (std::vector<uint8_t>{255, 255, 255, 0}));
  // pHYs: 3780 is 0x0EC4 and 2835 is 0x0B13, with unit byte 1, the metre.
  EXPECT_EQ(chunks[12].data, (std::vector<uint8_t>{0, 0, 0x0E, 0xC4, 0, 0, 0x0B, 0x13, 1}));

  // The values come back from our reader, and stay as they are when saved and loaded again.
  TKAUPNG back;
  LoadPng(back, file);
  // The reader appends CRLF to the comment text. Saving and loading again returns the same text,
  // so the CRLF is not doubled.
  EXPECT_EQ(back.Comment, "made by a test\r\n");
  TKAUPNG again;
  LoadPng(again, SaveToMemory(back));
  EXPECT_EQ(again.Comment, back.Comment);
  EXPECT_EQ(back.GifInfo, png.GifInfo);
  EXPECT_DOUBLE_EQ(back.Gamma, 0.45455);
  EXPECT_EQ(back.Chromaticity, png.Chromaticity);
  EXPECT_EQ(back.BackgroundColor, 0x01000002);
  // The transparent colour comes back as palette reference 0x01000003, the nearest index, not the
  // RGB value that was set.
  EXPECT_EQ(back.TransparentColor, 0x01000003);
  EXPECT_EQ(back.ResX, 3780);
  EXPECT_EQ(back.ResY, 2835);
  EXPECT_EQ(back.ResUnit, 1);
}

TEST(PngWriterChunks, ChunksAreWrittenOnlyUnderTheirConditions) {
  // Each case changes one property of a 4x3 noise picture, then checks one chunk: present with
  // exact data, or absent.
  struct Case {
    const char* name;
    void (*set)(TKAUPNG&);
    // Truecolour bKGD and tRNS hold 16-bit big-endian red, green and blue. Red is the value's low
    // byte, so 0x00332211 writes 0x11, 0x22, 0x33.
    const char* type;
    const char* keyword;            // of a tEXt chunk
    std::vector<uint8_t> expected;  // empty: no such chunk
  };
  // With WriteTime false, the writer uses TimeStamp instead of the clock. Second 60 is written,
  // while second 61 and an empty stamp write no tIME. For pixels per inch, 300 dpi becomes
  // Trunc(300 x 100 / 254 x 100) = 11811 = 0x2E23.
  const Case cases[] = {
      {"time record, second 60",
       [](TKAUPNG& p) { p.WriteTime = false, p.TimeStamp = {2024, 2, 29, 23, 59, 60}; },
       "tIME",
       "",
       {0x07, 0xE8, 2, 29, 23, 59, 60}},
      {"time record, second 61",
       [](TKAUPNG& p) { p.WriteTime = false, p.TimeStamp = {2024, 2, 29, 23, 59, 61}; },
       "tIME",
       "",
       {}},
      {"time record of a file without one",
       [](TKAUPNG& p) { p.WriteTime = false, p.TimeStamp = {}; },
       "tIME",
       "",
       {}},
      {"one-character comment",
       [](TKAUPNG& p) { p.Comment = "x"; },
       "tEXt",
       "Comment",
       {'C', 'o', 'm', 'm', 'e', 'n', 't', 0, 'x'}},
      {"empty comment", [](TKAUPNG& p) { p.Comment = ""; }, "tEXt", "Comment", {}},
      {"no gamma", [](TKAUPNG& p) { p.Gamma = 0; }, "gAMA", "", {}},
      {"gamma past the chunk's range", [](TKAUPNG& p) { p.Gamma = 1e9; }, "gAMA", "", {}},
      {"pixels per unit",
       [](TKAUPNG& p) { p.ResUnit = 0, p.ResX = 2, p.ResY = 1; },
       "pHYs",
       "",
       {0, 0, 0, 2, 0, 0, 0, 1, 0}},
      // 72 dpi: Trunc(72 x 100 / 254 x 100) = 2834 pixels per metre.
      {"pixels per inch",
       [](TKAUPNG& p) { p.ResUnit = 2, p.ResX = 72, p.ResY = 300; },
       "pHYs",
       "",
       {0, 0, 0x0B, 0x12, 0, 0, 0x2E, 0x23, 1}},
      {"unknown unit keeps the ratio",
       [](TKAUPNG& p) { p.ResUnit = 7, p.ResX = 5, p.ResY = 3; },
       "pHYs",
       "",
       {0, 0, 0, 5, 0, 0, 0, 3, 0}},
      {"no resolution",
       [](TKAUPNG& p) { p.ResUnit = 1, p.ResX = 0, p.ResY = 100; },
       "pHYs",
       "",
       {}},
      {"no chromaticity",
       [](TKAUPNG& p) { p.Chromaticity = {0, 0, 5, 5, 5, 5, 5, 5}; },
       "cHRM",
       "",
       {}},
      {"no GIF record",
       [](TKAUPNG& p) {
         // The first three fields are zero, so no gIFg chunk is written whatever the fourth holds.
         // Compare {1, 0, 0, 0}, which writes one.
         p.GifInfo = {0, 0, 0, 9};
       },
       "gIFg",
       "",
       {}},
      // Truecolour: 16-bit red, green, blue; a palette entry the bitmap does not have writes none.
      {"truecolour background",
       [](TKAUPNG& p) { p.BackgroundColor = 0x00332211; },
       "bKGD",
       "",
       {0, 0x11, 0, 0x22, 0, 0x33}},
      {"truecolour palette reference",
       [](TKAUPNG& p) { p.BackgroundColor = 0x01000001; },
       "bKGD",
       "",
       {}},
      {"truecolour transparent colour",
       [](TKAUPNG& p) { p.TransparentColor = 0x00030201; },
       "tRNS",
       "",
       {0, 1, 0, 2, 0, 3}},
      {"grey background: luminance",
       [](TKAUPNG& p) { p.IsGrey = true, p.BackgroundColor = 0xFFFFFF; },
       "bKGD",
       "",
       {0, 255}},
      {"16-bit significant bits reduced to 8",
       [](TKAUPNG& p) { p.SignificantBits = 0x101010; },
       "sBIT",
       "",
       {8, 8, 8}},
      {"grey writes no significant bits",
       [](TKAUPNG& p) { p.IsGrey = true, p.SignificantBits = 0x050505; },
       "sBIT",
       "",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKAUPNG png;
    // A 24-bit picture, so truecolour rules apply unless a case sets IsGrey.
    Noise24(png, 4, 3);
    c.set(png);
    const std::vector<uint8_t> file = SaveToMemory(png);
    const std::vector<PngChunk> chunks = ParseChunks(file);
    const PngChunk* chunk = Find(chunks, c.type, c.keyword);
    if (c.expected.empty()) {
      EXPECT_EQ(chunk, nullptr);
    } else {
      ASSERT_NE(chunk, nullptr);
      EXPECT_EQ(chunk->data, c.expected);
    }
    EXPECT_EQ(chunks.back().type, "IEND");
    // Every variant, with or without its chunk, must still decode in libpng.
    EXPECT_TRUE(DecodeWithLibPng(file));
  }
}

TEST(PngWriterChunks, IdatSizeFrom256To100000) {
  TKAUPNG png;
  Noise24(png, 300, 200);
  // A size outside 256..100000 throws EKAUPNG with this message before any byte is written, so the
  // stream stays empty.
  for (int32_t size : {255, 100001, 0, -1}) {
    SCOPED_TRACE(size);
    png.IdatSize = size;
    TMemoryStream stream;
    try {
      png.SaveStream(stream);
      ADD_FAILURE() << "saved";
    } catch (const EKAUPNG& e) {
      EXPECT_STREQ(e.what(), "Write PNG Param: Err IDAT Size(min:256  max:100000)");
    }
    EXPECT_EQ(stream.Size(), 0);
  }
  for (int32_t size : {256, 1000, 100000}) {
    SCOPED_TRACE(size);
    png.IdatSize = size;
    const std::vector<uint8_t> file = SaveToMemory(png);
    const std::vector<PngChunk> chunks = ParseChunks(file);
    std::vector<size_t> sizes;
    for (const PngChunk& chunk : chunks)
      if (chunk.type == "IDAT") sizes.push_back(chunk.data.size());
    ASSERT_FALSE(sizes.empty());
    // Every IDAT but the last holds exactly IdatSize bytes. The last holds between 1 and IdatSize
    // bytes.
    for (size_t i = 0; i + 1 < sizes.size(); ++i) EXPECT_EQ(sizes[i], static_cast<size_t>(size));
    EXPECT_GT(sizes.back(), 0u);
    EXPECT_LE(sizes.back(), static_cast<size_t>(size));
    // 200 rows of 1 + 300 x 3 = 901 bytes.
    EXPECT_EQ(Inflated(chunks, 200 * 901).size(), 200u * 901u);
  }
}

// The compressed data of a stored-block stream fills its two IDAT chunks exactly: no empty IDAT
// follows, and the file still ends in IEND.
TEST(PngWriterChunks, DataFillingTheLastIdatExactlyStillEndsInIend) {
  TKAUPNG png;
  // 3 rows of 1 + 166 bytes: 501 bytes, stored as 2 + 5 + 501 + 4 = 512 bytes.
  Palette8(png, 166, 3);
  // Level 0 stores the data uncompressed, so the size is predictable: 2 zlib header bytes, 5 block
  // header bytes, 501 data bytes and 4 Adler-32 bytes make 512 = 2 x 256.
  png.CompressionLevel = 0;
  png.IdatSize = 256;
  const std::vector<uint8_t> file = SaveToMemory(png);
  const std::vector<PngChunk> chunks = ParseChunks(file);
  std::vector<size_t> sizes;
  for (const PngChunk& chunk : chunks)
    if (chunk.type == "IDAT") sizes.push_back(chunk.data.size());
  // Exactly two full IDATs, with no empty third one.
  EXPECT_EQ(sizes, (std::vector<size_t>{256, 256}));
  ASSERT_FALSE(chunks.empty());
  EXPECT_EQ(chunks.back().type, "IEND");
  EXPECT_TRUE(DecodeWithLibPng(file));
}

TEST(PngWriterChunks, ColourTypeFromFormatGreyAndMask) {
  struct Case {
    TPixelFormat format;
    bool grey;
    bool mask;
    uint8_t colorType;
    uint8_t depth;
  };
  // Masked palette and 4-bit grey pictures come out as types 3 and 0, without tRNS, so their mask
  // is dropped. Masked 8-bit and 15-bit grey pictures get type 4, and a masked 24-bit picture gets
  // type 6.
  const Case cases[] = {
      {TPixelFormat::pf8bit, false, true, 3, 8},   {TPixelFormat::pf8bit, true, true, 4, 8},
      {TPixelFormat::pf8bit, true, false, 0, 8},   {TPixelFormat::pf4bit, true, true, 0, 4},
      {TPixelFormat::pf1bit, false, false, 3, 1},  {TPixelFormat::pf24bit, false, true, 6, 8},
      {TPixelFormat::pf32bit, false, false, 2, 8}, {TPixelFormat::pf16bit, true, false, 0, 8},
      {TPixelFormat::pf15bit, true, true, 4, 8},
  };
  for (const Case& c : cases) {
    // The trace code is format x 100 + grey x 10 + mask.
    SCOPED_TRACE(static_cast<int>(c.format) * 100 + c.grey * 10 + c.mask);
    TKAUPNG png;
    MakeBitmap(png.MainBitmap(), c.format, 8, 8, kFour, [](int32_t y, std::span<uint8_t> row) {
      // Fills each row's bytes in whatever layout the format has. In 8-bit rows these are indices
      // 0 to 3 into kFour.
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * 7 + y) % 4);
    });
    // A mask that gives one index two alphas cannot become palette alpha.
    MakeBitmap(png.AlphaBitmap(), TPixelFormat::pf8bit, 8, 8, {},
               [](int32_t y, std::span<uint8_t> row) {
                 // The mask holds 255 minus alpha. At (3, 5) it holds 95, so the alpha is 160
                 // where the colour type carries alpha.
                 for (int32_t x = 0; x < 8; ++x) row[x] = static_cast<uint8_t>(x * 30 + y);
               });
    png.HasAlpha = c.mask;
    png.IsGrey = c.grey;
    const std::vector<uint8_t> file = SaveToMemory(png);
    const std::vector<PngChunk> chunks = ParseChunks(file);
    EXPECT_EQ(chunks[0].data[8], c.depth);
    EXPECT_EQ(chunks[0].data[9], c.colorType);
    // No case writes tRNS, including the masked palette cases.
    EXPECT_EQ(Find(chunks, "tRNS"), nullptr);
    const auto reference = DecodeWithLibPng(file);
    ASSERT_TRUE(reference);
    const bool alpha = c.colorType == 4 || c.colorType == 6;
    EXPECT_EQ(reference->picture.At(3, 5).a, alpha ? 255 - (3 * 30 + 5) : 255);
  }
}

// A palette picture's mask that gives every index one alpha (as a palette file with alpha loads)
// is written back as palette alpha.
TEST(PngWriterChunks, PaletteMaskOfOneAlphaPerIndexBecomesPaletteAlpha) {
  TKAUPNG png;
  Palette8(png, 8, 8);
  constexpr uint8_t kMask[4] = {0, 128, 0, 255};  // 255 minus alpha
  MakeBitmap(png.AlphaBitmap(), TPixelFormat::pf8bit, 8, 8, {},
             [&](int32_t y, std::span<uint8_t> row) {
               // The index is (x + y) mod 4, as in Palette8, so each index always meets the same
               // mask value.
               for (int32_t x = 0; x < 8; ++x) row[x] = kMask[(x + y) % 4];
             });
  png.HasAlpha = true;
  // With a mask present, tRNS comes from the mask: index 0 is written as 255 even though
  // TransparentColor points at it.
  png.TransparentColor = 0x01000000;
  const std::vector<uint8_t> file = SaveToMemory(png);
  const std::vector<PngChunk> chunks = ParseChunks(file);
  const PngChunk* alpha = Find(chunks, "tRNS");
  ASSERT_NE(alpha, nullptr);
  EXPECT_EQ(alpha->data, (std::vector<uint8_t>{255, 127, 255, 0}));
  TKAUPNG back;
  LoadPng(back, file);
  EXPECT_TRUE(back.HasAlpha);
  // Read back, the picture has alpha and its pixels, alpha included, match the original.
  EXPECT_EQ(PixelsOf(back).pixels, PixelsOf(png).pixels);
}

#ifdef TESSEL_PNGCHECK
// The fixture supplies PathOf, which gives file paths in a scratch directory.
class PngWriterPngcheck : public ScratchDirectoryTest {};

TEST_F(PngWriterPngcheck, AcceptsWhatTheWriterWrites) {
  struct Case {
    const char* name;
    TPixelFormat format;
    bool grey;
    bool mask;
    uint8_t interlace;
  };
  // The cases span truecolour, palette, grey and alpha colour types, several bit depths, and Adam7
  // interlacing.
  const Case cases[] = {
      {"rgb", TPixelFormat::pf24bit, false, false, 0},
      {"rgba_adam7", TPixelFormat::pf32bit, false, true, 1},
      {"palette", TPixelFormat::pf8bit, false, false, 0},
      {"palette4_adam7", TPixelFormat::pf4bit, false, false, 1},
      {"grey_alpha", TPixelFormat::pf8bit, true, true, 0},
      {"grey1", TPixelFormat::pf1bit, true, false, 1},
      {"rgb565", TPixelFormat::pf16bit, false, false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TKAUPNG png;
    MakeBitmap(png.MainBitmap(), c.format, 37, 21, kFour, [](int32_t y, std::span<uint8_t> row) {
      for (size_t i = 0; i < row.size(); ++i) row[i] = static_cast<uint8_t>((i * y + i) % 4);
    });
    MakeBitmap(png.AlphaBitmap(), TPixelFormat::pf8bit, 37, 21, {},
               [](int32_t y, std::span<uint8_t> row) {
                 for (int32_t x = 0; x < 37; ++x) row[x] = static_cast<uint8_t>(x * 5 + y);
               });
    png.HasAlpha = c.mask;
    png.IsGrey = c.grey;
    png.Interlace = c.interlace;
    png.FilterMode = 0;
    png.Comment = "checked";
    png.BackgroundColor = 0x00102030;
    png.ResUnit = 2;
    png.ResX = png.ResY = 96;
    png.SignificantBits = 0x08080808;
    const std::string path = PathOf(std::string(c.name) + ".png");
    png.SaveFile(path);
    // pngcheck -q prints only errors, and its output is discarded. Exit status 0 means the file
    // was accepted.
    const std::string command = std::string(TESSEL_PNGCHECK) + " -q " + path + " > /dev/null";
    EXPECT_EQ(std::system(command.c_str()), 0);
  }
}
#endif

}  // namespace
}  // namespace tessel::test
