#pragma once
// The thread's last system error: platform calls that fail set it, as the Windows calls they stand
// in for do.

#include <cstdint>
#include <string>

namespace tessel::platform {

constexpr uint32_t ERROR_SUCCESS = 0;
constexpr uint32_t ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr uint32_t ERROR_INVALID_PARAMETER = 87;
constexpr uint32_t ERROR_INVALID_DATA = 13;

void SetLastError(uint32_t code);
uint32_t GetLastError();
// The system's text for an error code, UTF-8; empty when the system has none.
std::string SystemErrorText(uint32_t code);

}  // namespace tessel::platform
