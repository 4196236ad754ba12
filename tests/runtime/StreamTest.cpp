/*
 * Checks the memory and file streams: a memory stream's reads, writes and seeks, including a write
 * past the end that grows the buffer. It also checks the message of a failed file open, which
 * names the normalised absolute path, and a file written by a file stream and read back through a
 * memory stream.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tessel/runtime/Exception.h"
#include "tessel/runtime/FileStream.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {
namespace {

TEST(StreamTest, MemoryStreamReadsWritesAndSeeks) {
  TMemoryStream stream;
  const uint8_t data[] = {1, 2, 3, 4, 5};
  stream.WriteBuffer(data);
  EXPECT_EQ(stream.Size(), 5);
  stream.Seek(-2, SeekOrigin::soEnd);
  uint8_t two[2];
  stream.ReadBuffer(two);
  EXPECT_EQ(two[0], 4);
  EXPECT_EQ(two[1], 5);
  // At the end Read quietly returns 0, while ReadBuffer, which needs the whole count, throws.
  EXPECT_EQ(stream.Read(two), 0);
  EXPECT_THROW(stream.ReadBuffer(two), EReadError);
  // The position is 7 but the size is 5; writing there grows the stream to 12 and leaves bytes 5
  // and 6 as 0.
  stream.SetPosition(7);
  stream.WriteBuffer(data);
  EXPECT_EQ(stream.Size(), 12);
  EXPECT_EQ(stream.Memory()[6], 0);
  EXPECT_EQ(stream.Memory()[7], 1);
}

TEST(StreamTest, FileOpenErrorNamesTheExpandedPath) {
  const std::string missing = "no-such-dir/../missing-file.bmp";
  try {
    TFileStream stream(missing, fmOpenRead | fmShareDenyWrite);
    FAIL() << "opened a missing file";
  } catch (const EFOpenError& e) {
    // "no-such-dir/.." collapses, so the message shows the current directory joined with the file
    // name alone.
    const std::string expected = (std::filesystem::current_path() / "missing-file.bmp").string();
    EXPECT_EQ(e.Message(),
              "ファイル \"" + expected + "\". 指定されたファイルが見つかりません。 は開けません");
  }
}

TEST(StreamTest, FileStreamRoundTrip) {
  const std::string path =
      (std::filesystem::temp_directory_path() / "tessel-stream-test.bin").string();
  {
    TFileStream out(path, fmCreate);
    const uint8_t data[] = {9, 8, 7};
    out.WriteBuffer(data);
  }
  TMemoryStream in;
  in.LoadFromFile(path);
  ASSERT_EQ(in.Size(), 3);
  EXPECT_EQ(in.Memory()[2], 7);
  std::filesystem::remove(path);
}

}  // namespace
}  // namespace tessel
