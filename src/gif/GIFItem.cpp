/*
 * Passes warnings from items to their picture and lets any item be saved to or loaded from a named
 * file.
 */
#include "gif/GIFItem.h"

#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/runtime/FileStream.h"

namespace tessel {

void ReportGIFWarning(TGIFPicture* image, TPersistent* sender, int32_t severity,
                      const std::string& message) {
  if (image) image->Warning(sender, severity, message);
}

void TGIFItem::ReportWarning(int32_t severity, const std::string& message) {
  ReportGIFWarning(ownerImage_, this, severity, message);
}

void TGIFItem::SaveFile(const std::string& fileName) {
  // The stream lives only for this call, so the file is closed when the method returns or throws.
  TFileStream stream(fileName, fmCreate);
  SaveToStream(stream);
}

void TGIFItem::LoadFile(const std::string& fileName) {
  TFileStream stream(fileName, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(stream);
}

}  // namespace tessel
