#pragma once
// Decoding with stb_image, the independent decoder tests compare against.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace tessel::test {

struct StbPixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;  // top row first, 4 bytes a pixel
};

// Nothing when stb_image refuses the data.
std::optional<StbPixels> LoadWithStb(std::span<const uint8_t> bytes);
std::optional<StbPixels> LoadWithStb(const std::string& path);

}  // namespace tessel::test
