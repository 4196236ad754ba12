// A host that knows Tessel only as installed: it draws a picture file into a canvas of its own and
// catches the library's failures by their common base class.
//
// tessel_consumer PICTURE.bmp BAD.bmp: PICTURE is samples/tessel.bmp, BAD a file that is not a
// bitmap. Exits 0 when both behave.

#include <cstdio>

#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/runtime/Exception.h"

namespace {

constexpr tessel::platform::COLORREF kWhite = tessel::platform::RGB(255, 255, 255);

bool Expect(bool condition, const char* what) {
  if (!condition) std::fprintf(stderr, "tessel_consumer: %s\n", what);
  return condition;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: tessel_consumer PICTURE.bmp BAD.bmp\n");
    return 2;
  }

  // The sample is 256 x 192 on a magenta ground, its top-left colour, which stays transparent.
  tessel::TBitmap canvas;
  canvas.SetPixelFormat(tessel::TPixelFormat::pf24bit);
  canvas.SetSize(256, 192);
  canvas.Canvas().brush.color = kWhite;
  canvas.Canvas().FillRect({0, 0, 256, 192});
  DrawGraphic(&canvas.Canvas(), 0, 0, 256, 192, argv[1]);
  bool ok = Expect(canvas.Canvas().Pixel(0, 0) == kWhite, "the transparent ground was drawn");
  ok &= Expect(canvas.Canvas().Pixel(128, 96) == tessel::platform::RGB(255, 254, 150),
               "the middle cell is not the sample's yellow");

  const char* raised = nullptr;
  try {
    DrawGraphic(&canvas.Canvas(), 0, 0, 256, 192, argv[2]);
  } catch (const tessel::Exception& e) {
    raised = e.ClassName();
    ok &= Expect(dynamic_cast<const tessel::EInvalidGraphic*>(&e) != nullptr,
                 "a file that is not a bitmap raised something other than EInvalidGraphic");
  }
  ok &= Expect(raised != nullptr, "a file that is not a bitmap raised nothing");
  if (ok) std::printf("drew the sample and caught %s\n", raised);
  return ok ? 0 : 1;
}
