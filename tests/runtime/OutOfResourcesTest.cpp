#include <gtest/gtest.h>

#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/LastError.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {
namespace {

// EOutOfResources quotes the system's text for the thread's last error, or the runtime's own text
// for exhausted resources when the system has none for it.
TEST(OutOfResourcesTest, QuotesTheLastErrorOrTheRuntimeText) {
  struct Case {
    uint32_t lastError;
    std::string expected;
  };
  const Case cases[] = {
      {ERROR_NOT_ENOUGH_MEMORY, "このコマンドを実行するのに十分な記憶域がありません。"},
      {ERROR_INVALID_PARAMETER, "パラメータが間違っています。"},
      {0xDEAD, ResStringUtf8(StringId::OutOfResources)},
  };
  for (const Case& c : cases) {
    SetLastError(c.lastError);
    try {
      OutOfResources();
    } catch (const EOutOfResources& e) {
      EXPECT_EQ(e.Message(), Utf8ToAnsi(c.expected)) << c.lastError;
    }
  }
  SetLastError(ERROR_SUCCESS);
}

}  // namespace
}  // namespace tessel
