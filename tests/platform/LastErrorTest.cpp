/*
 * Checks that the last-error value is kept per thread, and that system error texts come back in
 * Japanese, with an empty string for an unknown code.
 */
#include "tessel/platform/LastError.h"

#include <gtest/gtest.h>

#include <thread>

namespace tessel::platform {
namespace {

TEST(PlatformLastError, IsPerThread) {
  SetLastError(ERROR_INVALID_DATA);
  uint32_t seenByOther = 1;
  std::thread other([&seenByOther] {
    seenByOther = GetLastError();
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  });
  other.join();
  // A new thread starts at ERROR_SUCCESS, and the value it sets does not reach this thread.
  EXPECT_EQ(seenByOther, ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), ERROR_INVALID_DATA);
}

TEST(PlatformLastError, SystemTextsAreJapanese) {
  EXPECT_EQ(SystemErrorText(ERROR_NOT_ENOUGH_MEMORY),
            "このコマンドを実行するのに十分な記憶域がありません。");
  EXPECT_EQ(SystemErrorText(ERROR_INVALID_PARAMETER), "パラメータが間違っています。");
  EXPECT_EQ(SystemErrorText(ERROR_INVALID_DATA), "データが無効です。");
  EXPECT_EQ(SystemErrorText(0xDEAD), "");
}

}  // namespace
}  // namespace tessel::platform
