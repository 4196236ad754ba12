#pragma once
// The thread's last system error and the system's texts for its codes. The runtime keeps them so
// that its out-of-resources error can quote the failure a lower-level call recorded; the platform
// layer sets and reads them through tessel/platform/LastError.h.

#include <cstdint>
#include <string>

#include "tessel/Export.h"

namespace tessel {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_DATA = 13;

TESSEL_API void SetLastError(uint32_t code);
TESSEL_API uint32_t GetLastError();
// The system's text for an error code, UTF-8; empty when the system has none.
TESSEL_API std::string SystemErrorText(uint32_t code);

}  // namespace tessel
