// Copying pictures into a GIF picture, adding frames, and the clipboard.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFHeader.h"
#include "gif/GIFModule.h"
#include "gif/GIFSubImage.h"
#include "graphics/PixelFormats.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/platform/Clipboard.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/Format.h"
#include "tessel/runtime/MemoryStream.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

[[noreturn]] void CannotImport(const TGraphic& graphic) {
  throw EConvertError(Format(LoadResString(StringId::AssignError),
                             {std::string_view(graphic.ClassName()), "TGIFPicture"}));
}

// A frame with the same image, colours and extensions as `source`. Extensions are copied by
// writing and reading them back, which gives each its own class and links the graphic control
// extension to the new frame.
std::unique_ptr<TGIFSubImage> CopyFrame(TGIFPicture& image, TGIFSubImage& source) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  TMemoryStream extensions;
  source.FrameExtensions().SaveToStream(extensions);
  extensions.SetPosition(0);
  frame->FrameExtensions().LoadFromStream(extensions, *frame);
  frame->Descriptor = source.Descriptor;
  frame->LocalColors().CopyFrom(&source.LocalColors());
  if (source.Pixels()) {
    frame->AllocatePixels();
    if (frame->Pixels())
      std::memcpy(frame->Pixels(), source.Pixels(),
                  std::min(frame->PixelCount(), source.PixelCount()));
  }
  return frame;
}

// A picture of at most 256 colours as colour indices (rows top first) and their table.
struct ImportedPicture {
  int32_t width = 0;
  int32_t height = 0;
  std::vector<uint8_t> indices;
  std::vector<platform::RGBQUAD> table;
};

// A picture that cannot be brought into a bitmap, or has more colours, is a conversion error.
// Nothing of the GIF picture is touched, so a failed copy leaves it as it was.
ImportedPicture ImportGraphic(TGraphic& graphic) {
  TBitmap bitmap;
  bitmap.CopyFrom(&graphic);
  if (bitmap.IsEmpty()) CannotImport(graphic);
  // A GIF frame measures at most 65535 pixels a side.
  if (bitmap.WidthOf() > UINT16_MAX || bitmap.HeightOf() > UINT16_MAX) CannotImport(graphic);
  const std::unique_ptr<platform::Bitmap> pixels =
      ConvertSurface(*bitmap.HandleOf(), TPixelFormat::pf32bit);
  if (!pixels) OutOfResources();

  ImportedPicture picture{pixels->width, pixels->height, {}, {}};
  picture.indices.resize(static_cast<size_t>(pixels->width) * static_cast<size_t>(pixels->height));
  std::map<uint32_t, uint8_t> indices;
  uint8_t* out = picture.indices.data();
  for (int32_t y = 0; y < pixels->height; ++y) {
    const uint8_t* row = pixels->Row(y);
    for (int32_t x = 0; x < pixels->width; ++x, ++out) {
      const uint32_t color = row[4 * x] | row[4 * x + 1] << 8 | row[4 * x + 2] << 16;
      auto [it, added] = indices.try_emplace(color, static_cast<uint8_t>(picture.table.size()));
      if (added) {
        if (picture.table.size() == 256) CannotImport(graphic);
        picture.table.push_back({row[4 * x], row[4 * x + 1], row[4 * x + 2], 0});
      }
      *out = it->second;
    }
  }
  return picture;
}

// A new frame of `image` holding an imported picture, with its colours as the local table.
std::unique_ptr<TGIFSubImage> FrameOf(TGIFPicture& image, const ImportedPicture& picture) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(0, 0, picture.width, picture.height);
  std::memcpy(frame->Pixels(), picture.indices.data(), picture.indices.size());
  frame->LocalColors().TakeColorTable(picture.table);
  return frame;
}

}  // namespace

