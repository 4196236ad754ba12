#include "GifDetails.h"

#include "gif/GIFExtensions.h"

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

const char* DisposalName(uint8_t method) {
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

// The first looping extension of the file, if any.
const TGIFAppExtNSLoop* LoopExtension(TGIFPicture& picture) {
  for (int32_t i = 0; i < picture.FrameList().Count(); ++i) {
    const TGIFExtensionList& extensions = picture.FrameList().FrameAt(i).FrameExtensions();
    for (int32_t j = 0; j < extensions.Count(); ++j) {
      if (auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extensions.ExtensionAt(j)))
        return loop;
    }
  }
  return nullptr;
}

void PrintFrame(std::ostream& out, int32_t index, TGIFSubImage& frame) {
  const TGIFImageDescriptor& d = frame.Descriptor;
  out << "frame " << index << ": ";
  if (frame.IsEmptyFrame()) {
    out << "no image\n";
  } else {
    out << "at " << d.ImageLeft << ',' << d.ImageTop << " size " << d.ImageWidth << 'x'
        << d.ImageHeight << (frame.IsInterlaced() ? ", interlaced" : "") << ", "
        << (frame.LocalColors().EntryCount() > 0
                ? std::to_string(frame.LocalColors().EntryCount()) + " local colours"
                : std::string("global colours"))
        << '\n';
  }
  if (const TGIFGraphicControlExtension* control = frame.FrameControl()) {
    out << "  delay: " << control->DelayTime() << " (1/100 s)\n"
        << "  disposal: " << static_cast<int>(control->DisposalMethod()) << " ("
        << DisposalName(control->DisposalMethod()) << ")\n";
    if (control->TransparencyOn())
      out << "  transparent index: " << static_cast<int>(control->TransparentIndex()) << '\n';
  }
  const TGIFExtensionList& extensions = frame.FrameExtensions();
  for (int32_t i = 0; i < extensions.Count(); ++i) {
    if (auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extensions.ExtensionAt(i))) {
      for (const std::string& line : comment->CommentLines) out << "  comment: " << line << '\n';
    }
  }
}

}  // namespace

void PrintGifDetails(std::ostream& out, TGIFPicture& picture) {
  out << "gif version: " << VersionName(picture.ImageVersion()) << '\n'
      << "global colours: " << picture.FileHeader().GlobalColors().EntryCount() << '\n'
      << "background index: "
      << static_cast<int>(picture.FileHeader().ScreenDescriptor.BackgroundIndex) << '\n'
      << "frames: " << picture.FrameList().Count() << '\n';
  if (const TGIFAppExtNSLoop* loop = LoopExtension(picture)) {
    out << "loop count: " << loop->LoopCount << (loop->LoopCount == 0 ? " (forever)" : "") << '\n';
  } else {
    out << "loop count: none (one pass)\n";
  }
  for (int32_t i = 0; i < picture.FrameList().Count(); ++i)
    PrintFrame(out, i, picture.FrameList().FrameAt(i));
}

}  // namespace tessel::tool
