// Copying pictures into a GIF picture, adding frames, and the clipboard.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "gif/GIFException.h"
#include "gif/GIFExtensions.h"
#include "gif/GIFHeader.h"
#include "gif/GIFModule.h"
#include "gif/GIFSubImage.h"
#include "graphics/AlphaMask.h"
#include "graphics/ColorReduction.h"
#include "graphics/PixelFormats.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/PackedPixels.h"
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

// A picture as 32-bit pixels, and which of them are transparent (one byte a pixel, rows top
// first; empty when none is).
struct SourcePixels {
  std::unique_ptr<platform::Bitmap> pixels;
  std::vector<uint8_t> transparent;
  platform::RGBQUAD transparentColor{255, 255, 255, 0};
};

std::unique_ptr<platform::Bitmap> As32Bits(const platform::Bitmap& surface) {
  std::unique_ptr<platform::Bitmap> pixels = ConvertSurface(surface, TPixelFormat::pf32bit);
  if (!pixels) OutOfResources();
  return pixels;
}

// A GIF frame measures at most 65535 pixels a side.
void CheckFrameSize(const TGraphic& graphic, int32_t width, int32_t height) {
  if (width <= 0 || height <= 0 || width > UINT16_MAX || height > UINT16_MAX) CannotImport(graphic);
}

// An icon's pixels with its own transparency: the alpha of a 32-bit icon that has alpha, its AND
// mask otherwise.
SourcePixels IconPixels(TIcon& icon) {
  const platform::HICON handle = icon.IsEmpty() ? nullptr : icon.HandleOf();
  if (!handle || !handle->color) CannotImport(icon);
  const platform::Bitmap& color = *handle->color;
  CheckFrameSize(icon, color.width, color.height);
  SourcePixels source;
  source.pixels = As32Bits(color);
  const auto width = static_cast<size_t>(color.width);
  source.transparent.assign(width * static_cast<size_t>(color.height), 0);
  if (handle->hasAlpha && color.bitsPerPixel == 32) {
    for (int32_t y = 0; y < color.height; ++y) {
      const uint8_t* row = color.Row(y);
      uint8_t* out = &source.transparent[static_cast<size_t>(y) * width];
      for (size_t x = 0; x < width; ++x) out[x] = row[4 * x + 3] < 128;
    }
  } else if (handle->mask && handle->mask->bitsPerPixel == 1) {
    const platform::Bitmap& mask = *handle->mask;
    const int32_t rows = std::min(color.height, mask.height);
    const auto columns = static_cast<size_t>(std::min(color.width, mask.width));
    for (int32_t y = 0; y < rows; ++y) {
      packed::UnpackRow<1>({mask.Row(y), packed::RowBytes<1>(columns)},
                           {&source.transparent[static_cast<size_t>(y) * width], columns});
    }
  }
  return source;
}

// Pixels where an alpha mask (255 minus alpha) says less than half opaque.
std::vector<uint8_t> TransparentByAlpha(TBitmap& mask, int32_t width, int32_t height) {
  if (mask.IsEmpty() || mask.WidthOf() != width || mask.HeightOf() != height) return {};
  const std::unique_ptr<platform::Bitmap> values = As32Bits(*mask.HandleOf());
  const auto columns = static_cast<size_t>(width);
  std::vector<uint8_t> transparent(columns * static_cast<size_t>(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* row = values->Row(y);
    uint8_t* out = &transparent[static_cast<size_t>(y) * columns];
    for (size_t x = 0; x < columns; ++x) out[x] = row[4 * x + 2] > 127;
  }
  return transparent;
}

// Pixels of a bitmap's transparent colour.
std::vector<uint8_t> TransparentByColor(const platform::Bitmap& pixels, platform::RGBQUAD key) {
  const auto columns = static_cast<size_t>(pixels.width);
  std::vector<uint8_t> transparent(columns * static_cast<size_t>(pixels.height));
  for (int32_t y = 0; y < pixels.height; ++y) {
    const uint8_t* row = pixels.Row(y);
    uint8_t* out = &transparent[static_cast<size_t>(y) * columns];
    for (size_t x = 0; x < columns; ++x) {
      const uint8_t* p = row + 4 * x;
      out[x] = p[0] == key.rgbBlue && p[1] == key.rgbGreen && p[2] == key.rgbRed;
    }
  }
  return transparent;
}

// Any other graphic through a bitmap: one it copies itself into, or else one it is drawn into
// over white (a metafile, say). The transparency comes from the graphic's alpha mask when it has
// one, else from the bitmap's transparent colour.
SourcePixels GraphicPixels(TGraphic& graphic) {
  TBitmap bitmap;
  try {
    bitmap.CopyFrom(&graphic);
  } catch (const EConvertError&) {
    if (graphic.IsEmpty()) CannotImport(graphic);
    const int32_t width = graphic.WidthOf();
    const int32_t height = graphic.HeightOf();
    CheckFrameSize(graphic, width, height);
    bitmap.SetPixelFormat(TPixelFormat::pf24bit);
    bitmap.SetSize(width, height);
    bitmap.Canvas().StretchDraw({0, 0, width, height}, &graphic);
  }
  if (bitmap.IsEmpty()) CannotImport(graphic);
  CheckFrameSize(graphic, bitmap.WidthOf(), bitmap.HeightOf());

  SourcePixels source;
  source.pixels = As32Bits(*bitmap.HandleOf());
  void* alpha = nullptr;
  if (graphic.QueryInterface(kAlphaMaskInterface, &alpha) && alpha) {
    source.transparent =
        TransparentByAlpha(*static_cast<TBitmap*>(alpha), bitmap.WidthOf(), bitmap.HeightOf());
  } else if (bitmap.IsTransparent()) {
    const platform::COLORREF key = bitmap.TransparentColor();
    source.transparentColor = {platform::GetBValue(key), platform::GetGValue(key),
                               platform::GetRValue(key), 0};
    source.transparent = TransparentByColor(*source.pixels, source.transparentColor);
  }
  return source;
}

// A picture that cannot be brought into a bitmap is a conversion error. Nothing of the GIF
// picture is touched, so a failed copy leaves it as it was.
TIndexedImage ImportGraphic(TGraphic& graphic, TDitherMode dither) {
  auto* icon = dynamic_cast<TIcon*>(&graphic);
  const SourcePixels source = icon ? IconPixels(*icon) : GraphicPixels(graphic);
  return ReduceColors(*source.pixels, source.transparent, source.transparentColor,
                      dither == dmFloydSteinberg);
}

// A new frame of `image` holding an imported picture, with its colours as the local table and,
// when it has transparent pixels, a graphic control extension naming their index.
std::unique_ptr<TGIFSubImage> FrameOf(TGIFPicture& image, const TIndexedImage& picture) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  frame->SetFrameBounds(0, 0, picture.width, picture.height);
  std::memcpy(frame->Pixels(), picture.indices.data(), picture.indices.size());
  frame->LocalColors().TakeColorTable(picture.colors);
  if (picture.transparentIndex >= 0) {
    auto control = std::make_unique<TGIFGraphicControlExtension>(*frame);
    control->SetTransparencyOn(true);
    control->SetTransparentIndex(static_cast<uint8_t>(picture.transparentIndex));
    frame->FrameExtensions().Add(std::move(control));
  }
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
  const TIndexedImage picture = ImportGraphic(*graphic, DitherMode);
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
    TIndexedImage picture;
    try {
      picture = ImportGraphic(*graphic, DitherMode);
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
    DitherMode = other->DitherMode;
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