int32_t TGIFPicture::Add(std::unique_ptr<TGIFSubImage> frame) {
  if (!frame || frame->OwnerImage() != this) RaiseGIFError(gifmsg::kUnsupportedObject);
  const int32_t index = FrameList().Add(std::move(frame));
  DropSnapshot();
  NotifyChanged(this);
  return index;
}

int32_t TGIFPicture::Add(TPersistent* object) {
  auto* graphic = dynamic_cast<TGraphic*>(object);
  if (!graphic) RaiseGIFError(gifmsg::kUnsupportedObject);
  const ImportedPicture picture = ImportGraphic(*graphic);
  return Add(FrameOf(*this, picture));
}

void TGIFPicture::CopyFrom(TPersistent* source) {
  if (source == this) return;
  if (!source) {
    Clear();
    return;
  }
  auto* other = dynamic_cast<TGIFPicture*>(source);
  if (!other) {
    auto* graphic = dynamic_cast<TGraphic*>(source);
    if (!graphic) {
      TGraphic::CopyFrom(source);
      return;
    }
    // Whether the graphic can be taken over is settled before anything is cleared.
    ImportedPicture picture;
    try {
      picture = ImportGraphic(*graphic);
    } catch (const EConvertError&) {
      TGraphic::CopyFrom(source);
      return;
    }
    Clear();
    Add(FrameOf(*this, picture));
    return;
  }

  Clear();
  // The copy reports through the source's handlers, and the picture keeps none afterwards.
  OnProgress = other->OnProgress;
  WarningHandler = other->WarningHandler;
  struct HandlersReset {
    TGIFPicture& image;
    ~HandlersReset() {
      image.OnProgress = nullptr;
      image.WarningHandler = nullptr;
    }
  } reset{*this};

  Progress(this, TProgressStage::psStarting, 0, false, {}, gifmsg::kCopying);
  const int32_t count = other->FrameList().Count();
  try {
    FileHeader().CopyFrom(&other->FileHeader());
    PainterPriority = other->PainterPriority;
    BackgroundOverride = other->BackgroundOverride;
    PaintOptions = other->PaintOptions;
    StillFrame = other->StillFrame;
    OnAnimationStart = other->OnAnimationStart;
    OnFrameShow = other->OnFrameShow;
    OnFrameShown = other->OnFrameShown;
    OnAnimationRepeat = other->OnAnimationRepeat;
    OnAnimationEnd = other->OnAnimationEnd;
    for (int32_t i = 0; i < count; ++i) {
      Add(CopyFrame(*this, other->FrameList().FrameAt(i)));
      Progress(this, TProgressStage::psRunning, static_cast<uint8_t>((i + 1) * 100 / count), false,
               {}, gifmsg::kCopying);
    }
  } catch (...) {
    Progress(this, TProgressStage::psEnding, 0, true, {}, gifmsg::kCopying);
    throw;
  }
  Progress(this, TProgressStage::psEnding, 100, true, {}, gifmsg::kCopying);
}

void TGIFPicture::SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                                platform::HPALETTE& palette) {
  if (IsEmpty()) return;
  SnapshotBitmap()->SaveClipboard(format, data, palette);
  TMemoryStream gif;
  SaveStream(gif);
  if (!platform::SetClipboardData(GIFClipboardFormat(), gif.TakeMemory()))
    RaiseGIFError(gifmsg::kClipboardRefused);
}

void TGIFPicture::LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                                platform::HPALETTE palette) {
  std::optional<std::vector<uint8_t>> clipboard;
  if (!data) {
    clipboard = platform::GetClipboardData(format);
    if (clipboard) data = &*clipboard;
  }
  if (data && format == GIFClipboardFormat()) {
    TMemoryStream stream(*data);
    LoadStream(stream);
  } else if (data && format == platform::CF_BITMAP) {
    TBitmap bitmap;
    bitmap.LoadClipboard(format, data, palette);
    CopyFrom(&bitmap);
  } else {
    throw EInvalidGraphic(LoadResString(StringId::UnknownClipboardFormat));
  }
}

}  // namespace tessel
