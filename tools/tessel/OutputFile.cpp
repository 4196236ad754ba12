/*
 * Chooses an output kind from a file's extension and writes output files. The bytes are built in
 * memory first, and a cut-short regular file is removed when writing fails.
 */
#include "OutputFile.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

#include "Arguments.h"
#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/FileStream.h"

namespace tessel::tool {

namespace {

struct KindName {
  OutputKind kind;
  std::string_view extension;
};

constexpr KindName kKindNames[] = {
    {OutputKind::kBmp, ".BMP"},
    {OutputKind::kPng, ".PNG"},
    {OutputKind::kGif, ".GIF"},
};

}  // namespace

OutputKind OutputKindOf(std::string_view option, std::string_view fileName,
                        std::span<const OutputKind> allowed) {
  // The extension is upper-cased before comparing, so out.Png matches .PNG.
  const std::string extension = AsciiUpperCase(ExtractFileExt(fileName));
  std::string names;
  // Kinds are tried in table order; those not in allowed are skipped and left out of the error.
  // For allowed BMP and PNG, out.jpg gets the message listing .bmp, .png.
  for (const KindName& name : kKindNames) {
    if (std::ranges::find(allowed, name.kind) == allowed.end()) continue;
    if (extension == name.extension) return name.kind;
    names += names.empty() ? "" : ", ";
    names += AnsiLowerCase(name.extension);
  }
  throw UsageError(std::string(option) + ": '" + std::string(fileName) +
                   "' does not end in one of " + names);
}

void SaveBytesFile(TMemoryStream& bytes, const std::string& fileName) {
  TFileStream file(fileName, fmCreate);
  try {
    bytes.SaveToStream(file);
  } catch (...) {
    // A device such as /dev/full stays; a cut-short regular file must not look like a result.
    std::error_code error;
    // The error_code overloads keep the cleanup from throwing over the original error, which is
    // then rethrown.
    if (std::filesystem::is_regular_file(fileName, error)) std::filesystem::remove(fileName, error);
    throw;
  }
}

void SaveGraphicFile(TGraphic& graphic, const std::string& fileName) {
  TMemoryStream bytes;
  // The graphic is encoded before the file is opened, so an encoding failure creates no file.
  graphic.SaveStream(bytes);
  SaveBytesFile(bytes, fileName);
}

}  // namespace tessel::tool
