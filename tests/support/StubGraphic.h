#pragma once
// A picture class for tests to derive from: an empty picture whose every operation does nothing,
// so that a test overrides only what it looks at (and names its class).

#include <cstdint>
#include <vector>

#include "tessel/graphics/Graphic.h"

namespace tessel::test {

class StubGraphic : public TGraphic {
 public:
  void Render(TCanvas&, const platform::RECT&) override {}
  bool IsEmpty() override { return true; }
  int32_t HeightOf() override { return 0; }
  int32_t WidthOf() override { return 0; }
  void ResizeHeight(int32_t) override {}
  void ResizeWidth(int32_t) override {}
  void LoadStream(TStream&) override {}
  void SaveStream(TStream&) override {}
  void LoadClipboard(uint32_t, const std::vector<uint8_t>*, platform::HPALETTE) override {}
  void SaveClipboard(uint32_t&, std::vector<uint8_t>&, platform::HPALETTE&) override {}
};

}  // namespace tessel::test
