#include "gif/GIFException.h"
#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"

namespace tessel {

void TGIFPicture::LoadStream(TStream& stream) {
  Progress(this, TProgressStage::psStarting, 0, false, {}, gifmsg::kLoading);
  Clear();
  const int64_t start = stream.Position();
  try {
    fileHeader_->LoadFromStream(stream);
    frameList_->LoadFromStream(stream, *this);
    TGIFTrailer(this).LoadFromStream(stream);
  } catch (...) {
    // The frames read so far stay; the stream goes back to where the picture began.
    stream.SetPosition(start);
    Progress(this, TProgressStage::psEnding, 0, true, {}, gifmsg::kLoading);
    throw;
  }
  Progress(this, TProgressStage::psEnding, 100, true, {}, gifmsg::kLoading);
}

}  // namespace tessel
