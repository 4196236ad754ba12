// tessel info: what the library makes of a picture file, next to the file's own fields.

#include <cstdio>
#include <exception>
#include <iostream>

#include "Commands.h"
#include "FileDetails.h"
#include "GifDetails.h"
#include "PngDetails.h"
#include "JpegDetails.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/FileFormats.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/graphics/Picture.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/MemoryStream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel::tool {

namespace {

// Names each pixel format; the return after the switch covers a value outside the enumeration.
const char* PixelFormatName(TPixelFormat format) {
  switch (format) {
    case TPixelFormat::pfDevice:
      return "device";
    case TPixelFormat::pf1bit:
      return "1 bit";
    case TPixelFormat::pf4bit:
      return "4 bit";
    case TPixelFormat::pf8bit:
      return "8 bit";
    case TPixelFormat::pf15bit:
      return "15 bit";
    case TPixelFormat::pf16bit:
      return "16 bit";
    case TPixelFormat::pf24bit:
      return "24 bit";
    case TPixelFormat::pf32bit:
      return "32 bit";
  }
  return "unknown";
}

// Drops the leading dot, then lower-cases, so .BMP becomes bmp, the form RunInfo compares against.
// An empty extension stays empty.
std::string Lower(std::string extension) {
  if (!extension.empty()) extension.erase(0, 1);
  return AnsiLowerCase(extension);
}

// Six hex digits plus the terminator fill the buffer; red comes first, so the text reads RRGGBB
// like draw's --background.
std::string HexColor(platform::COLORREF color) {
  char text[7];
  std::snprintf(text, sizeof text, "%02X%02X%02X", platform::GetRValue(color),
                platform::GetGValue(color), platform::GetBValue(color));
  return text;
}

// Prints the first registered format whose extension matches; an unregistered extension prints no
// format line.
void PrintFormat(std::ostream& out, const std::string& extension) {
  for (const TFileFormat& format : FileFormats()) {
    if (format.extension == extension) {
      // Descriptions from the string table stay unresolved in a snapshot.
      const std::string description =
          format.descriptionId ? LoadResString(*format.descriptionId) : format.description;
      out << "format: " << extension << " (" << AnsiToUtf8(description) << ")\n";
      return;
    }
  }
}

// The lines for what only one kind of picture has.
void PrintKindDetails(std::ostream& out, TGraphic& graphic) {
  // The checks run in order, so a class that inherits from several of these types matches only the
  // first; a class matching none adds no lines.
  if (graphic.ClassType().InheritsFrom(TBitmap::StaticClass())) {
    auto& bitmap = static_cast<TBitmap&>(graphic);
    out << "pixel format: " << PixelFormatName(bitmap.PixelFormat()) << '\n'
        << "top-left colour (transparent when drawn): "
        << HexColor(platform::PixelColor(*bitmap.HandleOf(), 0, 0)) << '\n';
  } else if (graphic.ClassType().InheritsFrom(TIcon::StaticClass())) {
    const platform::Icon& icon = *static_cast<TIcon&>(graphic).HandleOf();
    // An icon with no colour bitmap reports 0 bit.
    out << "pixel format: " << (icon.color ? icon.color->bitsPerPixel : 0) << " bit"
        << (icon.hasAlpha ? " with alpha" : " with AND mask") << '\n';
  } else if (graphic.ClassType().InheritsFrom(TKAUPNG::StaticClass())) {
    auto& png = static_cast<TKAUPNG&>(graphic);
    // A PNG's pixel format is its main bitmap's; its other fields come from PrintPngDetails.
    out << "pixel format: " << PixelFormatName(png.MainBitmap().PixelFormat()) << '\n';
    PrintPngDetails(out, png);
  } else if (graphic.ClassType().InheritsFrom(TGIFPicture::StaticClass())) {
    PrintGifDetails(out, static_cast<TGIFPicture&>(graphic));
  } else if (graphic.ClassType().InheritsFrom(TJPEGImage::StaticClass())) {
    PrintJpegDetails(out, static_cast<TJPEGImage&>(graphic));
  } else if (graphic.ClassType().InheritsFrom(TMetafile::StaticClass())) {
    const auto& metafile = static_cast<TMetafile&>(graphic);
    out << "enhanced: " << (metafile.Enhanced() ? "yes" : "no") << '\n'
        << "size in 0.01 mm: " << metafile.MMWidth() << 'x' << metafile.MMHeight() << '\n';
  }
}

void PrintPicture(std::ostream& out, const std::string& fileName) {
  TPicture picture;
  // A load failure throws out of PrintPicture, and RunInfo holds a library Exception until the
  // file fields are printed.
  picture.LoadFromFile(fileName);
  TGraphic* graphic = picture.Graphic();
  out << "class: " << graphic->ClassName() << '\n';
  // An empty graphic stops after the class line, with no size, details, transparency or palette.
  if (graphic->IsEmpty()) {
    out << "empty: yes\n";
    return;
  }
  const platform::HPALETTE palette = graphic->PaletteOf();
  out << "width: " << graphic->WidthOf() << '\n' << "height: " << graphic->HeightOf() << '\n';
  PrintKindDetails(out, *graphic);
  // A graphic without a palette reports 0 entries.
  out << "transparent: " << (graphic->IsTransparent() ? "yes" : "no") << '\n'
      << "palette entries: " << (palette ? palette->entries.size() : 0) << '\n';
}

int RunInfo(const ParsedArguments& arguments) {
  const std::string& fileName = arguments.positionals[0];
  TMemoryStream file;
  // The whole file is read into memory for the stored-field printers, which work on its bytes
  // rather than on the loaded picture.
  file.LoadFromFile(fileName);
  const std::string extension = Lower(ExtractFileExt(fileName));
  std::cout << "file: " << AnsiToUtf8(fileName) << '\n'
            << "file size: " << file.Size() << " bytes\n";
  PrintFormat(std::cout, extension);
  // A picture the library refuses still gets its file fields printed; its error comes last.
  std::exception_ptr failure;
  // Only the library's Exception is held back; any other exception leaves at once, before the file
  // fields.
  try {
    PrintPicture(std::cout, fileName);
  } catch (const Exception&) {
    failure = std::current_exception();
  }
  try {
    // The extension chooses the one stored-field printer that runs; other extensions print no file
    // fields.
    if (extension == "bmp") PrintBmpHeader(std::cout, file.Memory());
    if (extension == "ico") PrintIconDirectory(std::cout, file.Memory());
    if (extension == "emf" || extension == "wmf") PrintMetafileHeader(std::cout, file.Memory());
  } catch (const Exception&) {
    // When the picture already failed, a printer's error is dropped and the picture's error is the
    // one reported; otherwise the printer's error propagates.
    if (!failure) throw;
  }
  // Output is flushed before the held error is rethrown, so every printed line is out before the
  // caller reports the error.
  std::cout.flush();
  if (failure) std::rethrow_exception(failure);
  return 0;
}

}  // namespace

// Registers info with no options of its own; RunInfo reads only the first positional argument.
const Command kInfoCommand{
    "info",
    "describe a picture file",
    "info FILE",
    "Prints \"key: value\" lines: the picture class the file loads as, its size, pixel format,\n"
    "transparency and palette, then the file's own fields: the header of a .bmp file, the\n"
    "directory of an .ico file and the image drawn on the current virtual screen, the\n"
    "frames of a .gif file with their delays, disposal methods and comments and its loop\n"
    "count, or what a .png file holds besides its pixels: colour type and bit depth,\n"
    "interlacing, alpha or transparent colour, background colour, gamma, significant bits,\n"
    "chromaticity, physical size, time stamp and comments (\"none\" for what it lacks), or\n"
    "the components, sampling and coding of a .jpg file and the depth it decodes to.\n"
    "\n"
    "options:\n"
    "  -h, --help   show this help\n",
    {},
    kFileArgument,
    &RunInfo,
};

}  // namespace tessel::tool
