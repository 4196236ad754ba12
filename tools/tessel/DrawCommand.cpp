// tessel draw: what a host does with DrawGraphic, on a canvas of its own.

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "Commands.h"
#include "OutputFile.h"
#include "PngOutput.h"
#include "tessel/Tessel.h"
#include "tessel/graphics/Bitmap.h"

namespace tessel::tool {

namespace {

// Each entry pairs a long option with its short form, empty when it has none; only --output has
// one, -o.
constexpr std::array<OptionInfo, 5> kOptions = {
    OptionInfo{"--size", ""},       OptionInfo{"--rect", ""},     OptionInfo{"--columns", ""},
    OptionInfo{"--background", ""}, OptionInfo{"--output", "-o"},
};

// The output extensions draw accepts; OutputKindOf rejects any other, so the save at the end only
// has to tell PNG from BMP.
constexpr std::array<OutputKind, 2> kOutputKinds = {OutputKind::kBmp, OutputKind::kPng};

// Several files share the canvas as a grid of equal cells, filled row by row; each picture is
// drawn inside its cell with a margin of a sixteenth of the cell's smaller side.
std::vector<platform::RECT> GridCells(Size size, size_t count, int32_t columns) {
  // Rows round up so every file gets a cell: 5 files in 3 columns give (5 + 2) / 3 = 2 rows, the
  // second row holding two pictures and one empty cell.
  const int32_t rows = static_cast<int32_t>((count + columns - 1) / columns);
  // Integer division drops leftover pixels at the right and bottom edges. On a 400x300 canvas with
  // 3 columns and 2 rows, cells are 133x150 and the margin is 133 / 16 = 8.
  const int32_t cellWidth = size.width / columns;
  const int32_t cellHeight = size.height / rows;
  const int32_t margin = std::min(cellWidth, cellHeight) / 16;
  std::vector<platform::RECT> cells;
  for (size_t i = 0; i < count; ++i) {
    // Index i sits in column i % columns and row i / columns; with the numbers above, i = 4 is
    // column 1, row 1, giving the rectangle 141,158 to 258,292.
    const int32_t left = static_cast<int32_t>(i % columns) * cellWidth;
    const int32_t top = static_cast<int32_t>(i / columns) * cellHeight;
    cells.push_back(
        {left + margin, top + margin, left + cellWidth - margin, top + cellHeight - margin});
  }
  return cells;
}

int RunDraw(const ParsedArguments& arguments) {
  const std::vector<std::string>& fileNames = arguments.positionals;
  // --size is required, and the --rect and --columns combinations are checked against the file
  // count before anything is drawn, so a wrong combination fails as a usage error without writing
  // output.
  const Size size = ParseSize("--size", arguments.Require("--size"));
  const auto rectText = arguments.Find("--rect");
  const auto columnsText = arguments.Find("--columns");
  if (fileNames.size() > 1 && rectText) throw UsageError("--rect takes one FILE");
  if (fileNames.size() == 1 && columnsText) throw UsageError("--columns takes several FILEs");
  // The default grid is as square as the count allows: 5 files give ceil(sqrt 5) = 3 columns. It
  // is only used when there are several files.
  const int32_t defaultColumns =
      static_cast<int32_t>(std::ceil(std::sqrt(static_cast<double>(fileNames.size()))));
  const int32_t columns =
      columnsText ? ParseIntIn("--columns", *columnsText, 1, 1000) : defaultColumns;
  // Without --rect a single file fills the whole canvas; a grid uses its own cells and never this
  // rectangle.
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
  // The canvas is filled before any drawing, so whatever a picture leaves undrawn, including the
  // margins between grid cells, shows the background colour.
  canvas.Canvas().brush.color = background;
  canvas.Canvas().FillRect({0, 0, size.width, size.height});
  if (fileNames.size() == 1) {
    DrawGraphic(&canvas.Canvas(), rect.left, rect.top, rect.right, rect.bottom,
                fileNames[0].c_str());
  } else {
    const std::vector<platform::RECT> cells = GridCells(size, fileNames.size(), columns);
    for (size_t i = 0; i < fileNames.size(); ++i) {
      DrawGraphic(&canvas.Canvas(), cells[i].left, cells[i].top, cells[i].right, cells[i].bottom,
                  fileNames[i].c_str());
    }
  }
  // PNG goes through the tool's PNG writer with default options; the other branch can only be BMP,
  // written in the bitmap's own stream format.
  if (outputKind == OutputKind::kPng) {
    SavePngFile(canvas, nullptr, PngOptions{}, output);
  } else {
    SaveGraphicFile(canvas, output);
  }
  return 0;
}

}  // namespace

// Registers draw under its name, with its summary, usage line, help text, option table, file
// argument and RunDraw as its action.
const Command kDrawCommand{
    "draw",
    "draw a picture file into a rectangle of a new canvas and save the canvas",
    "draw FILE... --size WxH [--rect L,T,R,B | --columns N] [--background RRGGBB] "
    "-o OUT.bmp|OUT.png",
    "Makes a 24-bit canvas of the given size filled with the background colour, draws FILE\n"
    "into the rectangle with DrawGraphic (stretched to fit; the colour of a bitmap's top-left\n"
    "pixel is transparent, icons draw through their mask) and writes the canvas as a 24-bit\n"
    "BMP or PNG file, by the output's extension. Several files share the canvas as a grid of\n"
    "equal cells, row by row, each drawn inside its cell with a small margin.\n"
    "\n"
    "options:\n"
    "  --size WxH             canvas size in pixels\n"
    "  --rect L,T,R,B         where to draw: left, top, right, bottom (default: the whole\n"
    "                         canvas; one FILE only)\n"
    "  --columns N            grid columns for several files (default: the square root of\n"
    "                         their number, rounded up)\n"
    "  --background RRGGBB    canvas colour in hex (default FFFFFF)\n"
    "  -o, --output OUT       the file to write, .bmp or .png\n"
    "  -h, --help             show this help\n",
    kOptions,
    kFileArgument,
    &RunDraw,
    true,
};

}  // namespace tessel::tool
