/*
 * Prints a JPEG's description: each component's id and sampling factors, the colour space, a
 * subsampling name worked out from those factors, the coding flags, the restart interval and the
 * depth the image decodes to. Subsampling compares every later component with the second one, then
 * divides the first component's factors by the second's to find the name.
 */
#include "JpegDetails.h"

#include <string>

namespace tessel::tool {

namespace {

const char* ColorSpaceName(TJPEGColorSpace space) {
  switch (space) {
    case TJPEGColorSpace::jcGrayscale:
      return "greyscale";
    case TJPEGColorSpace::jcYCbCr:
      return "YCbCr";
    case TJPEGColorSpace::jcRGB:
      return "RGB";
    case TJPEGColorSpace::jcCMYK:
      return "CMYK";
    case TJPEGColorSpace::jcYCCK:
      return "YCCK";
    default:
      return "unknown";
  }
}

// The usual J:a:b name of the chroma sampling against the first component, or the factors.
std::string Subsampling(const TJPEGDescription& description) {
  const auto& components = description.Components;
  // With fewer than three components there is no chroma pair to compare, so a greyscale image
  // reports none.
  if (components.size() < 3) return "none";
  const TJPEGComponent& luma = components[0];
  const TJPEGComponent& chroma = components[1];
  // Components from the third on must sample like the second; only the fourth may instead sample
  // like the first. Any other component makes the pattern irregular.
  for (size_t i = 2; i < components.size(); ++i) {
    const bool lumaLike = i == 3 && components[i].HorizontalSampling == luma.HorizontalSampling &&
                          components[i].VerticalSampling == luma.VerticalSampling;
    const bool chromaLike = components[i].HorizontalSampling == chroma.HorizontalSampling &&
                            components[i].VerticalSampling == chroma.VerticalSampling;
    if (!lumaLike && !chromaLike) return "irregular";
  }
  struct Name {
    int h, v;
    const char* name;
  };
  constexpr Name kNames[] = {{1, 1, "4:4:4"}, {2, 1, "4:2:2"}, {2, 2, "4:2:0"},
                             {1, 2, "4:4:0"}, {4, 1, "4:1:1"}, {4, 2, "4:1:0"}};
  // Only whole ratios name a pattern: luma 2x2 over chroma 1x1 gives h 2, v 2, which is 4:2:0;
  // luma 3x1 over 1x1 gives 3 and matches no entry, and chroma sampled finer than luma fails the
  // remainder test. Both end as irregular.
  if (luma.HorizontalSampling % chroma.HorizontalSampling == 0 &&
      luma.VerticalSampling % chroma.VerticalSampling == 0) {
    const int h = luma.HorizontalSampling / chroma.HorizontalSampling;
    const int v = luma.VerticalSampling / chroma.VerticalSampling;
    for (const Name& name : kNames)
      if (name.h == h && name.v == v) return name.name;
  }
  return "irregular";
}

}  // namespace

void PrintJpegDetails(std::ostream& out, const TJPEGImage& picture) {
  const TJPEGDescription& description = picture.Description();
  out << "components: " << description.Components.size();
  for (const TJPEGComponent& component : description.Components)
    out << ' ' << component.Id << '(' << component.HorizontalSampling << 'x'
        << component.VerticalSampling << ')';
  // The output depth depends only on whether the image's output format is pf8bit; any other format
  // prints 24 bit.
  out << '\n'
      << "colour space: " << ColorSpaceName(description.ColorSpace)
      << (description.AdobeMarker ? " (Adobe marker)" : "") << '\n'
      << "subsampling: " << Subsampling(description) << '\n'
      << "progressive: " << (description.Progressive ? "yes" : "no") << '\n'
      << "several scans: " << (description.MultipleScans ? "yes" : "no") << '\n'
      << "arithmetic coding: " << (description.Arithmetic ? "yes" : "no") << '\n'
      << "restart interval: " << description.RestartInterval << " MCUs\n"
      << "output depth: "
      << (picture.OutputFormat() == TPixelFormat::pf8bit ? "8 bit, at most 236 colours" : "24 bit")
      << '\n';
}

}  // namespace tessel::tool
