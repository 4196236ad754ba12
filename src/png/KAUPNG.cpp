#include "tessel/png/KAUPNG.h"

#include <algorithm>
#include <utility>

#include "graphics/AlphaMask.h"
#include "png/KAUPNGStream.h"
#include "png/KAUPNGWriteStream.h"
#include "tessel/runtime/MemoryStream.h"

namespace tessel {

namespace {

std::unique_ptr<TGraphic> CreatePng() {
  return std::make_unique<TKAUPNG>();
}

// While a load or save runs, the reader or writer reports through the main bitmap, and the
// graphic's listener hears it.
class ProgressRelay {
 public:
  ProgressRelay(TBitmap& bitmap, const TProgressEvent& listener, bool active)
      : bitmap_(bitmap), active_(active && listener != nullptr) {
    if (active_) saved_ = std::exchange(bitmap_.OnProgress, listener);
  }
  ~ProgressRelay() {
    if (active_) bitmap_.OnProgress = std::move(saved_);
  }
  ProgressRelay(const ProgressRelay&) = delete;
  ProgressRelay& operator=(const ProgressRelay&) = delete;

 private:
  TBitmap& bitmap_;
  TProgressEvent saved_;
  bool active_;
};

// The values beside the pixels that pass unchanged between the picture, its reader and its
// writer; the comment and the writer's settings each way treats in its own way.
template <typename To, typename From>
void CopyKeptValues(To& to, const From& from) {
  to.IsGrey = from.IsGrey;
  to.BackgroundColor = from.BackgroundColor;
  to.TransparentColor = from.TransparentColor;
  to.Gamma = from.Gamma;
  to.SignificantBits = from.SignificantBits;
  to.ResUnit = from.ResUnit;
  to.ResX = from.ResX;
  to.ResY = from.ResY;
}

}  // namespace

const TGraphicClass& TKAUPNG::StaticClass() {
  static const TGraphicClass pngClass{"TKAUPNG", &TGraphic::StaticClass(), &CreatePng};
  return pngClass;
}

TKAUPNG::TKAUPNG()
    : TimeStamp(CurrentUtcTime()),
      alphaBitmap_(std::make_unique<TBitmap>()),
      mainBitmap_(std::make_unique<TBitmap>()) {}

TKAUPNG::~TKAUPNG() = default;

void TKAUPNG::CopyTo(TPersistent* target) {
  if (auto* graphic = dynamic_cast<TGraphic*>(target)) {
    graphic->CopyFrom(mainBitmap_.get());
    return;
  }
  TGraphic::CopyTo(target);
}

void TKAUPNG::CopyFrom(TPersistent* source) {
  if (auto* png = dynamic_cast<TKAUPNG*>(source)) {
    if (png == this) return;
    mainBitmap_->CopyFrom(png->mainBitmap_.get());
    alphaBitmap_->CopyFrom(png->alphaBitmap_.get());
    IdatSize = png->IdatSize;
    CompressionLevel = png->CompressionLevel;
    FilterMode = png->FilterMode;
    Interlace = png->Interlace;
    Comment = png->Comment;
    CopyKeptValues(*this, *png);
    WriteTime = png->WriteTime;
    TimeStamp = png->TimeStamp;
    Chromaticity = png->Chromaticity;
    // The copied mask is only meaningful with its flag; the other values describe the same file.
    HasAlpha = png->HasAlpha;
    BitCount = png->BitCount;
    GifInfo = png->GifInfo;
  } else if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    mainBitmap_->CopyFrom(graphic);
    // A mask of the previous picture would not fit the new one.
    alphaBitmap_->AssignHandle(nullptr);
    HasAlpha = false;
  } else {
    TGraphic::CopyFrom(source);
    return;
  }
  Synchronize();
}

bool TKAUPNG::QueryInterface(std::string_view interfaceName, void** object) {
  if (interfaceName == kAlphaMaskInterface && HasAlpha && !alphaBitmap_->IsEmpty()) {
    if (object) *object = alphaBitmap_.get();
    return true;
  }
  return TGraphic::QueryInterface(interfaceName, object);
}

void TKAUPNG::Render(TCanvas& canvas, const platform::RECT& rect) {
  mainBitmap_->Render(canvas, rect);
}

bool TKAUPNG::IsEmpty() {
  return mainBitmap_->IsEmpty();
}

int32_t TKAUPNG::HeightOf() {
  return mainBitmap_->HeightOf();
}

platform::HPALETTE TKAUPNG::PaletteOf() {
  return mainBitmap_->PaletteOf();
}

int32_t TKAUPNG::WidthOf() {
  return mainBitmap_->WidthOf();
}

void TKAUPNG::ResizeHeight(int32_t value) {
  if (!mainBitmap_->IsEmpty()) mainBitmap_->ResizeHeight(value);
  if (!alphaBitmap_->IsEmpty()) alphaBitmap_->ResizeHeight(value);
  NotifyChanged(this);
}

