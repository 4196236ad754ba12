#pragma once
// The fields of a picture file as stored, read by the tool itself so that a person can compare
// them with what the library made of the file.

#include <cstdint>
#include <ostream>
#include <span>

namespace tessel::tool {

// Never raises: a broken header is printed up to where it stops making sense.
void PrintBmpHeader(std::ostream& out, std::span<const uint8_t> file);
// The directory and the image an icon draws; raises as the library's directory reader does.
void PrintIconDirectory(std::ostream& out, std::span<const uint8_t> file);
// An enhanced metafile's header, or a placeable metafile's two headers; never raises.
void PrintMetafileHeader(std::ostream& out, std::span<const uint8_t> file);

}  // namespace tessel::tool
