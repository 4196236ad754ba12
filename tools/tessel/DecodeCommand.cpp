// tessel decode: a picture file's pixels as the library decodes them.

#include <array>
#include <iostream>

#include "Commands.h"
#include "DecodedPicture.h"
#include "OutputFile.h"
#include "PngOutput.h"
#include "tessel/graphics/Picture.h"

namespace tessel::tool {

namespace {

constexpr std::array<OptionInfo, 2> kOptions = {
    OptionInfo{"--output", "-o"},
    OptionInfo{"--mask", ""},
};

constexpr std::array<OutputKind, 2> kOutputKinds = {OutputKind::kBmp, OutputKind::kPng};

int RunDecode(const ParsedArguments& arguments) {
  const std::string& fileName = arguments.positionals[0];
  const std::string& output = arguments.Require("--output");
  const OutputKind outputKind = OutputKindOf("--output", output, kOutputKinds);
  const auto mask = arguments.Find("--mask");
  const OutputKind maskKind = mask ? OutputKindOf("--mask", *mask, kOutputKinds) : OutputKind::kBmp;

  TPicture picture;
  picture.LoadFromFile(fileName);
  TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->IsEmpty()) {
    std::cout << "empty picture\n";
    return 0;
  }
  DecodedPicture decoded = DecodePicture(*graphic);
  if (outputKind == OutputKind::kPng) {
    SavePngFile(*decoded.bitmap, decoded.transparency.get(), PngOptions{}, output);
  } else {
    SaveGraphicFile(*decoded.bitmap, output);
  }
  if (!mask) return 0;
  if (!decoded.transparency) {
    std::cout << graphic->ClassName() << " has no mask; " << *mask << " not written\n";
  } else if (maskKind == OutputKind::kPng) {
    SavePngFile(*decoded.transparency, nullptr, PngOptions{.grey = true}, *mask);
  } else {
    SaveGraphicFile(*decoded.transparency, *mask);
  }
  return 0;
}

}  // namespace

const Command kDecodeCommand{
    "decode",
    "load a picture file and write its pixels as a BMP or PNG file",
    "decode FILE -o OUT.bmp|OUT.png [--mask MASK.bmp|MASK.png]",
    "Loads FILE by its extension, copies the picture into a bitmap and writes it: a .bmp\n"
    "output in the bitmap's own pixel format, a .png output with the picture's transparency\n"
    "as its alpha channel (adaptive filters, zlib's default level). An icon is written as 32\n"
    "bits with its mask as alpha; a GIF gives its first frame on its logical screen over\n"
    "white. An empty picture writes nothing and prints \"empty picture\".\n"
    "\n"
    "options:\n"
    "  -o, --output OUT        the file to write, .bmp or .png\n"
    "  --mask MASK             also write the transparency as an 8-bit grey .bmp or .png: 255\n"
    "                          where the picture is transparent, 0 where it is opaque (pictures\n"
    "                          with a mask: icons, PNG files with alpha or a transparent colour,\n"
    "                          GIF files whose first frame leaves pixels transparent)\n"
    "  -h, --help              show this help\n",
    kOptions,
    kFileArgument,
    &RunDecode,
};

}  // namespace tessel::tool