void TKAUPNG::ResizeWidth(int32_t value) {
  if (!mainBitmap_->IsEmpty()) mainBitmap_->ResizeWidth(value);
  if (!alphaBitmap_->IsEmpty()) alphaBitmap_->ResizeWidth(value);
  NotifyChanged(this);
}

void TKAUPNG::ChangePalette(platform::HPALETTE palette) {
  mainBitmap_->ChangePalette(palette);
  NotifyChanged(this);
}

void TKAUPNG::ChangeTransparent(bool value) {
  if (!synchronizing_ && mainBitmap_->IsTransparent() != value) mainBitmap_->SetTransparent(value);
  TGraphic::ChangeTransparent(value);
}

void TKAUPNG::LoadStream(TStream& stream) {
  Load(stream, false);
}

void TKAUPNG::ReadStoredData(TStream& stream) {
  Load(stream, true);
  NotifyChanged(this);
}

void TKAUPNG::Load(TStream& stream, bool stored) {
  TKAUPNGReadStream reader;
  // Stored form data keeps the reader's own MacBinary check.
  if (!stored) reader.CheckMacBinary = CheckMacBinary;
  reader.TimeDest = &TimeStamp;
  reader.ChromaticityDest = &Chromaticity;
  reader.GifDest = &GifInfo;
  alphaBitmap_->AssignHandle(nullptr);
  reader.MaskTarget = alphaBitmap_.get();
  {
    const ProgressRelay relay(*mainBitmap_, OnProgress, !stored);
    reader.LoadImage(mainBitmap_.get(), stream, 0);
  }
  HasAlpha = reader.HasAlpha;
  Comment = std::move(reader.Comment);
  CopyKeptValues(*this, reader);
  if (!stored) Interlace = static_cast<uint8_t>(reader.Interlace);
  BitCount = reader.BitDepth;
  Synchronize();
}

void TKAUPNG::Synchronize() {
  SetPaletteModified(true);
  const bool transparent = mainBitmap_->IsTransparent();
  if (transparent_ == transparent) {
    NotifyChanged(this);
    return;
  }
  struct Guard {
    bool& flag;
    ~Guard() { flag = false; }
  } guard{synchronizing_};
  synchronizing_ = true;
  ChangeTransparent(transparent);
}

void TKAUPNG::SaveStream(TStream& stream) {
  Save(stream, false, nullptr);
}

void TKAUPNG::WriteStoredData(TStream& stream) {
  if (!mainBitmap_->IsEmpty()) Save(stream, true, nullptr);
}

void TKAUPNG::Save(TStream& stream, bool stored, const TKAUPNGTime* fixedTime) {
  TKAUPNGWriteStream writer;
  // Stored form data take the writer's own size, level, filter, interlace and time settings.
  if (!stored) {
    writer.SetIdatSize(IdatSize);
    writer.CompressionLevel = CompressionLevel;
    writer.FilterMode = FilterMode;
    writer.Interlace = Interlace;
    writer.WriteTime = WriteTime;
  }
  CopyKeptValues(writer, *this);
  // Loading ends every comment with CR LF; that ending is not part of the text written, or each
  // load and save would add one more.
  writer.Comment = Comment;
  if (writer.Comment.ends_with("\r\n")) writer.Comment.resize(writer.Comment.size() - 2);
  writer.TimeRecord = &TimeStamp;
  writer.Chromaticity = &Chromaticity;
  writer.GifInfo = &GifInfo;
  if (HasAlpha) writer.MaskSource = alphaBitmap_.get();
  if (fixedTime) {
    writer.WriteTime = false;
    writer.TimeRecord = fixedTime;
  }
  const ProgressRelay relay(*mainBitmap_, OnProgress, !stored);
  writer.SaveImage(*mainBitmap_, stream);
}

bool TKAUPNG::SameContent(TGraphic* other) {
  auto* png = dynamic_cast<TKAUPNG*>(other);
  if (!png || &png->ClassType() != &ClassType() || IsEmpty() || png->IsEmpty())
    return TGraphic::SameContent(other);
  // Stored data carry the time they are written: both are written with one time, so that the
  // clock passing a second between them cannot make equal pictures differ.
  const TKAUPNGTime now = CurrentUtcTime();
  TMemoryStream mine;
  TMemoryStream theirs;
  Save(mine, true, &now);
  png->Save(theirs, true, &now);
  return std::ranges::equal(mine.Memory(), theirs.Memory());
}

void TKAUPNG::LoadClipboard(uint32_t format, const std::vector<uint8_t>* data,
                            platform::HPALETTE palette) {
  mainBitmap_->LoadClipboard(format, data, palette);
  Synchronize();
}

void TKAUPNG::SaveClipboard(uint32_t& format, std::vector<uint8_t>& data,
                            platform::HPALETTE& palette) {
  mainBitmap_->SaveClipboard(format, data, palette);
}

}  // namespace tessel
