// Saving PNG when things go wrong, and the graphic's side of saving: destinations that refuse
// bytes, a picture with nothing to write, files left behind, progress, the output buffer, and
// SameContent across a second boundary.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "png/KAUWriteStream.h"
#include "png/PngPixels.h"
#include "png/WrittenPng.h"
#include "support/LibPng.h"
#include "support/ScratchDirectoryTest.h"
#include "support/TestPicture.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/FileStream.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {
namespace {

// Takes `room` bytes, then refuses every byte; records the size of every write.
class RefusingStream : public TStream {
 public:
  explicit RefusingStream(int64_t room) : room_(room) {}
  int64_t Read(std::span<uint8_t>) override { return 0; }
  int64_t Write(std::span<const uint8_t> buffer) override {
    writes.push_back(buffer.size());
    const int64_t taken = std::min<int64_t>(room_, static_cast<int64_t>(buffer.size()));
    room_ -= taken;
    written_ += taken;
    return taken;
  }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    return origin == SeekOrigin::soBeginning ? offset : written_ + offset;
  }
  std::vector<size_t> writes;

 private:
  int64_t room_;
  int64_t written_ = 0;
};

void Noise(TKAUPNG& png, int32_t width, int32_t height) {
  const Picture noise = RandomPicture(width, height, 2, true);
  MakeBitmap(png.MainBitmap(), TPixelFormat::pf32bit, width, height, {},
             [&](int32_t y, std::span<uint8_t> row) {
               for (int32_t x = 0; x < width; ++x) {
                 const Rgba& c = noise.At(x, y);
                 row[4 * x] = c.b;
                 row[4 * x + 1] = c.g;
                 row[4 * x + 2] = c.r;
               }
             });
  MakeBitmap(png.AlphaBitmap(), TPixelFormat::pf8bit, width, height, {},
             [&](int32_t y, std::span<uint8_t> row) {
               for (int32_t x = 0; x < width; ++x) row[x] = noise.At(x, y).a;
             });
  png.HasAlpha = true;
}

// Every amount of room short of the whole file ends in the stream's write error; the leak check
// of the sanitizer build proves the deflater and row block are given back on each of them.
TEST(PngWriterFailure, DestinationThatRefusesBytesRaisesItsWriteError) {
  TKAUPNG png;
  Noise(png, 300, 200);
  png.Interlace = 1;
  png.FilterMode = 0;
  const size_t whole = SaveToMemory(png).size();
  ASSERT_GT(whole, 200000u);
  for (int64_t room : {int64_t{0}, int64_t{10}, int64_t{65535}, int64_t{100000},
                       static_cast<int64_t>(whole) - 1}) {
    SCOPED_TRACE(room);
    RefusingStream stream(room);
    EXPECT_THROW(png.SaveStream(stream), EWriteError);
  }
  RefusingStream enough(static_cast<int64_t>(whole));
  EXPECT_NO_THROW(png.SaveStream(enough));
}

class PngWriterFile : public ScratchDirectoryTest {};

TEST_F(PngWriterFile, FullDiskRaisesAndLeavesTheDeviceAlone) {
  struct stat before {};
  ASSERT_EQ(stat("/dev/full", &before), 0);
  TKAUPNG png;
  Noise(png, 40, 30);
  {
    TFileStream full("/dev/full", fmCreate);
    EXPECT_THROW(png.SaveStream(full), EWriteError);
  }
  EXPECT_THROW(png.SaveFile("/dev/full"), EWriteError);
  struct stat after {};
  ASSERT_EQ(stat("/dev/full", &after), 0);
  EXPECT_TRUE(S_ISCHR(after.st_mode));
  EXPECT_EQ(after.st_rdev, before.st_rdev);
}

TEST_F(PngWriterFile, FailedSaveLeavesNoFileBehind) {
  const std::string path = PathOf("picture.png");
  TKAUPNG empty;
  try {
    empty.SaveFile(path);
    ADD_FAILURE() << "saved";
  } catch (const EKAUPNG& e) {
    EXPECT_STREQ(e.what(), "Write Image (PNG): Empty Image");
  }
  EXPECT_FALSE(std::filesystem::exists(path));

  // An old file of the name is gone too: what was left of it would look like a picture.
  TKAUPNG png;
  Noise(png, 8, 8);
  png.SaveFile(path);
  ASSERT_TRUE(std::filesystem::exists(path));
  png.IdatSize = 255;
  EXPECT_THROW(png.SaveFile(path), EKAUPNG);
  EXPECT_FALSE(std::filesystem::exists(path));

  png.IdatSize = 256;
  png.SaveFile(path);
  TKAUPNG back;
  back.LoadFile(path);
  EXPECT_EQ(PixelsOf(back).pixels, PixelsOf(png).pixels);
}

