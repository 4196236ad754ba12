/*
 * Runs stb_image over a buffer or a file and copies the result into an StbPixels, asking for four
 * channels so that every file comes out as RGBA whatever it stores.
 */
#include "support/StbImage.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

namespace tessel::test {

namespace {

std::optional<StbPixels> Take(stbi_uc* data, int width, int height) {
  if (data == nullptr) return std::nullopt;
  StbPixels pixels{width, height, {}};
  // Four bytes a pixel because four channels were requested; stb's buffer is freed once copied.
  pixels.rgba.assign(data, data + static_cast<size_t>(width) * height * 4);
  stbi_image_free(data);
  return pixels;
}

}  // namespace

std::optional<StbPixels> LoadWithStb(std::span<const uint8_t> bytes) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* data = stbi_load_from_memory(bytes.data(), static_cast<int>(bytes.size()), &width,
                                        &height, &channels, 4);
  return Take(data, width, height);
}

std::optional<StbPixels> LoadWithStb(const std::string& path) {
  int width = 0;
  int height = 0;
  int channels = 0;
  stbi_uc* data = stbi_load(path.c_str(), &width, &height, &channels, 4);
  return Take(data, width, height);
}

}  // namespace tessel::test
