#pragma once
// PNG images inside icon files, as current icon files keep their largest images.

#include <cstdint>
#include <memory>
#include <span>

#include "tessel/platform/Icon.h"

namespace tessel::png {

// A 32-bit icon with alpha (from the alpha channel, or from a single transparent colour) and an
// AND mask that is set where the alpha is 0; null for data that is not a usable PNG.
std::unique_ptr<platform::Icon> DecodePngIcon(std::span<const uint8_t> data);

}  // namespace tessel::png