TEST(PngWriterFailure, EmptyPictureWritesNothing) {
  TKAUPNG png;
  TMemoryStream stream;
  EXPECT_THROW(png.SaveStream(stream), EKAUPNG);
  EXPECT_EQ(stream.Size(), 0);
  // Stored form data of an empty picture are nothing, as before.
  png.WriteStoredData(stream);
  EXPECT_EQ(stream.Size(), 0);
}

TEST(PngWriterFailure, ProgressRunsFromStartToEndThroughTheGraphic) {
  TKAUPNG png;
  Noise(png, 64, 64);
  png.Interlace = 1;
  bool mainHeard = false;
  png.MainBitmap().OnProgress = [&](TPersistent*, TProgressStage, uint8_t, bool,
                                    const platform::RECT&,
                                    const std::string&) { mainHeard = true; };
  std::vector<std::pair<TProgressStage, int>> reports;
  png.OnProgress = [&](TPersistent* sender, TProgressStage stage, uint8_t percent, bool,
                       const platform::RECT&, const std::string&) {
    EXPECT_EQ(sender, &png.MainBitmap());
    reports.emplace_back(stage, percent);
  };
  SaveToMemory(png);
  ASSERT_GE(reports.size(), 3u);
  EXPECT_EQ(reports.front(), std::make_pair(TProgressStage::psStarting, 0));
  EXPECT_EQ(reports.back(), std::make_pair(TProgressStage::psEnding, 100));
  for (size_t i = 1; i < reports.size(); ++i) EXPECT_LT(reports[i - 1].second, reports[i].second);
  EXPECT_FALSE(mainHeard);
  EXPECT_TRUE(png.MainBitmap().OnProgress);
}

// Blocks below 65520 bytes gather in the buffer, which is handed on before it would pass 65535
// bytes; larger blocks go straight through after what was gathered.
TEST(PngWriterFailure, OutputBufferAndItsBypass) {
  struct Case {
    std::vector<size_t> blocks;
    std::vector<size_t> writes;  // as the destination sees them, the final flush included
  };
  const Case cases[] = {
      {{65519}, {65519}},      {{65520}, {65520}},           {{10, 65520}, {10, 65520}},
      {{65000, 535}, {65535}}, {{65000, 536}, {65000, 536}}, {{4, 4, 100000, 4}, {8, 100000, 4}},
  };
  for (const Case& c : cases) {
    RefusingStream stream(1 << 30);
    TKAUCustomWriteStream writer;
    writer.Open(stream);
    for (size_t size : c.blocks) writer.WriteBuf(std::vector<uint8_t>(size, 7));
    writer.Flush();
    EXPECT_EQ(stream.writes, c.writes);
    size_t total = 0;
    for (size_t size : c.blocks) total += size;
    EXPECT_EQ(writer.Total, static_cast<int64_t>(total));
  }
  // An empty block stops the stream.
  RefusingStream stream(100);
  TKAUCustomWriteStream writer;
  writer.Open(stream);
  writer.WriteBuf({});
  writer.WriteLong(0x01020304);
  writer.Flush();
  EXPECT_TRUE(writer.Stopped);
  EXPECT_TRUE(stream.writes.empty());
}

TEST(PngWriterFailure, SameContentOfTwoPictures) {
  TKAUPNG a;
  Noise(a, 20, 10);
  TKAUPNG b;
  b.CopyFrom(&a);
  EXPECT_TRUE(a.SameContent(&b));
  b.Comment = "another";
  EXPECT_FALSE(a.SameContent(&b));
  b.Comment = a.Comment;
  b.MainBitmap().ScanLine(3)[5] ^= 1;
  EXPECT_FALSE(a.SameContent(&b));
  TKAUPNG empty;
  TKAUPNG otherEmpty;
  EXPECT_FALSE(a.SameContent(&empty));
  EXPECT_TRUE(empty.SameContent(&otherEmpty));
}

// The stored data carry the time of writing. Here the clock passes a second between the two
// pictures' data; equal pictures are still the same.
TEST(PngWriterFailure, SameContentAcrossASecondBoundary) {
  TKAUPNG a;
  Noise(a, 20, 10);
  TKAUPNG b;
  b.CopyFrom(&a);
  a.MainBitmap().OnProgress = [](TPersistent*, TProgressStage stage, uint8_t, bool,
                                 const platform::RECT&, const std::string&) {
    if (stage != TProgressStage::psEnding) return;
    const std::time_t now = std::time(nullptr);
    while (std::time(nullptr) == now) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  };
  EXPECT_TRUE(a.SameContent(&b));
}

}  // namespace
}  // namespace tessel::test
