// DrawGraphic's metafile branch: a white bitmap of the metafile's size with the metafile played
// on it, whose white corner then makes white transparent.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/MetafileWriter.h"
#include "support/ScratchDirectoryTest.h"
#include "support/Surface.h"
#include "tessel/Tessel.h"
#include "tessel/runtime/Exception.h"

namespace tessel::test {
namespace {

using platform::COLORREF;
using platform::RECT;

constexpr COLORREF kRed = platform::RGB(220, 20, 30);

class DrawGraphicMetafileTest : public ScratchDirectoryTest {};

// A 100 x 100 pixel picture: a red square from 20 to 60 with a white hole from 30 to 40, the rest
// never painted.
std::vector<uint8_t> Emf() {
  EmfWriter emf;
  emf.CreateBrush(1, 0, kRed).Select(1).Select(0x80000008).Rectangle({20, 20, 60, 60});
  emf.Select(0x80000000).Rectangle({30, 30, 40, 40});
  return emf.Finish();
}

// The same picture as a placeable metafile: 100 units an inch at 96 pixels an inch, so units and
// pixels almost agree.
std::vector<uint8_t> Wmf() {
  WmfWriter wmf({0, 0, 104, 104}, 100, 3);
  wmf.CreatePen(5, 0, 0).Add(meta::kSelectObject, {0});
  wmf.CreateBrush(0, kRed).Add(meta::kSelectObject, {1}).Rectangle({21, 21, 62, 62});
  wmf.CreateBrush(0, platform::RGB(255, 255, 255)).Add(meta::kSelectObject, {2});
  wmf.Rectangle({31, 31, 42, 42});
  return wmf.Finish();
}

TEST_F(DrawGraphicMetafileTest, MetafileDrawsWithItsWhiteTransparent) {
  const struct {
    const char* name;
    std::vector<uint8_t> file;
  } cases[] = {{"picture.emf", Emf()}, {"picture.WMF", Wmf()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Surface surface(100, 100);
    const std::string path = Write(c.name, c.file);
    DrawGraphic(&surface.Canvas(), 0, 0, 100, 100, path.c_str());
    // Edges may fall a pixel either way as the frame is scaled; away from them the colours are
    // stated: red in the square, the host's background in the hole and outside.
    for (int32_t y = 0; y < 100; ++y) {
      for (int32_t x = 0; x < 100; ++x) {
        auto inside = [&](int32_t lo, int32_t hi) {
          return x >= lo + 2 && x < hi - 2 && y >= lo + 2 && y < hi - 2;
        };
        auto outside = [&](int32_t lo, int32_t hi) {
          return x < lo - 2 || x >= hi + 2 || y < lo - 2 || y >= hi + 2;
        };
        if (inside(30, 40) || outside(20, 60)) {
          ASSERT_EQ(surface.Pixel(x, y), Surface::Background(x, y)) << x << "," << y;
        } else if (inside(20, 60) && outside(30, 40)) {
          ASSERT_EQ(surface.Pixel(x, y), kRed) << x << "," << y;
        }
      }
    }
  }
}

TEST_F(DrawGraphicMetafileTest, BrokenMetafileRaisesAndDrawsNothing) {
  Surface surface(8, 8);
  std::vector<uint8_t> file = Emf();
  file[40] = 0;  // no signature: not an enhanced metafile, and not a placeable one
  const std::string path = Write("broken.emf", file);
  EXPECT_THROW(DrawGraphic(&surface.Canvas(), 0, 0, 8, 8, path.c_str()), EInvalidGraphic);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) EXPECT_EQ(surface.Pixel(x, y), Surface::Background(x, y));
  }
}

}  // namespace
}  // namespace tessel::test
