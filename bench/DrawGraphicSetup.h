// What the DrawGraphic benchmarks hand to the call: a file it reads by name and the canvas a host
// would pass.
#pragma once

#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string>

#include "tessel/graphics/Bitmap.h"

// A file in the temporary folder, named after the benchmark and the process so that runs side by
// side do not meet; written whole on construction, removed on destruction.
class ScratchFile {
 public:
  ScratchFile(const std::string& stem, const std::string& extension, std::span<const uint8_t> bytes)
      : path_((std::filesystem::temp_directory_path() /
               (stem + "-" + std::to_string(::getpid()) + extension))
                  .string()) {
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }
  ~ScratchFile() { std::filesystem::remove(path_); }
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The canvas a host would hand over: 24 bits, filled before the first call.
inline void PrepareHostCanvas(tessel::TBitmap& canvas, int32_t width, int32_t height) {
  canvas.SetPixelFormat(tessel::TPixelFormat::pf24bit);
  canvas.SetSize(width, height);
  canvas.Canvas().brush.color = tessel::platform::RGB(0x30, 0x80, 0xC0);
  canvas.Canvas().FillRect({0, 0, width, height});
}
