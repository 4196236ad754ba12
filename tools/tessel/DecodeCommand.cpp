// tessel decode: a picture file's pixels as the library decodes them.

#include <array>
#include <iostream>
#include <vector>

#include "BitmapOutput.h"
#include "Commands.h"
#include "IconPixels.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/graphics/Picture.h"
#include "tessel/platform/Bitmap.h"
#include "tessel/png/KAUPNG.h"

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

// A PNG's transparency: its alpha mask as it is (255 minus alpha), or its single transparent colour
// as 255 on the pixels of that colour. False when it has neither.
bool WritePngMask(TKAUPNG& png, const std::string& mask) {
  if (png.HasAlpha) {
    SaveBitmapFile(png.AlphaBitmap(), mask);
    return true;
  }
  TBitmap& main = png.MainBitmap();
  if (!main.IsTransparent()) return false;
  const platform::COLORREF key = main.TransparentColor();
  const platform::Bitmap& surface = *main.HandleOf();
  std::vector<uint8_t> grey;
  grey.reserve(static_cast<size_t>(surface.width) * static_cast<size_t>(surface.height));
  for (int32_t y = 0; y < surface.height; ++y) {
    for (int32_t x = 0; x < surface.width; ++x)
      grey.push_back(platform::PixelColor(surface, x, y) == key ? 255 : 0);
  }
  TBitmap transparency;
  AssignGrey(transparency, surface.width, surface.height, grey);
  SaveBitmapFile(transparency, mask);
  return true;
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
  if (auto* metafile = dynamic_cast<TMetafile*>(graphic)) {
    // As DrawGraphic does: a white 24-bit bitmap of the metafile's size, the metafile on it.
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(metafile->WidthOf(), metafile->HeightOf());
    bitmap.Canvas().Draw(0, 0, metafile);
  } else {
    bitmap.CopyFrom(graphic);
  }
  SaveBitmapFile(bitmap, output);
  auto* png = dynamic_cast<TKAUPNG*>(graphic);
  if (mask && !(png && WritePngMask(*png, *mask)))
    std::cout << graphic->ClassName() << " has no mask; " << *mask << " not written\n";
  return 0;
}

}  // namespace

const Command kDecodeCommand{
    "decode",
    "load a picture file and write its pixels as a BMP file",
    "decode FILE -o OUT.bmp [--mask MASK.bmp]",
    "Loads FILE by its extension, copies the picture into a bitmap and writes the bitmap in\n"
    "its own pixel format. An icon is written as 32 bits with its mask as alpha; a GIF gives\n"
    "its first frame on its logical screen over white. An empty picture writes nothing and\n"
    "prints \"empty picture\".\n"
    "\n"
    "options:\n"
    "  -o, --output OUT.bmp   the file to write\n"
    "  --mask MASK.bmp        also write the transparency as an 8-bit grey BMP: 255 where the\n"
    "                         picture is transparent, 0 where it is opaque (pictures with a\n"
    "                         mask: icons, PNG files with alpha or a transparent colour)\n"
    "  -h, --help             show this help\n",
    kOptions,
    1,
    &RunDecode,
};

}  // namespace tessel::tool
