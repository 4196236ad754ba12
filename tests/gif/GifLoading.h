/*
 * Loads GIF bytes from memory into a fresh picture. Every warning the picture reports is recorded,
 * and a GIFException is turned into a stored message instead of escaping. Tests then check the
 * error, the warnings and how far reading got in one result. FramePixels copies a frame's index
 * buffer for comparison.
 */
#pragma once
// Loading GIF bytes into a picture while collecting its warnings.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "support/GifMaker.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::test {

// The picture is created with the struct, so a load that throws still leaves a picture that can be
// inspected.
struct GifLoad {
  std::unique_ptr<TGIFPicture> picture = std::make_unique<TGIFPicture>();
  std::vector<std::string> warnings;
  std::string error;  // the message of the GIFException the load raised, if any
  int64_t endPosition = 0;
};

inline GifLoad LoadGif(const std::vector<uint8_t>& bytes) {
  GifLoad load;
  // Every warning must arrive at severity 1; any other severity fails the running test, but its
  // message is still recorded.
  load.picture->WarningHandler = [&warnings = load.warnings](TPersistent*, int32_t severity,
                                                             const std::string& message) {
    EXPECT_EQ(severity, 1);
    warnings.push_back(message);
  };
  TMemoryStream stream(bytes);
  try {
    load.picture->LoadStream(stream);
  } catch (const GIFException& e) {
    load.error = e.Message();
  }
  // The position is taken whether or not loading threw, so tests see where reading stopped.
  load.endPosition = stream.Position();
  return load;
}

inline std::vector<uint8_t> FramePixels(const TGIFSubImage& frame) {
  // Copies PixelCount bytes starting at the frame's pixel buffer, one index per pixel.
  return {frame.Pixels(), frame.Pixels() + frame.PixelCount()};
}

}  // namespace tessel::test
