// Loads that run out of memory end in the library's own exceptions: a host that catches their
// base class catches every failure of a load.

#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "support/AddressSpaceLimit.h"
#include "support/LongStream.h"
#include "support/PngBuilder.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/Exception.h"

namespace tessel::test {
namespace {

#if TESSEL_ADDRESS_LIMIT_TESTS

// A PNG with a comment of `textBytes` letters, made up as it is read rather than held.
LongStream LongCommentStream(uint32_t textBytes) {
  const std::vector<uint8_t> keyword = {'C', 'o', 'm', 'm', 'e', 'n', 't', 0};
  std::vector<uint8_t> head = BuildPng({Ihdr(1, 1, 8, 0)});
  const uint32_t length = textBytes + static_cast<uint32_t>(keyword.size());
  for (int shift : {24, 16, 8, 0}) head.push_back(static_cast<uint8_t>(length >> shift));
  head.insert(head.end(), {'t', 'E', 'X', 't'});
  head.insert(head.end(), keyword.begin(), keyword.end());
  std::vector<uint8_t> tail = {0, 0, 0, 0};  // the CRC, which is not checked
  const std::vector<uint8_t> rest = SimplePng(Ihdr(1, 1, 8, 0), {{7}});
  tail.insert(tail.end(), rest.begin() + 33, rest.end());  // after signature and IHDR
  const int64_t size = static_cast<int64_t>(head.size() + tail.size()) + textBytes;
  return LongStream(std::move(head), size, 'x', std::move(tail));
}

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
  LongStream huge = LongCommentStream(0x70000000);
  EXPECT_EXIT(LoadWithLittleMemory(huge), ::testing::ExitedWithCode(3), "");
  // The same file with a short comment decodes under the same limit.
  LongStream small = LongCommentStream(1000);
  EXPECT_EXIT(LoadWithLittleMemory(small), ::testing::ExitedWithCode(4), "");
}

#endif

}  // namespace
}  // namespace tessel::test
