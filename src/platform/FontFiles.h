#pragma once
// Which font file draws a logical font: the face name and character set pick a family of the
// fonts Debian installs, weight and italic pick a style within it, and what a family lacks is
// made up by emboldening or slanting the regular style.

#include <span>
#include <string>
#include <vector>

#include "tessel/platform/GdiObjects.h"

namespace tessel::platform::detail {

struct FaceChoice {
  std::string path;  // empty: no font file at all
  bool embolden = false;
  bool slant = false;
};

FaceChoice ChooseFace(const LOGFONTW& font);
// A font with the Japanese characters a Western face lacks, or any font at all; empty for none.
std::string FallbackFace();

// The directories searched for font files (the system's by default); tests point it elsewhere
// to see what happens without fonts. Resets the cache of files found.
void SetFontDirectories(std::vector<std::string> directories);
std::vector<std::string> DefaultFontDirectories();

}  // namespace tessel::platform::detail
