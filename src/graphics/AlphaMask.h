#pragma once
// The interface a picture with an alpha channel answers through QueryInterface, so that layers
// that cannot see its class still find its per-pixel transparency.

#include <string_view>

namespace tessel {

// QueryInterface(kAlphaMaskInterface, &object) sets object to a TBitmap* of the picture's size
// holding 255 minus alpha in 8 bits a pixel, and answers false when the picture has no alpha.
inline constexpr std::string_view kAlphaMaskInterface = "AlphaMask";

}  // namespace tessel
