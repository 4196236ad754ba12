#pragma once
// The GIF picture: a GIF file read from a stream and drawn as a TGraphic, with what a host may ask
// of it (its frames' places, delays and disposal methods, the loop count, the comments) and the
// options that say how it is drawn. The picture's model of the file stays inside the library.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "tessel/Export.h"
#include "tessel/graphics/Bitmap.h"
#include "tessel/graphics/Graphic.h"
#include "tessel/platform/Palette.h"
#include "tessel/platform/Types.h"
#include "tessel/runtime/Exception.h"

namespace tessel {

class TGIFFrameList;
class TGIFHeader;
class TGIFPainter;
class TGIFSubImage;

// The error every failure of reading or drawing a GIF raises; its messages are English.
class TESSEL_API GIFException : public EInvalidGraphic {
 public:
  using EInvalidGraphic::EInvalidGraphic;
  const char* ClassName() const noexcept override { return "GIFException"; }
};

// The lowest GIF version that can hold an item; the writer emits "87a" or "89a".
enum TGIFVersion : uint8_t { VersionUnknown = 0, Version87a = 1, Version89a = 2 };

// Frames of more pixels are refused with an out-of-memory error when their pixels are allocated.
// The default is the most any bitmap can hold, since a larger frame could never be drawn; a host
// may set less, as a frame's pixels cost their full size once the file asks for a fill.
extern TESSEL_API uint32_t MaxFramePixels;

// One frame as a host sees it.
struct TGIFFrameInfo {
  int32_t Left = 0;  // place and size within the logical screen
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  bool HasImage = false;  // false: the frame holds no pixels
  bool Interlaced = false;
  int32_t LocalColorCount = 0;  // 0: the frame uses the global colours
  // From the graphic control extension before the frame, when there is one.
  bool HasControl = false;
  int32_t Delay = 0;              // in 1/100 s
  int32_t Disposal = 0;           // 0 unspecified, 1 keep, 2 restore background, 3 restore previous
  int32_t TransparentIndex = -1;  // -1: no transparent colour
  std::vector<std::string> Comments;  // the lines of the comment extensions before the frame
};

// (sender, severity, message); severity is always 1.
using TGIFWarningEvent =
    std::function<void(TPersistent* sender, int32_t severity, const std::string& message)>;

// When set, every frame builds its bitmap as soon as its pixels are decoded.
extern TESSEL_API bool RenderWhileLoading;

// How Render draws and animates: a set of the dp... options (bit n is option n).
using TGIFPaintOptions = uint16_t;
inline constexpr TGIFPaintOptions dpThreaded = 0x0001;
inline constexpr TGIFPaintOptions dpTransparent = 0x0002;
inline constexpr TGIFPaintOptions dpAnimate = 0x0004;
inline constexpr TGIFPaintOptions dpRepeat = 0x0008;
inline constexpr TGIFPaintOptions dpRepeatForever = 0x0010;
inline constexpr TGIFPaintOptions dpCheckCanvas = 0x0020;
inline constexpr TGIFPaintOptions dpPaintDirect = 0x0040;
inline constexpr TGIFPaintOptions dpClearOnPass = 0x0080;
inline constexpr TGIFPaintOptions dpTile = 0x0100;
inline constexpr TGIFPaintOptions dpDither = 0x0200;
inline constexpr TGIFPaintOptions dpDitherOnPalette = 0x0400;
inline constexpr TGIFPaintOptions kDefaultPaintOptions =
    dpThreaded | dpTransparent | dpAnimate | dpRepeat | dpDither | dpDitherOnPalette;

// How a picture of more than 256 colours becomes a frame when Add or CopyFrom take it in: each
// pixel gets the nearest of the colours chosen for it, or those colours with Floyd-Steinberg error
// diffusion, which trades a fine grain for smooth gradients. Pictures of at most 256 colours keep
// their own colours either way.
enum TDitherMode : uint8_t { dmNearest = 0, dmFloydSteinberg = 1 };

class TESSEL_API TGIFPicture : public TGraphic {
  TESSEL_GRAPHIC_CLASS(TGIFPicture)

 public:
  TGIFPicture();
  ~TGIFPicture() override;

