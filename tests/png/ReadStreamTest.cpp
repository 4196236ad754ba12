// The buffered read stream under the PNG reader, over a memory stream (read in place) and over a
// stream that is not one (read through the window).

#include <gtest/gtest.h>

#include <png.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "png/KAUStream.h"
#include "png/PngPixels.h"
#include "support/LibPng.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// A stream over bytes that is not a memory stream, so the reader must go through its window.
class PlainStream : public TStream {
 public:
  explicit PlainStream(std::vector<uint8_t> data) : data_(std::move(data)) {}
  // Copies up to the buffer's size from the current position and counts each call that delivers at
  // least one byte; at or past the end it returns 0 without counting.
  int64_t Read(std::span<uint8_t> buffer) override {
    const auto n = std::min<int64_t>(static_cast<int64_t>(buffer.size()), Size() - position_);
    if (n <= 0) return 0;
    std::memcpy(buffer.data(), data_.data() + position_, static_cast<size_t>(n));
    position_ += n;
    ++reads;
    return n;
  }
  int64_t Write(std::span<const uint8_t>) override { return 0; }
  // The position is never clamped, so seeking past the end leaves later reads returning 0.
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    if (origin == SeekOrigin::soBeginning) position_ = offset;
    if (origin == SeekOrigin::soCurrent) position_ += offset;
    if (origin == SeekOrigin::soEnd) position_ = Size() + offset;
    return position_;
  }
  int64_t Size() override { return static_cast<int64_t>(data_.size()); }
  // Reads that delivered bytes, which lets a test tell direct reads from reads through the
  // reader's window.
  int reads = 0;

 private:
  std::vector<uint8_t> data_;
  int64_t position_ = 0;
};

// The byte at i is i * 7 + i / 256, so the pattern shifts every 256 bytes: byte 0 is 0 but byte
// 256 is 1793 mod 256 = 1, so misplaced reads show.
std::vector<uint8_t> Counting(size_t size) {
  std::vector<uint8_t> data(size);
  for (size_t i = 0; i < size; ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 256);
  return data;
}

// Bytes 1, 2, 3, 4 at `at` give 0x01020304.
uint32_t BigEndianAt(const std::vector<uint8_t>& data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
         static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

// Runs the same reads over both kinds of source.
template <typename Check>
void OverBothSources(const std::vector<uint8_t>& data, Check check) {
  {
    // Labels any failure inside with the kind of source being read.
    SCOPED_TRACE("memory stream");
    TMemoryStream memory(data);
    check(memory);
  }
  {
    SCOPED_TRACE("plain stream");
    PlainStream plain(data);
    check(plain);
  }
}

TEST(PngReadStream, EmptySourceEndsAtOnce) {
  OverBothSources({}, [](TStream& source) {
    TKAUCustomReadStream reader;
    // A size of 0 lets the reader take whatever follows the source's position, as the later tests
    // rely on.
    reader.Open(source, 0);
    EXPECT_TRUE(reader.EndOfData);
    EXPECT_EQ(reader.ReadLong(), 0);
    EXPECT_EQ(reader.ReadByte(), 0);
  });
  OverBothSources({1, 2, 3}, [](TStream& source) {
    // The source has bytes but none after its position, so Open must see no data at all.
    source.Seek(0, SeekOrigin::soEnd);
    TKAUCustomReadStream reader;
    reader.Open(source, 0);
    EXPECT_TRUE(reader.EndOfData);
  });
}

TEST(PngReadStream, IntegersAcrossTheWindowEdgeAreWhole) {
  const std::vector<uint8_t> data = Counting(3 * 65536 + 5);
  OverBothSources(data, [&](TStream& source) {
    TKAUCustomReadStream reader;
    reader.Open(source, 0);
    reader.Skip(65534);
    // After skipping 65534 bytes the long takes bytes 65534 to 65537, two on each side of 65536.
    EXPECT_EQ(static_cast<uint32_t>(reader.ReadLong()), BigEndianAt(data, 65534));
    // The position is 65538 here; skipping 65533 puts the word on bytes 131071 and 131072, astride
    // the next multiple of 65536.
    reader.Skip(65536 - 3);
    EXPECT_EQ(reader.ReadWord(), data[131071] << 8 | data[131072]);
    // Within the last window's worth of the data.
    reader.Skip(data.size() - 4 - reader.Position);
    EXPECT_EQ(static_cast<uint32_t>(reader.ReadLong()), BigEndianAt(data, data.size() - 4));
    // Reading exactly to the last byte does not set EndOfData; only the read past the end does,
    // and it returns 0.
    EXPECT_FALSE(reader.EndOfData);
    EXPECT_EQ(reader.ReadByte(), 0);
    EXPECT_TRUE(reader.EndOfData);
  });
}

TEST(PngReadStream, BlockReadsAreAllOrNothing) {
  const std::vector<uint8_t> data = Counting(200000);
  OverBothSources(data, [&](TStream& source) {
    TKAUCustomReadStream reader;
    reader.Open(source, 0);
    reader.Skip(10);
    std::vector<uint8_t> block(150000);
    reader.ReadBuf(block);
    EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin() + 10));
    // 200000 - 150010 = 49990 bytes remain, so this asks for 49991, one more than exists.
    std::vector<uint8_t> tooMuch(data.size() - reader.Position + 1, 0xEE);
    reader.ReadBuf(tooMuch);
    EXPECT_TRUE(reader.EndOfData);
    // A read that cannot be met in full leaves the buffer as it was, still all 0xEE.
    EXPECT_TRUE(std::all_of(tooMuch.begin(), tooMuch.end(), [](uint8_t b) { return b == 0xEE; }));
    reader.Close();
    // The failed read counts for nothing: Close leaves the source just after the 150010 bytes
    // actually consumed.
    EXPECT_EQ(source.Position(), 150010);
  });
  // Long reads skip the window for all but their last 64 KiB.
  PlainStream plain(data);
  TKAUCustomReadStream reader;
  reader.Open(plain, 0);
  std::vector<uint8_t> block(199000);
  reader.ReadBuf(block);
  EXPECT_TRUE(std::equal(block.begin(), block.end(), data.begin()));
  // 199000 bytes through windows of 65536 would take at least four source reads; three show the
  // bulk bypasses the window.
  EXPECT_EQ(plain.reads, 3);
}

