#include <string>

#include "gif/GIFHeader.h"
#include "gif/GIFSubImage.h"
#include "tessel/Tessel.h"
#include "tessel/gif/GIFPicture.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Icon.h"
#include "tessel/graphics/JPEGImage.h"
#include "tessel/graphics/Metafile.h"
#include "tessel/platform/Icon.h"
#include "tessel/png/KAUPNG.h"
#include "tessel/runtime/CodePage.h"

using tessel::TBitmap;

extern "C" void DrawGraphic(tessel::TCanvas* canvas, int32_t left, int32_t top, int32_t right,
                            int32_t bottom, const char* fileName) {
  const std::string name(fileName);
  const std::string key = tessel::AsciiUpperCase(tessel::ExtractFileExt(name));
  TBitmap bitmap;
  bitmap.SetPixelFormat(tessel::TPixelFormat::pf24bit);
  if (key == ".BMP") {
    bitmap.LoadFile(name);
  } else if (key == ".JPG" || key == ".JPEG") {
    // Loading reads the header only; the copy decodes and shares the decoded image.
    tessel::TJPEGImage jpeg;
    jpeg.LoadFile(name);
    bitmap.CopyFrom(&jpeg);
  } else if (key == ".EMF" || key == ".WMF") {
    // A white 24-bit bitmap of the metafile's size, the metafile played onto it at (0, 0).
    tessel::TMetafile metafile;
    metafile.LoadFile(name);
    bitmap.ResizeHeight(metafile.HeightOf());
    bitmap.ResizeWidth(metafile.WidthOf());
    bitmap.Canvas().Draw(0, 0, &metafile);
  } else if (key == ".PNG") {
    tessel::TKAUPNG png;
    png.LoadFile(name);
    bitmap.CopyFrom(&png);
  } else if (key == ".GIF") {
    // The picture's snapshot: its first frame over white, never animated.
    tessel::TGIFPicture gif;
    gif.LoadFile(name);
    bitmap.CopyFrom(&gif);
  }

  if (!bitmap.IsEmpty()) {
    bitmap.SetTransparent(true);
    bitmap.SetTransparentColor(bitmap.Canvas().Pixel(0, 0));
    bitmap.SetTransparentMode(tessel::TTransparentMode::tmFixed);
    canvas->StretchDraw({left, top, right, bottom}, &bitmap);
  } else if (key == ".ICO") {
    tessel::TIcon icon;
    icon.LoadFile(name);
    tessel::platform::HICON handle = icon.HandleOf();
    // Drawing straight on the DC still goes through the canvas's change notices, so that a bitmap
    // canvas whose image is shared gets a private copy first.
    canvas->Changing();
    tessel::platform::DrawIconEx(canvas->Handle(), left, top, handle, right - left, bottom - top, 0,
                                 nullptr, tessel::platform::DI_NORMAL);
    canvas->Changed();
  }
}
