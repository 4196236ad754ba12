// Loads that run out of memory end in the library's own exceptions: a host that catches their
// base class catches every failure of a load.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "support/AddressSpaceLimit.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/Stream.h"

namespace tessel::test {
namespace {

#if TESSEL_ADDRESS_LIMIT_TESTS

// A PNG with a comment of `textBytes` letters, made up as it is read rather than held.
class LongCommentStream : public TStream {
 public:
  explicit LongCommentStream(uint32_t textBytes) : textBytes_(textBytes) {
    std::vector<uint8_t> keyword = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
    front_ = BuildPng({Ihdr(1, 1, 8, 0)});
    const uint32_t length = textBytes + static_cast<uint32_t>(keyword.size());
    for (int shift : {24, 16, 8, 0}) front_.push_back(static_cast<uint8_t>(length >> shift));
    front_.insert(front_.end(), {'t', 'E', 'X', 't'});
    front_.insert(front_.end(), keyword.begin(), keyword.end());
    back_ = {0, 0, 0, 0};  // the CRC, which is not checked
    const std::vector<uint8_t> rest = SimplePng(Ihdr(1, 1, 8, 0), {{7}});
    back_.insert(back_.end(), rest.begin() + 33, rest.end());  // after signature and IHDR
  }

  int64_t Read(std::span<uint8_t> buffer) override {
    size_t done = 0;
    while (done < buffer.size() && position_ < Size()) {
      const int64_t middleEnd = static_cast<int64_t>(front_.size()) + textBytes_;
      size_t n = 1;
      if (position_ < static_cast<int64_t>(front_.size())) {
        buffer[done] = front_[static_cast<size_t>(position_)];
      } else if (position_ < middleEnd) {
        n = static_cast<size_t>(std::min<int64_t>(middleEnd - position_, buffer.size() - done));
        std::memset(buffer.data() + done, 'x', n);
      } else {
        buffer[done] = back_[static_cast<size_t>(position_ - middleEnd)];
      }
      done += n;
      position_ += static_cast<int64_t>(n);
    }
    return static_cast<int64_t>(done);
  }
  int64_t Write(std::span<const uint8_t>) override { return 0; }
  int64_t Seek(int64_t offset, SeekOrigin origin) override {
    if (origin == SeekOrigin::soBeginning) position_ = offset;
    if (origin == SeekOrigin::soCurrent) position_ += offset;
    if (origin == SeekOrigin::soEnd) position_ = Size() + offset;
    return position_;
  }
  int64_t Size() override {
    return static_cast<int64_t>(front_.size() + back_.size()) + textBytes_;
  }

 private:
  std::vector<uint8_t> front_;
  std::vector<uint8_t> back_;
  int64_t textBytes_;
  int64_t position_ = 0;
};

// Exits with 3 when the load ends in EOutOfMemory, 4 when it decodes, 1 on any other exception.
[[noreturn]] void LoadWithLittleMemory(TStream& stream) {
  LimitAddressSpace();
  TKAUPNG png;
  try {
    png.LoadStream(stream);
  } catch (const EOutOfMemory&) {
    std::exit(3);
  } catch (...) {
    std::exit(1);
  }
  std::exit(png.WidthOf() == 1 ? 4 : 5);
}

TEST(PngLowMemoryTest, TextLargerThanMemoryIsAnOutOfMemoryError) {
  LongCommentStream huge(0x70000000);
  EXPECT_EXIT(LoadWithLittleMemory(huge), ::testing::ExitedWithCode(3), "");
  // The same file with a short comment decodes under the same limit.
  LongCommentStream small(1000);
  EXPECT_EXIT(LoadWithLittleMemory(small), ::testing::ExitedWithCode(4), "");
}

#endif

}  // namespace
}  // namespace tessel::test
