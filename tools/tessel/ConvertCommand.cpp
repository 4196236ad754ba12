// tessel convert: any picture the library loads, saved as PNG, GIF or BMP.

#include <array>
#include <iostream>

#include "Commands.h"
#include "DecodedPicture.h"
#include "OutputFile.h"
#include "PngOutput.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Picture.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::tool {

namespace {

// The first four entries repeat the shared PNG options in order; the array size must cover those
// plus the two dither flags.
constexpr std::array<OptionInfo, 6> kOptions = {
    kPngOptionInfos[0],
    kPngOptionInfos[1],
    kPngOptionInfos[2],
    kPngOptionInfos[3],
    OptionInfo{"--dither", "", true},
    OptionInfo{"--no-dither", "", true},
};

// IN then OUT: RunConvert reads positionals[0] and positionals[1] by these positions.
constexpr std::array<std::string_view, 2> kArguments = {"IN", "OUT"};

// OUT's extension must name one of these three kinds.
constexpr std::array<OutputKind, 3> kOutputKinds = {OutputKind::kPng, OutputKind::kGif,
                                                    OutputKind::kBmp};

// Options that only one output kind takes are a usage error with the others.
void CheckOptionsFit(const ParsedArguments& arguments, OutputKind kind) {
  if (kind != OutputKind::kPng) {
    for (const OptionInfo& option : kPngOptionInfos) {
      if (arguments.Has(option.name))
        throw UsageError(std::string(option.name) + " is for a .png output only");
    }
  }
  // The output-kind checks come first, so "--dither --no-dither" with a .png output reports
  // --dither as GIF-only rather than as the conflict.
  for (const std::string_view name : {"--dither", "--no-dither"}) {
    if (kind != OutputKind::kGif && arguments.Has(name))
      throw UsageError(std::string(name) + " is for a .gif output only");
  }
  if (arguments.Has("--dither") && arguments.Has("--no-dither"))
    throw UsageError("--dither and --no-dither exclude each other");
}

// A loaded PNG is saved itself, so that its ancillary values go with it, its own time stamp among
// them (a file without one gets none).
void SavePng(TGraphic& graphic, const PngOptions& options, const std::string& output) {
  // Only a graphic that is a TKAUPNG takes this path. Any other goes through DecodePicture, whose
  // transparency mask is handed to the writer as alpha.
  if (auto* png = dynamic_cast<TKAUPNG*>(&graphic)) {
    png->WriteTime = false;
    ApplyPngOptions(*png, options);
    SavePngFile(*png, output);
    return;
  }
  DecodedPicture decoded = DecodePicture(graphic);
  SavePngFile(*decoded.bitmap, decoded.transparency.get(), options, output);
}

// A GIF is saved with all its frames. Any other picture becomes one frame of at most 256 colours,
// its transparent pixels (an icon's mask, a PNG's alpha or transparent colour) one transparent
// index.
void SaveGif(TGraphic& graphic, TDitherMode dither, const std::string& output) {
  // A GIF input is saved as it is, and the dither choice is not used for it.
  if (auto* gif = dynamic_cast<TGIFPicture*>(&graphic)) {
    SaveGraphicFile(*gif, output);
    return;
  }
  TGIFPicture gif;
  // The dither mode is set before CopyFrom takes the picture in.
  gif.DitherMode = dither;
  gif.CopyFrom(&graphic);
  SaveGraphicFile(gif, output);
}

int RunConvert(const ParsedArguments& arguments) {
  const std::string& input = arguments.positionals[0];
  const std::string& output = arguments.positionals[1];
  const OutputKind kind = OutputKindOf("OUT", output, kOutputKinds);
  // Options are checked before IN is loaded, so a misplaced option fails without reading the file.
  CheckOptionsFit(arguments, kind);
  const PngOptions pngOptions = ParsePngOptions(arguments);

  TPicture picture;
  picture.LoadFromFile(input);
  TGraphic* graphic = picture.Graphic();
  // A missing or empty picture prints a note and exits with status 0 without creating OUT.
  if (!graphic || graphic->IsEmpty()) {
    std::cout << "empty picture\n";
    return 0;
  }
  switch (kind) {
    case OutputKind::kPng:
      SavePng(*graphic, pngOptions, output);
      break;
    case OutputKind::kGif:
      // Only --dither selects Floyd-Steinberg; --no-dither and no flag both give the nearest
      // colour.
      SaveGif(*graphic, arguments.Has("--dither") ? dmFloydSteinberg : dmNearest, output);
      break;
    case OutputKind::kBmp: {
      // The BMP path keeps only the decoded bitmap; any transparency that DecodePicture finds is
      // not written.
      DecodedPicture decoded = DecodePicture(*graphic);
      SaveGraphicFile(*decoded.bitmap, output);
      break;
    }
  }
  return 0;
}

}  // namespace

// lastRepeats keeps its default, so OUT is taken only once.
const Command kConvertCommand{
    "convert",
    "save a picture file as PNG, GIF or BMP",
    "convert IN OUT [--level N] [--filter NAME] [--interlace] [--grey] [--dither|--no-dither]",
    "Loads IN by its extension and saves it in the format OUT's extension names (.png, .gif or\n"
    ".bmp, in any letter case).\n"
    "\n"
    "A PNG saved as PNG keeps what the file told besides its pixels: comments, background\n"
    "and transparent colour, gamma, significant bits, chromaticity, physical size, time stamp\n"
    "and GIF extension values. Other pictures are written with their transparency as alpha:\n"
    "icons, PNG files with alpha or a transparent colour, GIF first frames. A GIF saved as GIF\n"
    "keeps all its frames; any other picture becomes one GIF frame of at most 256 colours,\n"
    "its transparent pixels one transparent colour (less than half opaque is transparent). A\n"
    "BMP output holds the pixels in the picture's own pixel format (icons as 32 bits with\n"
    "alpha). An empty picture writes nothing and prints \"empty picture\".\n"
    "\n"
    "options for a .png output:\n"
    "  --level N        zlib compression level 0 (none) to 9 (smallest); default 6\n"
    "  --filter NAME    row filter: adaptive (chosen per row, the default), none, sub, up,\n"
    "                   average or paeth\n"
    "  --interlace      write Adam7 interlaced rows (default: not interlaced)\n"
    "  --grey           write grey levels (a grey PNG stays grey without it)\n"
    "options for a .gif output:\n"
    "  --dither         spread the error of reducing a picture of more than 256 colours\n"
    "                   over neighbouring pixels (Floyd-Steinberg): smooth gradients\n"
    "  --no-dither      give every pixel the nearest of the chosen colours (the default):\n"
    "                   clean flat areas, smaller files\n"
    "  -h, --help       show this help\n",
    kOptions,
    kArguments,
    &RunConvert,
};

}  // namespace tessel::tool
