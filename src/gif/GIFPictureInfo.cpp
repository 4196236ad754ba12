// What a host may learn of a GIF file through the picture: frames, timing, looping, comments.

#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"

namespace tessel {

int32_t TGIFPicture::FrameCount() const {
  return frameList_->Count();
}

// An index out of range returns a default-constructed info. HasImage is false for a frame made
// only of extensions.
TGIFFrameInfo TGIFPicture::FrameInfo(int32_t index) const {
  TGIFFrameInfo info;
  if (index < 0 || index >= frameList_->Count()) return info;
  const TGIFSubImage& frame = frameList_->FrameAt(index);
  const TGIFImageDescriptor& d = frame.Descriptor;
  info.Left = d.ImageLeft;
  info.Top = d.ImageTop;
  info.Width = d.ImageWidth;
  info.Height = d.ImageHeight;
  info.HasImage = !frame.IsEmptyFrame();
  info.Interlaced = frame.IsInterlaced();
  info.LocalColorCount = frame.LocalColors().EntryCount();
  // Delay, disposal and transparency come only from the graphic control extension; without one
  // HasControl stays false and they keep their defaults, and TransparentIndex is set only when
  // transparency is on.
  if (const TGIFGraphicControlExtension* control = frame.FrameControl()) {
    info.HasControl = true;
    info.Delay = control->DelayTime();
    info.Disposal = control->DisposalMethod();
    if (control->TransparencyOn()) info.TransparentIndex = control->TransparentIndex();
  }
  const TGIFExtensionList& extensions = frame.FrameExtensions();
  // Lines of every comment extension in the frame are appended in extension order.
  for (int32_t i = 0; i < extensions.Count(); ++i) {
    if (const auto* comment = dynamic_cast<const TGIFCommentExtension*>(&extensions.ExtensionAt(i)))
      info.Comments.insert(info.Comments.end(), comment->CommentLines.begin(),
                           comment->CommentLines.end());
  }
  return info;
}

// The first loop extension in frame order wins; a picture without one gives nullopt rather than a
// count.
std::optional<int32_t> TGIFPicture::LoopCount() const {
  for (int32_t i = 0; i < frameList_->Count(); ++i) {
    const TGIFExtensionList& extensions = frameList_->FrameAt(i).FrameExtensions();
    for (int32_t j = 0; j < extensions.Count(); ++j) {
      if (const auto* loop = dynamic_cast<const TGIFAppExtNSLoop*>(&extensions.ExtensionAt(j)))
        return loop->LoopCount;
    }
  }
  return std::nullopt;
}

// 0 when the file has no global colour table.
int32_t TGIFPicture::GlobalColorCount() const {
  return fileHeader_->GlobalColors().EntryCount();
}

int32_t TGIFPicture::BackgroundIndex() const {
  return fileHeader_->ScreenDescriptor.BackgroundIndex;
}

}  // namespace tessel
