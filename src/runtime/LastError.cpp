/*
 * Keeps one error code per thread, which SetLastError stores and GetLastError reads back, starting
 * at ERROR_SUCCESS on every thread. SystemErrorText maps four known codes to message text and
 * gives an empty string for any other code.
 */
#include "tessel/runtime/LastError.h"

namespace tessel {

namespace {
thread_local uint32_t lastError = ERROR_SUCCESS;
}  // namespace

void SetLastError(uint32_t code) {
  lastError = code;
}

uint32_t GetLastError() {
  return lastError;
}

std::string SystemErrorText(uint32_t code) {
  switch (code) {
    case ERROR_SUCCESS:
      return "この操作を正しく終了しました。";
    case ERROR_NOT_ENOUGH_MEMORY:
      return "このコマンドを実行するのに十分な記憶域がありません。";
    case ERROR_INVALID_DATA:
      return "データが無効です。";
    case ERROR_INVALID_PARAMETER:
      return "パラメータが間違っています。";
    default:
      return {};
  }
}

}  // namespace tessel
