/*
 * Prints what the library parsed from a GIF: the header values, the loop count and then one block
 * per frame with its position, size, colour table, delay, disposal, transparent index and
 * comments. Values are printed as stored, with a name added for the version and for each disposal
 * method.
 */
#include "GifDetails.h"

#include <string>

namespace tessel::tool {

namespace {

const char* VersionName(TGIFVersion version) {
  switch (version) {
    case Version87a:
      return "87a";
    case Version89a:
      return "89a";
    default:
      return "unknown";
  }
}

// Names the GIF disposal codes 0 to 3; any other value prints as reserved, next to the number
// itself.
const char* DisposalName(int32_t method) {
  switch (method) {
    case 0:
      return "unspecified";
    case 1:
      return "keep";
    case 2:
      return "restore background";
    case 3:
      return "restore previous";
    default:
      return "reserved";
  }
}

void PrintFrame(std::ostream& out, int32_t index, const TGIFFrameInfo& frame) {
  out << "frame " << index << ": ";
  // A frame without image data still gets its control and comment lines below.
  if (!frame.HasImage) {
    out << "no image\n";
  } else {
    // A local colour count of 0 means the frame uses the global table.
    out << "at " << frame.Left << ',' << frame.Top << " size " << frame.Width << 'x' << frame.Height
        << (frame.Interlaced ? ", interlaced" : "") << ", "
        << (frame.LocalColorCount > 0 ? std::to_string(frame.LocalColorCount) + " local colours"
                                      : std::string("global colours"))
        << '\n';
  }
  if (frame.HasControl) {
    out << "  delay: " << frame.Delay << " (1/100 s)\n"
        << "  disposal: " << frame.Disposal << " (" << DisposalName(frame.Disposal) << ")\n";
    // A negative index means the frame has no transparent colour, and the line is left out.
    if (frame.TransparentIndex >= 0)
      out << "  transparent index: " << frame.TransparentIndex << '\n';
  }
  for (const std::string& line : frame.Comments) out << "  comment: " << line << '\n';
}

}  // namespace

void PrintGifDetails(std::ostream& out, TGIFPicture& picture) {
  out << "gif version: " << VersionName(picture.ImageVersion()) << '\n'
      << "global colours: " << picture.GlobalColorCount() << '\n'
      << "background index: " << picture.BackgroundIndex() << '\n'
      << "frames: " << picture.FrameCount() << '\n';
  // An absent loop count means the animation plays once; a stored count of 0 means it loops
  // forever.
  if (const std::optional<int32_t> loops = picture.LoopCount()) {
    out << "loop count: " << *loops << (*loops == 0 ? " (forever)" : "") << '\n';
  } else {
    out << "loop count: none (one pass)\n";
  }
  for (int32_t i = 0; i < picture.FrameCount(); ++i) PrintFrame(out, i, picture.FrameInfo(i));
}

}  // namespace tessel::tool
