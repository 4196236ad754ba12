// tessel decode: a picture file's pixels as the library decodes them.

#include <array>
#include <iostream>

#include "BitmapOutput.h"
#include "Commands.h"
#include "IconPixels.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Picture.h"

namespace tessel::tool {

namespace {

constexpr std::array<OptionInfo, 2> kOptions = {
    OptionInfo{"--output", "-o"},
    OptionInfo{"--mask", ""},
};

// An icon cannot be copied into a bitmap, so its handle's pixels are written instead. A loaded,
// non-empty icon always has a handle (HandleOf raises when it cannot make one).
void WriteIcon(TIcon& icon, const std::string& output, const std::optional<std::string>& mask) {
  const IconPixels pixels = PixelsOf(*icon.HandleOf());
  TBitmap image;
  AssignBgra(image, pixels.width, pixels.height, pixels.bgra);
  SaveBitmapFile(image, output);
  if (mask) {
    TBitmap transparency;
    AssignGrey(transparency, pixels.width, pixels.height, TransparencyOf(pixels));
    SaveBitmapFile(transparency, *mask);
  }
}

int RunDecode(const ParsedArguments& arguments) {
  const std::string& fileName = arguments.positionals[0];
  const std::string& output = arguments.Require("--output");
  CheckOutputName("--output", output);
  const auto mask = arguments.Find("--mask");
  if (mask) CheckOutputName("--mask", *mask);

  TPicture picture;
  picture.LoadFromFile(fileName);
  TGraphic* graphic = picture.Graphic();
  if (!graphic || graphic->IsEmpty()) {
    std::cout << "empty picture\n";
    return 0;
  }
  if (graphic->ClassType().InheritsFrom(TIcon::StaticClass())) {
    WriteIcon(static_cast<TIcon&>(*graphic), output, mask);
    return 0;
  }
  TBitmap bitmap;
  bitmap.CopyFrom(graphic);
  SaveBitmapFile(bitmap, output);
  if (mask) std::cout << graphic->ClassName() << " has no mask; " << *mask << " not written\n";
  return 0;
}

}  // namespace

const Command kDecodeCommand{
    "decode",
    "load a picture file and write its pixels as a BMP file",
    "decode FILE -o OUT.bmp [--mask MASK.bmp]",
    "Loads FILE by its extension, copies the picture into a bitmap and writes the bitmap in\n"
    "its own pixel format. An icon is written as 32 bits with its mask as alpha. An empty\n"
    "picture writes nothing and prints \"empty picture\".\n"
    "\n"
    "options:\n"
    "  -o, --output OUT.bmp   the file to write\n"
    "  --mask MASK.bmp        also write the transparency as an 8-bit grey BMP: 255 where the\n"
    "                         picture is transparent, 0 where it is opaque (pictures with a\n"
    "                         mask: icons)\n"
    "  -h, --help             show this help\n",
    kOptions,
    1,
    &RunDecode,
};

}  // namespace tessel::tool
