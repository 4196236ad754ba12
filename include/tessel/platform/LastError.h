#pragma once
// The thread's last system error: platform calls that fail set it, as the Windows calls they stand
// in for do. The code and its texts live in the runtime, whose errors quote them.

#include "tessel/runtime/LastError.h"

namespace tessel::platform {

using tessel::ERROR_INVALID_DATA;
using tessel::ERROR_INVALID_PARAMETER;
using tessel::ERROR_NOT_ENOUGH_MEMORY;
using tessel::ERROR_SUCCESS;

using tessel::GetLastError;
using tessel::SetLastError;
using tessel::SystemErrorText;

}  // namespace tessel::platform