  void CopyTo(TPersistent* target) override;
  void CopyFrom(TPersistent* source) override;
  void Render(TCanvas& canvas, const platform::RECT& rect) override;
  bool SameContent(TGraphic* other) override { return other == this; }
  bool IsEmpty() override;
  int32_t HeightOf() override;
  platform::HPALETTE PaletteOf() override;
  int32_t WidthOf() override;
  void ResizeHeight(int32_t value) override;
  // Takes over `palette` as the picture's palette (a handle no one else owns); a snapshot drawn
  // with another handle is dropped.
  void ChangePalette(platform::HPALETTE palette) override;
  void ResizeWidth(int32_t value) override;
  // Clears the picture and reads a GIF file from the stream's position. On failure the frames
  // read before it stay and the stream is back where it was.
  void LoadStream(TStream& stream) override;
  void SaveStream(TStream& stream) override;
  void LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                     platform::HPALETTE palette) override;
  void SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                     platform::HPALETTE& palette) override;
  // The picture's own virtual operation: passes a warning to WarningHandler, if any.
  virtual void Warning(TPersistent* sender, int32_t severity, const std::string& message);

  // Stops the painters, drops the snapshot, frees every frame and resets the header.
  void Clear();
  void StopPainters();
  void DropSnapshot();

  // The screen flags the writer stores: global table, sort flag, resolution and size code.
  uint8_t ComputeScreenFlags() const;
  TGIFVersion ImageVersion() const;
  int32_t PixelBits() const;
  int32_t ResolutionBits() const;
  platform::COLORREF BackgroundRGB();
  TGIFFrameList& FrameList() { return *frameList_; }
  const TGIFFrameList& FrameList() const { return *frameList_; }
  TGIFHeader& FileHeader() { return *fileHeader_; }
  const TGIFHeader& FileHeader() const { return *fileHeader_; }

  // What the file holds, for hosts.
  int32_t FrameCount() const;
  // Frame `index` (0 to FrameCount() - 1); an index out of range gives an empty description.
  TGIFFrameInfo FrameInfo(int32_t index) const;
  // The repeat count of the first looping extension (0: forever); none when there is none.
  std::optional<int32_t> LoopCount() const;
  int32_t GlobalColorCount() const;
  int32_t BackgroundIndex() const;

  TGIFWarningEvent WarningHandler;

  // Drawing.
  // The logical screen with frame 0 over white, made on first use; none for an empty picture.
  TBitmap* SnapshotBitmap();
  // The snapshot, made blank (white, the picture's palette) when there is none.
  TBitmap& NewSnapshot();
  // Draws `bitmap` stretched into `rect`, or with dpTile in cells of the logical screen's size.
  void TileInto(TCanvas& canvas, const platform::RECT& rect, TBitmap* bitmap);
  void StopActivePainter();
  // Appends a frame made for this picture, or a new frame holding any graphic (brought to at
  // most 256 colours by DitherMode; its transparent pixels share one transparent index); returns
  // its index.
  int32_t Add(std::unique_ptr<TGIFSubImage> frame);
  int32_t Add(TPersistent* object);
  // Frames are dithered to the colour cube: with dpDither, and with dpDitherOnPalette only on
  // palette displays.
  bool ShouldDither() const;

  TGIFPaintOptions PaintOptions = kDefaultPaintOptions;
  int32_t SpeedPercent = 100;
  int32_t PainterPriority = 3;  // thread priority: normal
  int32_t StillFrame = -1;      // out of range: frame 0
  platform::COLORREF BackgroundOverride = clNone;
  // Not dithered by default: flat-coloured pictures stay clean and files stay small.
  TDitherMode DitherMode = dmNearest;
  std::unique_ptr<TBitmap> Snapshot;
  std::unique_ptr<platform::Palette> ScreenPalette;
  std::recursive_mutex PainterLock;
  std::vector<TGIFPainter*> PainterList;
  TGIFPainter* ActivePainter = nullptr;
  bool InRender = false;
  bool InPaletteQuery = false;
  TNotifyEvent OnAnimationStart;
  TNotifyEvent OnFrameShow;
  TNotifyEvent OnFrameShown;
  TNotifyEvent OnAnimationRepeat;
  TNotifyEvent OnAnimationEnd;

 private:
  TBitmap& CreateSnapshot();
  // Shows the frames on `canvas` within `rect`.
  void LaunchPainter(TCanvas& canvas, const platform::RECT& rect);

  std::unique_ptr<TGIFFrameList> frameList_;
  std::unique_ptr<TGIFHeader> fileHeader_;
};

}  // namespace tessel
