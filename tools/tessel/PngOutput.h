#pragma once
// Writing PNG files: the options a command takes for them and the rules that keep a picture's
// transparency in the file.

#include <array>
#include <cstdint>
#include <string>

#include "Arguments.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/png/KAUPNG.h"

namespace tessel::tool {

struct PngOptions {
  int32_t level = -1;  // zlib's level, -1 its default
  uint8_t filter = 0;  // TKAUPNG's FilterMode: adaptive unless asked otherwise
  bool interlace = false;
  bool grey = false;
};

inline constexpr std::array<OptionInfo, 4> kPngOptionInfos = {
    OptionInfo{"--level", ""},
    OptionInfo{"--filter", ""},
    OptionInfo{"--interlace", "", true},
    OptionInfo{"--grey", "", true},
};

// UsageError for a level outside 0..9 or an unknown filter name.
PngOptions ParsePngOptions(const ParsedArguments& arguments);

// Sets the writer's settings. A grey picture stays grey without --grey. Interlacing is Adam7 with
// --interlace and none otherwise, whatever the file read had.
void ApplyPngOptions(TKAUPNG& png, const PngOptions& options);

// A new PNG of the bitmap, with `transparency` (8 bits, 255 where transparent, the bitmap's size)
// as its alpha when given.
void SavePngFile(TBitmap& bitmap, TBitmap* transparency, const PngOptions& options,
                 const std::string& fileName);

// The PNG as a file, with its alpha kept (see PngOutput.cpp).
void SavePngFile(TKAUPNG& png, const std::string& fileName);

}  // namespace tessel::tool