TEST(PngReadStream, ZeroCountsStopReading) {
  TMemoryStream source(Counting(10));
  TKAUCustomReadStream reader;
  reader.Open(source, 0);
  reader.Skip(0);
  // A count of zero stops the reader: afterwards reads give 0 and the position stays at 0.
  EXPECT_TRUE(reader.Stopped);
  EXPECT_EQ(reader.ReadByte(), 0);
  EXPECT_EQ(reader.Position, 0);
}

TEST(PngReadStream, MacBinaryHeaderOnlyBeforeLongerData) {
  for (size_t size : {128, 129}) {
    std::vector<uint8_t> data = Counting(size);
    data[0] = 0;
    data[74] = 0;
    data[1] = 0x42;
    OverBothSources(data, [&](TStream& source) {
      TKAUCustomReadStream reader;
      reader.CheckMacBinary = true;
      reader.Open(source, 0);
      // With 129 bytes the header is found and skipped, so the first byte read is data[128]; with
      // 128 it is not, and the read gives data[0], which was set to 0.
      EXPECT_EQ(reader.MacBinaryFound, size > 128);
      EXPECT_EQ(reader.ReadByte(), size > 128 ? data[128] : 0);
    });
  }
}

TEST(PngReadStream, CloseLeavesTheSourceAfterWhatWasConsumed) {
  const std::vector<uint8_t> data = Counting(100000);
  OverBothSources(data, [&](TStream& source) {
    source.SetPosition(100);
    TKAUCustomReadStream reader;
    // The source is at 100 and the reader is limited to 5000 bytes from there.
    reader.Open(source, 5000);
    EXPECT_EQ(reader.DataSize, 5000);
    reader.ReadLong();
    reader.Skip(20);
    reader.Close();
    // A long and a skip of 20 consume 24 bytes, so Close puts the source at 100 + 24 however far
    // the reader had buffered ahead.
    EXPECT_EQ(source.Position(), 124);
  });
  // A size past the end of the source: the missing bytes are the source's read error.
  PlainStream plain(Counting(10));
  TKAUCustomReadStream reader;
  // Ten bytes cannot supply a size of 20, so Open fails with the source's read error for both
  // kinds of source.
  EXPECT_THROW(reader.Open(plain, 20), EReadError);
  TMemoryStream memory(Counting(10));
  EXPECT_THROW(reader.Open(memory, 20), EReadError);
}

