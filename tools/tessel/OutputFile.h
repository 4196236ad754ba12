#pragma once
// Output files: the format an output name asks for, and writing a picture's bytes so that a failed
// write leaves no half-written file behind.

#include <span>
#include <string>
#include <string_view>

#include "tessel/graphics/Graphic.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel::tool {

enum class OutputKind { kBmp, kPng, kGif };

// The kind the name's extension asks for, in any letter case. UsageError for an extension that is
// not one of `allowed`.
OutputKind OutputKindOf(std::string_view option, std::string_view fileName,
                        std::span<const OutputKind> allowed);

// Creates the file and writes the bytes. When the writing fails after the file was created, a
// regular file is removed again before the error passes on.
void SaveBytesFile(TMemoryStream& bytes, const std::string& fileName);

// The graphic's SaveStream, written as the file by SaveBytesFile.
void SaveGraphicFile(TGraphic& graphic, const std::string& fileName);

}  // namespace tessel::tool
