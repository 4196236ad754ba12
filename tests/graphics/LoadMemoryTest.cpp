// Files whose sizes ask for more memory than there is: the load ends in the library's
// out-of-memory error, which a host catching the library's exception base class sees.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "support/AddressSpaceLimit.h"
#include "support/BmpWriter.h"
#include "support/LongStream.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/runtime/Exception.h"

namespace tessel::test {
namespace {

#if TESSEL_ADDRESS_LIMIT_TESTS
constexpr int64_t kThreeGiB = int64_t{3} << 30;

// Exits with 3 for EOutOfMemory, 4 for another of the library's errors, 5 for anything else.
[[noreturn]] void LoadWithLittleMemory(const std::function<void()>& load) {
  LimitAddressSpace();
  try {
    load();
  } catch (const EOutOfMemory&) {
    std::exit(3);
  } catch (const Exception&) {
    std::exit(4);
  } catch (...) {
    std::exit(5);
  }
  std::exit(6);
}

TEST(LoadMemoryDeathTest, IconFileLargerThanMemoryIsAnOutOfMemoryError) {
  const auto load = [] {
    LongStream stream({0, 0, 1, 0, 1, 0}, kThreeGiB);
    TIcon icon;
    icon.LoadStream(stream);
  };
  EXPECT_EXIT(LoadWithLittleMemory(load), ::testing::ExitedWithCode(3), "");
}

// Run-length data without a stated size runs to the end of the file, here past what memory holds.
TEST(LoadMemoryDeathTest, RunLengthBlockLargerThanMemoryIsAnOutOfMemoryError) {
  BmpFile file = RleBmp(RandomIndexed(8, 4, 16, 1), 8);
  file.sizeImage = 0;
  const auto load = [&file] {
    LongStream stream(Serialize(file), kThreeGiB);
    TBitmap bitmap;
    bitmap.LoadStream(stream);
  };
  EXPECT_EXIT(LoadWithLittleMemory(load), ::testing::ExitedWithCode(3), "");
}
#endif

}  // namespace
}  // namespace tessel::test