TEST(PngReadStream, PictureLargerThanTheWindowReadsTheSameThroughAPlainStream) {
  const std::vector<uint8_t> file =
      EncodeWithLibPng(RandomPicture(300, 200, 3, true), PNG_COLOR_TYPE_RGB_ALPHA, 8, false);
  ASSERT_GT(file.size(), 3u * 65536);
  TKAUPNG fromMemory;
  LoadPng(fromMemory, file);
  // An offset of 5 fills the front with 0xAB, so a reader starting at 0 instead of the source's
  // position would fail to load.
  for (size_t offset : {0, 5}) {
    std::vector<uint8_t> data(offset, 0xAB);
    data.insert(data.end(), file.begin(), file.end());
    PlainStream source(data);
    source.SetPosition(static_cast<int64_t>(offset));
    TKAUPNG png;
    png.LoadStream(source);
    EXPECT_EQ(PixelsOf(png).pixels, PixelsOf(fromMemory).pixels);
    // Loading consumes exactly the file, leaving the source at the end of the data.
    EXPECT_EQ(source.Position(), static_cast<int64_t>(data.size()));
  }
}

TEST(PngReadStream, LoadReportsProgressFromStartToEnd) {
  std::vector<std::vector<uint8_t>> rows(50, std::vector<uint8_t>(10, 3));
  const std::vector<uint8_t> file = SimplePng(Ihdr(10, 50, 8, 0), rows);
  for (bool plain : {false, true}) {
    TKAUPNG png;
    std::vector<std::pair<TProgressStage, int>> reports;
    TPersistent* sender = nullptr;
    png.OnProgress = [&](TPersistent* s, TProgressStage stage, uint8_t percent, bool,
                         const platform::RECT&, const std::string&) {
      sender = s;
      reports.emplace_back(stage, percent);
    };
    if (plain) {
      PlainStream source(file);
      png.LoadStream(source);
      EXPECT_EQ(source.Position(), static_cast<int64_t>(file.size()));
    } else {
      LoadPng(png, file);
    }
    ASSERT_GE(reports.size(), 3u);
    // Progress arrives from the main bitmap, not from the PNG object itself.
    EXPECT_EQ(sender, &png.MainBitmap());
    EXPECT_EQ(reports.front(), std::make_pair(TProgressStage::psStarting, 0));
    EXPECT_EQ(reports.back(), std::make_pair(TProgressStage::psEnding, 100));
    // Percentages never go down between reports.
    for (size_t i = 1; i < reports.size(); ++i) EXPECT_LE(reports[i - 1].second, reports[i].second);
    // The handler lent to the main bitmap during the load is taken off again once loading ends.
    EXPECT_FALSE(png.MainBitmap().OnProgress);
  }
}

// Rows count toward the image data's share of progress by the rows of all seven passes, also of
// passes too narrow for a pixel: one pixel wide and 16 high, 16 of 30 rows carry pixels.
TEST(PngReadStream, Adam7ProgressCountsTheRowsOfEveryPass) {
  std::vector<std::vector<uint8_t>> rows(16, std::vector<uint8_t>(1, 9));
  const std::vector<uint8_t> file = SimplePng(Ihdr(1, 16, 8, 0, 1), rows);
  TKAUPNG png;
  std::vector<int> running;
  png.OnProgress = [&](TPersistent*, TProgressStage stage, uint8_t percent, bool,
                       const platform::RECT&, const std::string&) {
    if (stage == TProgressStage::psRunning) running.push_back(percent);
  };
  LoadPng(png, file);
  // The chunk walk reports up to 29 percent; the rows share the next 68 and report every fourth
  // row from the second: 29 + 68 x row / 30.
  std::vector<int> rowReports;
  for (int percent : running) {
    if (percent > 29) rowReports.push_back(percent);
  }
  // By truncation the values match rows 2, 6, 10 and 14: 29 + 136 / 30 = 33, 29 + 408 / 30 = 42,
  // 29 + 680 / 30 = 51 and 29 + 952 / 30 = 60.
  EXPECT_EQ(rowReports, (std::vector<int>{33, 42, 51, 60}));
}

}  // namespace
}  // namespace tessel::test
