// tessel draw: what a host does with DrawGraphic, on a canvas of its own.

#include <array>

#include "Commands.h"
#include "OutputFile.h"
#include "PngOutput.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"

namespace tessel::tool {

namespace {

constexpr std::array<OptionInfo, 4> kOptions = {
    OptionInfo{"--size", ""},
    OptionInfo{"--rect", ""},
    OptionInfo{"--background", ""},
    OptionInfo{"--output", "-o"},
};

constexpr std::array<OutputKind, 2> kOutputKinds = {OutputKind::kBmp, OutputKind::kPng};

int RunDraw(const ParsedArguments& arguments) {
  const std::string& fileName = arguments.positionals[0];
  const Size size = ParseSize("--size", arguments.Require("--size"));
  const auto rectText = arguments.Find("--rect");
  const platform::RECT rect =
      rectText ? ParseRect("--rect", *rectText) : platform::RECT{0, 0, size.width, size.height};
  const auto backgroundText = arguments.Find("--background");
  const platform::COLORREF background =
      backgroundText ? ParseColor("--background", *backgroundText) : platform::RGB(255, 255, 255);
  const std::string& output = arguments.Require("--output");
  const OutputKind outputKind = OutputKindOf("--output", output, kOutputKinds);

  TBitmap canvas;
  canvas.SetPixelFormat(TPixelFormat::pf24bit);
  canvas.SetSize(size.width, size.height);
  canvas.Canvas().brush.color = background;
  canvas.Canvas().FillRect({0, 0, size.width, size.height});
  DrawGraphic(&canvas.Canvas(), rect.left, rect.top, rect.right, rect.bottom, fileName.c_str());
  if (outputKind == OutputKind::kPng) {
    SavePngFile(canvas, nullptr, PngOptions{}, output);
  } else {
    SaveGraphicFile(canvas, output);
  }
  return 0;
}

}  // namespace

const Command kDrawCommand{
    "draw",
    "draw a picture file into a rectangle of a new canvas and save the canvas",
    "draw FILE --size WxH [--rect L,T,R,B] [--background RRGGBB] -o OUT.bmp|OUT.png",
    "Makes a 24-bit canvas of the given size filled with the background colour, draws FILE\n"
    "into the rectangle with DrawGraphic (stretched to fit; the colour of a bitmap's top-left\n"
    "pixel is transparent, icons draw through their mask) and writes the canvas as a 24-bit\n"
    "BMP or PNG file, by the output's extension.\n"
    "\n"
    "options:\n"
    "  --size WxH             canvas size in pixels\n"
    "  --rect L,T,R,B         where to draw: left, top, right, bottom (default: the whole\n"
    "                         canvas)\n"
    "  --background RRGGBB    canvas colour in hex (default FFFFFF)\n"
    "  -o, --output OUT       the file to write, .bmp or .png\n"
    "  -h, --help             show this help\n",
    kOptions,
    kFileArgument,
    &RunDraw,
};

}  // namespace tessel::tool
