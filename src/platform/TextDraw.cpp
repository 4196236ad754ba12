// Text: FreeType glyphs laid out along the baseline by the DC's font and alignment.

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_ADVANCES_H
#include FT_TRUETYPE_TABLES_H

#include <iconv.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <numbers>
#include <optional>

#include "platform/Draw.h"
#include "platform/FontFiles.h"
#include "platform/RegionOps.h"
#include "platform/RowFormats.h"
#include "platform/SpanPainter.h"
#include "platform/TransferColors.h"
#include "tessel/platform/Gdi.h"
#include "tessel/platform/Text.h"
#include "tessel/runtime/CodePage.h"

namespace tessel::platform {

namespace {

using detail::PointD;

// Glyphs larger than this many pixels an em are drawn at this size: enough for any surface, and
// a bound on the memory a glyph takes.
constexpr double kMaxEm = 2048;
// The size a font of height 0 gets, in device pixels an em (12 points at 96 dots an inch).
constexpr double kDefaultEm = 16;

// Every public text entry point below locks this mutex. The shared face cache, and each face's
// size and transform, are set per call on the same FT_Face objects, so calls running at the same
// time would overwrite each other's settings.
std::mutex& TextMutex() {
  static std::mutex mutex;
  return mutex;
}

// The FreeType library and the faces opened so far, kept for the process.
class Faces {
 public:
  // Faces are released before the library they were opened from, since the library owns them.
  ~Faces() {
    for (auto& [path, face] : faces_) {
      if (face != nullptr) FT_Done_Face(face);
    }
    if (library_ != nullptr) FT_Done_FreeType(library_);
  }

  // The library is created on first use; if that fails nothing is cached and the next call tries
  // again. An empty path returns null without touching the cache.
  FT_Face Open(const std::string& path) {
    if (path.empty()) return nullptr;
    if (library_ == nullptr && FT_Init_FreeType(&library_) != 0) return nullptr;
    auto it = faces_.find(path);
    if (it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    // Index 0 opens the first face of a font file, including the first of a collection.
    if (FT_New_Face(library_, path.c_str(), 0, &face) != 0) face = nullptr;
    // Bitmap-only faces are refused because everything below sizes and transforms outlines.
    if (face != nullptr && !FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      face = nullptr;
    }
    // Failures are cached as null, so a missing or unusable file is not reopened on every call.
    faces_.emplace(path, face);
    return face;
  }

 private:
  FT_Library library_ = nullptr;
  std::map<std::string, FT_Face> faces_;
};

// A function-local static, created on first call and kept until the process exits.
Faces& OpenFaces() {
  static Faces faces;
  return faces;
}

struct FontMetrics {
  // Every field here is in device pixels, already scaled for the DC's mapping.
  double em = kDefaultEm;  // device pixels
  double ascent = 0;       // device pixels, rounded
  double descent = 0;
  double averageWidth = 0;
  double maxWidth = 0;
  double underlinePosition = 0;  // below the baseline
  double underlineThickness = 1;
  double strikeoutPosition = 0;  // above the baseline
  double strikeoutThickness = 1;
};

// A face at the size and shape a logical font asks for on one DC.
struct SizedFont {
  // A null face means no font could be opened; callers check it and neither draw nor measure.
  FT_Face face = nullptr;
  FT_Face fallback = nullptr;  // for characters the face lacks
  detail::FaceChoice choice;
  FontMetrics metrics;
  double widthScale = 1;  // lfWidth and anisotropic mappings
  double angle = 0;       // radians, counter-clockwise on the screen
  double xScale = 1;      // device pixels per logical unit along x and y
  double yScale = 1;
  bool mono = false;
};

// Font units to pixels at a given em. For example, 1638 units of a 2048-unit em at 16 pixels give
// 12.8 pixels.
double UnitsToPixels(FT_Face face, double units, double em) {
  return units * em / face->units_per_EM;
}

// FreeType takes the size in 26.6 fixed point, and at 72 dots an inch one point is one pixel. An
// em of 16 becomes 1024, and anything below one pixel is raised to 64.
bool SetSize(FT_Face face, double em) {
  const auto size = static_cast<FT_F26Dot6>(std::lround(em * 64));
  return FT_Set_Char_Size(face, 0, std::max<FT_F26Dot6>(size, 64), 72, 72) == 0;
}

// xScale and yScale are the device lengths of one logical unit along each axis, the norms of the
// map's rows. Every metric is computed in device pixels from them.
SizedFont Resolve(HDC dc, const detail::Affine& map) {
  SizedFont f;
  const LOGFONTW& lf = dc->font.logfont;
  f.xScale = std::hypot(map.m11, map.m12);
  f.yScale = std::hypot(map.m21, map.m22);
  // A degenerate or non-finite mapping falls back to 1, because the scales are later used as
  // divisors to turn device sizes back into logical ones.
  if (!std::isfinite(f.xScale) || f.xScale <= 0) f.xScale = 1;
  if (!std::isfinite(f.yScale) || f.yScale <= 0) f.yScale = 1;
  f.choice = detail::ChooseFace(lf);
  f.face = OpenFaces().Open(f.choice.path);
  // Without a face the metrics keep their defaults, and the fallback is not looked up.
  if (f.face == nullptr) return f;
  const std::string fallback = detail::FallbackFace();
  // The fallback is only opened when it is a different file, so a face is never its own fallback.
  if (fallback != f.choice.path) f.fallback = OpenFaces().Open(fallback);
  FT_Face face = f.face;
  const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  double cellUnits = face->ascender - face->descender;
  double ascentUnits = face->ascender;
  // The OS/2 Windows ascent and descent define the cell when present and non-zero. Otherwise the
  // face's ascender and descender are used.
  if (os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
    cellUnits = static_cast<double>(os2->usWinAscent) + os2->usWinDescent;
    ascentUnits = os2->usWinAscent;
  }
  // When a face reports no usable cell height, the cell becomes one em with 80% of it above the
  // baseline.
  if (cellUnits <= 0) {
    cellUnits = face->units_per_EM;
    ascentUnits = cellUnits * 0.8;
  }
  double em = kDefaultEm;
  const double height = std::fabs(static_cast<double>(lf.lfHeight)) * f.yScale;
  if (lf.lfHeight < 0) em = height;
  // A negative lfHeight is the em height and a positive one the cell height. For example, lfHeight
  // 20 with 2048 units an em and a 2400-unit cell gives an em of about 17.07 pixels. Zero keeps
  // kDefaultEm, which is not scaled by the mapping.
  if (lf.lfHeight > 0) em = height * face->units_per_EM / cellUnits;
  // The em is clamped to between one pixel and kMaxEm.
  f.metrics.em = std::clamp(em, 1.0, kMaxEm);
  FontMetrics& m = f.metrics;
  const double cell = UnitsToPixels(face, cellUnits, m.em);
  m.ascent = std::round(UnitsToPixels(face, ascentUnits, m.em));
  // Descent is the rounded cell minus the rounded ascent, so the two always add up to the rounded
  // cell. A 19.6-pixel cell with ascent 15 gives descent 5.
  m.descent = std::max(0.0, std::round(cell) - m.ascent);
  // The average width comes from the OS/2 average when positive, else half an em.
  const double average = os2 != nullptr && os2->xAvgCharWidth > 0
                             ? UnitsToPixels(face, os2->xAvgCharWidth, m.em)
                             : m.em / 2;
  // A non-zero lfWidth stretches glyphs so the average character is |lfWidth| device pixels wide:
  // lfWidth 10 at xScale 1 with an 8-pixel average gives 1.25. Without it, the ratio xScale /
  // yScale makes up for anisotropic mappings, since the em follows y.
  if (lf.lfWidth != 0) {
    f.widthScale = std::fabs(static_cast<double>(lf.lfWidth)) * f.xScale / average;
  } else {
    f.widthScale = f.xScale / f.yScale;
  }
  // The stretch is kept between 0.01 and 100.
  f.widthScale = std::clamp(f.widthScale, 0.01, 100.0);
  m.averageWidth = std::round(average * f.widthScale);
  m.maxWidth = std::round(UnitsToPixels(face, face->max_advance_width, m.em) * f.widthScale);
  // FreeType's underline position is negative below the baseline, so it is negated here. The
  // underline stays at least one pixel below.
  m.underlinePosition = std::max(1.0, -UnitsToPixels(face, face->underline_position, m.em));
  m.underlineThickness =
      std::max(1.0, std::round(UnitsToPixels(face, face->underline_thickness, m.em)));
  // Without an OS/2 strikeout, the line sits a third of the ascent up and is as thick as the
  // underline.
  if (os2 != nullptr && os2->yStrikeoutSize > 0) {
    m.strikeoutPosition = UnitsToPixels(face, os2->yStrikeoutPosition, m.em);
    m.strikeoutThickness =
        std::max(1.0, std::round(UnitsToPixels(face, os2->yStrikeoutSize, m.em)));
  } else {
    m.strikeoutPosition = m.ascent / 3;
    m.strikeoutThickness = m.underlineThickness;
  }
  // Escapement turns counter-clockwise as seen on the screen; in the advanced mode the world
  // transform turns the text as well.
  f.angle = lf.lfEscapement / 10.0 * std::numbers::pi / 180;
  // In GM_ADVANCED the angle of the mapped x axis is taken off. That angle is measured with y
  // down, so the result stays counter-clockwise as seen on the screen.
  if (dc->graphicsMode == GM_ADVANCED) f.angle -= std::atan2(map.m12, map.m11);
  // Coverage blending only combines with a plain copy, so any other ROP2 falls back to thresholded
  // glyphs painted through the ROP.
  f.mono = dc->rop2 != R2_COPYPEN || lf.lfQuality == 3;  // NONANTIALIASED_QUALITY
  return f;
}

// One glyph to draw: which face, which glyph, where its origin is (device).
struct Placed {
  FT_Face face;
  FT_UInt glyph;
  PointD origin;
};

// Glyph origins are relative to the first glyph's origin; alignment moves them all later.
struct Layout {
  std::vector<Placed> glyphs;
  PointD advance;    // from the first origin to past the last glyph, device
  double width = 0;  // along the baseline
};

// Code points of UTF-16 text; each with the index of its first unit.
std::vector<std::pair<char32_t, size_t>> CodePoints(std::u16string_view text) {
  // An unpaired surrogate is passed through as its own value, and each code point keeps the index
  // of its first unit.
  std::vector<std::pair<char32_t, size_t>> out;
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const size_t at = i;
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      // For example, D800 followed by DC00 becomes 0x10000.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00);
      ++i;
    }
    out.emplace_back(c, at);
  }
  return out;
}

// This needs SetSize to have been called on the face: the advance then comes back in 16.16 pixels.
// It is stretched by widthScale and rounded to a whole pixel, and a failed lookup counts as zero.
double Advance(FT_Face face, FT_UInt glyph, const SizedFont& f) {
  FT_Fixed advance = 0;
  // FT_LOAD_DEFAULT returns the hinted, scaled advance for the face's current size.
  if (FT_Get_Advance(face, glyph, FT_LOAD_DEFAULT, &advance) != 0) return 0;
  return std::round(advance / 65536.0 * f.widthScale);
}

// Lays the text out from origin (0, 0) along the baseline; `dx` (logical) overrides advances.
Layout Lay(const SizedFont& f, HDC dc, const detail::Affine& map, std::u16string_view text,
           std::span<const int32_t> dx, bool glyphIndices, bool pairs) {
  // Each glyph's origin is the running pen position. A glyph's advance is the sum of the spacing
  // entries for all UTF-16 units it spans when dx covers them, else the font advance plus
  // charExtra.
  Layout layout;
  // Device y points down, so the sine is negated to make positive angles turn counter-clockwise on
  // the screen.
  const PointD direction{std::cos(f.angle), -std::sin(f.angle)};
  const double extra = dc->charExtra * f.xScale;
  PointD pen{0, 0};
  double along = 0;
  std::vector<std::pair<char32_t, size_t>> points;
  // With glyph indices each UTF-16 unit is one glyph, and surrogates are never paired.
  if (glyphIndices) {
    for (size_t i = 0; i < text.size(); ++i) points.emplace_back(text[i], i);
  } else {
    points = CodePoints(text);
  }
  layout.glyphs.reserve(points.size());
  for (size_t k = 0; k < points.size(); ++k) {
    const auto [c, unit] = points[k];
    FT_Face face = f.face;
    FT_UInt glyph = glyphIndices ? static_cast<FT_UInt>(c) : FT_Get_Char_Index(face, c);
    // Glyph 0 is FreeType's missing glyph. Only characters, never glyph indices, are looked up in
    // the fallback face.
    if (!glyphIndices && glyph == 0 && f.fallback != nullptr) {
      if (const FT_UInt other = FT_Get_Char_Index(f.fallback, c); other != 0) {
        face = f.fallback;
        glyph = other;
      }
    }
    layout.glyphs.push_back({face, glyph, pen});
    // The units this code point spans, for the spacing array.
    const size_t nextUnit = k + 1 < points.size() ? points[k + 1].second : text.size();
    PointD step;
    // With ETO_PDY, dx holds an (x, y) pair per unit and is used only if it reaches this code
    // point's last unit. Otherwise the font advance is used. For a surrogate pair at units 3 and
    // 4, dx[6] and dx[8] are summed into x, and dx[7] and dx[9] into y.
    if (pairs && 2 * nextUnit <= dx.size()) {
      double x = 0, y = 0;
      for (size_t u = unit; u < nextUnit; ++u) {
        x += dx[2 * u];
        y += dx[2 * u + 1];
      }
      // Logical (x, y) advances, mapped without the origins.
      step = {x * map.m11 + y * map.m21, x * map.m12 + y * map.m22};
      // The width along the baseline counts the step's full length, even when the pair points off
      // the baseline.
      along += std::hypot(step.x, step.y);
    } else {
      double length = 0;
      if (!pairs && nextUnit <= dx.size()) {
        for (size_t u = unit; u < nextUnit; ++u) length += dx[u];
        // Plain spacing entries are logical x lengths: they are scaled by xScale and laid along
        // the text's direction, not through the whole map.
        length *= f.xScale;
      } else {
        // charExtra is only added when the font advance is used.
        length = Advance(face, glyph, f) + extra;
      }
      step = {direction.x * length, direction.y * length};
      along += length;
    }
    pen = {pen.x + step.x, pen.y + step.y};
  }
  layout.advance = pen;
  layout.width = along;
  return layout;
}

FT_Matrix GlyphMatrix(const SizedFont& f, bool slant) {
  // FreeType's y axis points up: this turns counter-clockwise on the screen.
  const double c = std::cos(f.angle), s = std::sin(f.angle);
  // A 0.2 shear gives the slant for faces chosen to be slanted synthetically.
  const double shear = slant ? 0.2 : 0;
  const double w = f.widthScale;
  // rotate * (scale x by w) * (shear x by y)
  const double a = c * w, b = c * w * shear - s;
  // The result is rotate * (scale x by w) * (shear x by y), stored in 16.16 as xx, xy, yx, yy.
  const double d = s * w, e = s * w * shear + c;
  auto fix = [](double v) { return static_cast<FT_Fixed>(std::lround(v * 65536)); };
  return {fix(a), fix(b), fix(d), fix(e)};
}

// Writes a glyph's coverage into the surface: blended in the text colour, or (for a ROP2 other
// than copying, or monochrome glyphs) as the pixels at least half covered.
class GlyphWriter {
 public:
  // The colour keeps only its RGB bits, because Blend keeps each destination pixel's own alpha.
  // The painter used for thresholded glyphs applies the DC's ROP2 within the same clip.
  GlyphWriter(HDC dc, Bitmap& target, std::vector<RECT> clip, bool mono)
      : target_(target),
        clip_(std::move(clip)),
        box_(detail::BoundsOf(clip_)),
        mono_(mono),
        color_(detail::ToBgra(ResolveColor(dc, dc->textColor)) & detail::kRgbBits),
        painter_(target, detail::SolidFill(color_), dc->rop2, clip_),
        reader_(target),
        writer_(target) {}

  const detail::ScanBox& Box() const { return box_; }

  // left and top are the device pixel of the bitmap's top-left corner. A bitmap wholly outside the
  // clip bounds is skipped, as is any row outside them, and each row is turned into 0–255
  // coverage.
  void Draw(const FT_Bitmap& bitmap, int64_t left, int64_t top) {
    const auto rows = static_cast<int64_t>(bitmap.rows);
    const auto width = static_cast<int64_t>(bitmap.width);
    if (left >= box_.right || top >= box_.bottom || left + width <= box_.left ||
        top + rows <= box_.top) {
      return;
    }
    for (int64_t r = 0; r < rows; ++r) {
      const int64_t y = top + r;
      if (y < box_.top || y >= box_.bottom) continue;
      const uint8_t* src = bitmap.buffer + r * bitmap.pitch;
      coverage_.assign(static_cast<size_t>(width), 0);
      for (int64_t c = 0; c < width; ++c) {
        if (bitmap.pixel_mode == FT_PIXEL_MODE_MONO) {
          // Monochrome rows hold eight pixels a byte, most significant bit first; a set bit is
          // full coverage.
          coverage_[static_cast<size_t>(c)] = (src[c >> 3] & (0x80 >> (c & 7))) ? 255 : 0;
        } else {
          coverage_[static_cast<size_t>(c)] = src[c];
        }
      }
      if (mono_) {
        for (int64_t c = 0; c < width;) {
          // Coverage 127 leaves a pixel untouched and 128 paints it. Each run of painted pixels
          // goes to the span painter as one span.
          if (coverage_[static_cast<size_t>(c)] < 128) {
            ++c;
            continue;
          }
          int64_t end = c;
          while (end < width && coverage_[static_cast<size_t>(end)] >= 128) ++end;
          // Span ends are clamped into int32 before the painter clips them.
          painter_.Paint(static_cast<int32_t>(y), Clamp(left + c), Clamp(left + end));
          c = end;
        }
        continue;
      }
      Blend(static_cast<int32_t>(y), left, width);
    }
  }

 private:
  static int32_t Clamp(int64_t x) {
    return static_cast<int32_t>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX));
  }

  // For each clip rectangle the row is cut to the overlap, the destination pixels are read, and
  // each colour channel is mixed by coverage with rounding. Text colour 255 over 0 at coverage 128
  // gives (32640 + 127) / 255 = 128.
  void Blend(int32_t y, int64_t left, int64_t width) {
    for (const RECT& r : clip_) {
      if (y < r.top || y >= r.bottom) continue;
      const int64_t x0 = std::max<int64_t>(left, r.left);
      const int64_t x1 = std::min<int64_t>(left + width, r.right);
      if (x0 >= x1) continue;
      const auto n = static_cast<size_t>(x1 - x0);
      row_.resize(n);
      scratch_.resize(n);
      uint8_t* line = target_.Row(y);
      reader_.Colors(line, static_cast<int32_t>(x0), static_cast<int32_t>(n), row_.data());
      for (size_t i = 0; i < n; ++i) {
        const uint32_t a = coverage_[static_cast<size_t>(x0 - left) + i];
        // Pixels with no coverage are left exactly as read.
        if (a == 0) continue;
        // Alpha comes from the destination pixel; only blue, green and red are mixed.
        detail::Bgra out = row_[i] & 0xFF000000u;
        for (int shift = 0; shift < 24; shift += 8) {
          const uint32_t fg = (color_ >> shift) & 0xFF, bg = (row_[i] >> shift) & 0xFF;
          out |= ((fg * a + bg * (255 - a) + 127) / 255) << shift;
        }
        row_[i] = out;
      }
      writer_.Colors(line, static_cast<int32_t>(x0), static_cast<int32_t>(n), row_.data(),
                     scratch_.data());
    }
  }

  Bitmap& target_;
  std::vector<RECT> clip_;
  detail::ScanBox box_;
  bool mono_;
  detail::Bgra color_;
  detail::SpanPainter painter_;
  detail::RowReader reader_;
  detail::RowWriter writer_;
  std::vector<uint8_t> coverage_;
  std::vector<detail::Bgra> row_;
  std::vector<uint32_t> scratch_;
};

// A band along the baseline from `start`, `length` long, between `above` and `below` pixels
// off the baseline (above is up on the screen), as a polygon in device pixels.
detail::Ring Band(PointD start, double angle, double length, double above, double below) {
  // up is the baseline direction turned a quarter counter-clockwise on the screen. At angle 0,
  // start (10, 20), length 30, above 12 and below 3, the corners are (10, 8), (40, 8), (40, 23)
  // and (10, 23).
  const PointD dir{std::cos(angle), -std::sin(angle)};
  const PointD up{-std::sin(angle), -std::cos(angle)};
  auto at = [&](double along, double off) {
    return PointD{start.x + dir.x * along + up.x * off, start.y + dir.y * along + up.y * off};
  };
  detail::Ring ring = {at(0, above), at(length, above), at(length, -below), at(0, -below)};
  // Each band gets the orientation the WINDING fills of several bands rely on.
  detail::Orient(ring);
  return ring;
}

// Under an axis-aligned map, the two opposite corners give one device rectangle, and min and max
// cope with flipped axes. A rectangle with no area gives none. Other maps scan the mapped
// quadrilateral into rectangles inside the DC's region box.
std::vector<RECT> LogicalRectOnDevice(const DC& dc, const detail::Affine& map, const RECT& r) {
  const detail::Ring ring = {map.Apply(r.left, r.top), map.Apply(r.right, r.top),
                             map.Apply(r.right, r.bottom), map.Apply(r.left, r.bottom)};
  if (map.AxisAligned()) {
    const RECT device{detail::RoundToCoordinate(std::min(ring[0].x, ring[2].x)),
                      detail::RoundToCoordinate(std::min(ring[0].y, ring[2].y)),
                      detail::RoundToCoordinate(std::max(ring[0].x, ring[2].x)),
                      detail::RoundToCoordinate(std::max(ring[0].y, ring[2].y))};
    if (device.left >= device.right || device.top >= device.bottom) return {};
    return {device};
  }
  const detail::Ring rings[] = {ring};
  return detail::RectsFromSpans(detail::ScanPolygons(rings, ALTERNATE, detail::RegionBoxOf(dc)));
}

// The order is: paint the opaque rectangle, narrow the clip for ETO_CLIPPED, resolve and size the
// font, lay out, align, move the current position, then paint the background cell, glyphs and
// lines.
bool DrawText(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
              std::u16string_view text, std::span<const int32_t> dx) {
  if (dc == nullptr) return false;
  std::lock_guard lock(TextMutex());
  detail::Drawing d(dc);
  const detail::Affine& map = d.Map();
  Bitmap* target = detail::DrawableBitmap(dc);
  std::vector<RECT> clip =
      target != nullptr ? detail::EffectiveClip(*dc, *target) : std::vector<RECT>{};
  // The opaque rectangle is painted with the unnarrowed clip and before any font is resolved. It
  // is filled even when ETO_CLIPPED is set or no font opens.
  if (rect != nullptr && (options & ETO_OPAQUE) != 0 && target != nullptr) {
    const std::vector<RECT> area =
        detail::CombineRects(LogicalRectOnDevice(*dc, map, *rect), clip, RGN_AND);
    d.Fill(area, detail::SolidFill(detail::ToBgra(ResolveColor(dc, dc->bkColor))), R2_COPYPEN);
  }
  if (rect != nullptr && (options & ETO_CLIPPED) != 0) {
    clip = detail::CombineRects(clip, LogicalRectOnDevice(*dc, map, *rect), RGN_AND);
  }
  const bool updateCp = (dc->textAlign & TA_UPDATECP) != 0;
  // With TA_UPDATECP the x and y arguments are ignored and text starts at the current position.
  const POINT reference = updateCp ? dc->currentPosition : POINT{x, y};
  SizedFont f = Resolve(dc, map);
  if (f.face == nullptr) return true;  // no font anywhere: nothing to draw, nothing to measure
  const FontMetrics& m = f.metrics;
  // Both faces must be sized before layout, because Advance reads scaled advances. A face that
  // cannot be sized ends the call with nothing drawn.
  if (!SetSize(f.face, m.em) || (f.fallback != nullptr && !SetSize(f.fallback, m.em))) return true;

  const Layout layout =
      Lay(f, dc, map, text, dx, (options & ETO_GLYPH_INDEX) != 0, (options & ETO_PDY) != 0);
  const PointD origin = map.Apply(reference);
  const PointD up{-std::sin(f.angle), -std::cos(f.angle)};
  PointD start = origin;
  // Masking with TA_CENTER keeps both horizontal alignment bits, so the cases are left, right and
  // centre. Right moves back by the whole advance vector and centre by half of it.
  switch (dc->textAlign & TA_CENTER) {
    case TA_CENTER:
      start = {start.x - layout.advance.x / 2, start.y - layout.advance.y / 2};
      break;
    case TA_RIGHT:
      start = {start.x - layout.advance.x, start.y - layout.advance.y};
      break;
    default:
      break;
  }
  double baselineShift = 0;  // along "up"
  // Masking with TA_BASELINE keeps both vertical bits. TA_TOP with ascent 15 at angle 0 shifts by
  // -15 along up = (0, -1), so start.y grows by 15.
  switch (dc->textAlign & TA_BASELINE) {
    case TA_BASELINE:
      break;
    case TA_BOTTOM:
      baselineShift = m.descent;
      break;
    default:  // TA_TOP
      baselineShift = -m.ascent;
      break;
  }
  start = {start.x + up.x * baselineShift, start.y + up.y * baselineShift};

  // The current position moves from the unaligned reference by the layout's advance, mapped back
  // to logical units. It is left alone when the map has no inverse.
  if (updateCp && map.Invertible()) {
    // The current position moves past the text.
    const PointD moved =
        map.Inverse().Apply(origin.x + layout.advance.x, origin.y + layout.advance.y);
    dc->currentPosition = {detail::RoundToInt32(moved.x), detail::RoundToInt32(moved.y)};
  }
  // The current position has already moved, so text drawn where nothing is visible still advances
  // it.
  if (target == nullptr || clip.empty()) return true;

  // In OPAQUE mode the text cell is filled behind the glyphs, unless ETO_OPAQUE already filled the
  // rectangle.
  if (dc->bkMode == OPAQUE && (options & ETO_OPAQUE) == 0) {
    const detail::Ring cell[] = {Band(start, f.angle, layout.width, m.ascent, m.descent)};
    d.Fill(detail::CombineRects(
               detail::RectsFromSpans(detail::ScanPolygons(cell, WINDING, detail::BoundsOf(clip))),
               clip, RGN_AND),
           detail::SolidFill(detail::ToBgra(ResolveColor(dc, dc->bkColor))), R2_COPYPEN);
  }

  GlyphWriter writer(dc, *target, clip, f.mono);
  const detail::ScanBox& box = writer.Box();
  // Two ems, widened by any horizontal stretch, serve as a glyph's reach from its origin when
  // culling.
  const double reach = m.em * 2 * std::max(1.0, f.widthScale);
  // Glyph indices name glyphs of the font the text was laid out with, which is not ours: they
  // are left out rather than drawn as whatever our font has at those indices.
  const std::span<const Placed> placed = (options & ETO_GLYPH_INDEX) == 0
                                             ? std::span<const Placed>(layout.glyphs)
                                             : std::span<const Placed>();
  // Only laid-out glyphs are drawn; underline and strikeout below still follow the full layout
  // width.
  for (const Placed& g : placed) {
    const PointD at{start.x + g.origin.x, start.y + g.origin.y};
    // Glyphs wholly outside what can be drawn cost nothing.
    if (at.x + reach < box.left || at.x - reach > box.right || at.y + reach < box.top ||
        at.y - reach > box.bottom) {
      continue;
    }
    // The synthetic slant here and the emboldening below apply only to glyphs from the chosen
    // face, not to fallback glyphs.
    const bool slant = f.choice.slant && g.face == f.face;
    FT_Matrix matrix = GlyphMatrix(f, slant);
    // The fraction of a pixel the origin is off the grid goes into the outline.
    const double ix = std::floor(at.x), iy = std::floor(at.y);
    FT_Vector delta{static_cast<FT_Pos>(std::lround((at.x - ix) * 64)),
                    static_cast<FT_Pos>(std::lround(-(at.y - iy) * 64))};
    // The transform is set on the shared face and cleared right after loading, so no other glyph
    // or call sees it.
    FT_Set_Transform(g.face, &matrix, &delta);
    // FT_LOAD_NO_BITMAP forces the outline, because embedded bitmaps would not take the transform.
    const FT_Int32 load = FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP |
                          (f.mono ? FT_LOAD_TARGET_MONO : FT_LOAD_TARGET_NORMAL);
    const bool failed = FT_Load_Glyph(g.face, g.glyph, load) != 0;
    FT_Set_Transform(g.face, nullptr, nullptr);
    if (failed) continue;
    FT_GlyphSlot slot = g.face->glyph;
    if (slot->format != FT_GLYPH_FORMAT_OUTLINE) continue;
    if (f.choice.embolden && g.face == f.face) {
      // Emboldening strength is em / 24 pixels in 26.6: a 24-pixel em gives 64, one pixel.
      FT_Outline_Embolden(&slot->outline, static_cast<FT_Pos>(std::lround(m.em * 64 / 24)));
    }
    if (FT_Render_Glyph(slot, f.mono ? FT_RENDER_MODE_MONO : FT_RENDER_MODE_NORMAL) != 0) continue;
    // bitmap_top counts up from the origin to the top row, so the device top row is iy minus it.
    writer.Draw(slot->bitmap, static_cast<int64_t>(ix) + slot->bitmap_left,
                static_cast<int64_t>(iy) - slot->bitmap_top);
  }

  const LOGFONTW& lf = dc->font.logfont;
  std::vector<detail::Ring> lines;
  // Negative "above" puts the band's top below the baseline. Position 2 and thickness 1 give a
  // band from 1.5 to 2.5 pixels below it.
  if (lf.lfUnderline) {
    lines.push_back(Band(start, f.angle, layout.width,
                         -(m.underlinePosition - m.underlineThickness / 2),
                         m.underlinePosition + m.underlineThickness / 2));
  }
  // The strikeout is centred strikeoutPosition above the baseline. Position 5 and thickness 1 give
  // 4.5 to 5.5 pixels above.
  if (lf.lfStrikeOut) {
    lines.push_back(Band(start, f.angle, layout.width,
                         m.strikeoutPosition + m.strikeoutThickness / 2,
                         -(m.strikeoutPosition - m.strikeoutThickness / 2)));
  }
  // The lines are painted in the text colour through the DC's ROP2, not blended.
  if (!lines.empty()) {
    d.Fill(detail::CombineRects(
               detail::RectsFromSpans(detail::ScanPolygons(lines, WINDING, detail::BoundsOf(clip))),
               clip, RGN_AND),
           detail::SolidFill(detail::ToBgra(ResolveColor(dc, dc->textColor))), dc->rop2);
  }
  return true;
}

// The iconv name of the code page a character set's bytes are in; empty for UTF-8.
const char* CodePageName(uint8_t charset) {
  // An empty result means UTF-8. Character sets not listed, including the default one, become
  // CP932 when the ANSI code page is Shift-JIS.
  switch (charset) {
    case SHIFTJIS_CHARSET:
      return "CP932";
    case ANSI_CHARSET:
      return "CP1252";
    case SYMBOL_CHARSET:
      return "ISO-8859-1";
    case HANGUL_CHARSET:
      return "CP949";
    case GB2312_CHARSET:
      return "CP936";
    case CHINESEBIG5_CHARSET:
      return "CP950";
    case GREEK_CHARSET:
      return "CP1253";
    case TURKISH_CHARSET:
      return "CP1254";
    case HEBREW_CHARSET:
      return "CP1255";
    case ARABIC_CHARSET:
      return "CP1256";
    case BALTIC_CHARSET:
      return "CP1257";
    case RUSSIAN_CHARSET:
      return "CP1251";
    case THAI_CHARSET:
      return "CP874";
    case EASTEUROPE_CHARSET:
      return "CP1250";
    case OEM_CHARSET:
      return "CP437";
    case MAC_CHARSET:
      return "MACINTOSH";
    default:
      return AnsiCodePage() == CP_SHIFT_JIS ? "CP932" : "";
  }
}

// How many bytes the character at `text[i]` takes in the code page.
size_t CharLength(const char* codePage, std::string_view text, size_t i) {
  // The length is decided from the lead byte alone, and i must be inside text. It is clamped to
  // the bytes left, so a lead byte at the very end counts as one byte.
  const auto b = static_cast<uint8_t>(text[i]);
  const std::string_view name = codePage;
  size_t length = 1;
  if (name.empty()) {  // UTF-8
    length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
  } else if (name == "CP932") {
    length = (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC) ? 2 : 1;
  } else if (name == "CP949" || name == "CP936" || name == "CP950") {
    length = b >= 0x81 && b <= 0xFE ? 2 : 1;
  }
  return std::min(length, text.size() - i);
}

// One character's bytes as UTF-16; "?" when they do not convert.
std::u16string DecodeChar(iconv_t cd, std::string_view bytes) {
  char16_t buffer[4];
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  char* out = reinterpret_cast<char*>(buffer);
  size_t outLeft = sizeof buffer;
  // The shift state is reset first, because each character is converted on its own.
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  // A conversion error, or input left over, gives "?" for the whole character.
  if (iconv(cd, &in, &inLeft, &out, &outLeft) == static_cast<size_t>(-1) || inLeft != 0) {
    return u"?";
  }
  // The number of UTF-16 units is worked out from the output bytes iconv left unused.
  return std::u16string(buffer, (sizeof buffer - outLeft) / sizeof(char16_t));
}

// Text bytes as UTF-16 with per-byte spacing summed per character onto its first unit.
std::u16string Decode(uint8_t charset, std::string_view text, std::span<const int32_t> dx,
                      std::vector<int32_t>* wideDx) {
  // The converter is opened once for the text and closed at the end. If it cannot be opened, each
  // character becomes its first byte's value as one UTF-16 unit.
  const char* codePage = CodePageName(charset);
  const char* from = *codePage != 0 ? codePage : "UTF-8";
  iconv_t cd = iconv_open("UTF-16LE", from);
  std::u16string out;
  for (size_t i = 0; i < text.size();) {
    const size_t length = CharLength(codePage, text, i);
    std::u16string unit =
        cd != reinterpret_cast<iconv_t>(-1)
            ? DecodeChar(cd, text.substr(i, length))
            : std::u16string(1, static_cast<char16_t>(static_cast<uint8_t>(text[i])));
    // Spacing for a character's bytes is summed onto its first UTF-16 unit, with 0 for any further
    // unit, so the list lines up with the UTF-16 text that Lay sums per code point. A two-byte
    // character with spacing 8 and 8 gets 16. Bytes past the end of dx add nothing, and an empty
    // dx leaves the list empty.
    if (wideDx != nullptr && !dx.empty()) {
      int64_t sum = 0;
      for (size_t k = i; k < i + length && k < dx.size(); ++k) sum += dx[k];
      wideDx->push_back(static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX)));
      for (size_t k = 1; k < unit.size(); ++k) wideDx->push_back(0);
    }
    out += unit;
    i += length;
  }
  if (cd != reinterpret_cast<iconv_t>(-1)) iconv_close(cd);
  return out;
}

}  // namespace

// Characters only, with no spacing.
std::u16string DecodeCharsetText(uint8_t charset, std::string_view text) {
  return Decode(charset, text, {}, nullptr);
}

bool ExtTextOutW(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                 std::u16string_view text, std::span<const int32_t> dx) {
  return DrawText(dc, x, y, options, rect, text, dx);
}

bool ExtTextOutA(HDC dc, int32_t x, int32_t y, uint32_t options, const RECT* rect,
                 std::string_view text, std::span<const int32_t> dx) {
  if (dc == nullptr) return false;
  // Pairs are split into an x list and a y list, and each is decoded so it is summed per
  // character. The second decode's text is discarded, since both yield the same units.
  if ((options & ETO_PDY) != 0) {
    // Pairs per byte: keep them whole per character by summing x and y separately.
    std::vector<int32_t> xs, ys;
    for (size_t i = 0; 2 * i + 1 < dx.size(); ++i) {
      xs.push_back(dx[2 * i]);
      ys.push_back(dx[2 * i + 1]);
    }
    std::vector<int32_t> wx, wy;
    const std::u16string wide = Decode(dc->font.logfont.lfCharSet, text, xs, &wx);
    Decode(dc->font.logfont.lfCharSet, text, ys, &wy);
    std::vector<int32_t> pairs;
    // Pairs are rebuilt up to the shorter of the two lists.
    for (size_t i = 0; i < wx.size() && i < wy.size(); ++i) {
      pairs.push_back(wx[i]);
      pairs.push_back(wy[i]);
    }
    return DrawText(dc, x, y, options, rect, wide, pairs);
  }
  std::vector<int32_t> wideDx;
  const std::u16string wide = Decode(dc->font.logfont.lfCharSet, text, dx, &wideDx);
  return DrawText(dc, x, y, options, rect, wide, wideDx);
}

bool TextOutW(HDC dc, int32_t x, int32_t y, std::u16string_view text) {
  return ExtTextOutW(dc, x, y, 0, nullptr, text);
}

bool TextOutA(HDC dc, int32_t x, int32_t y, std::string_view text) {
  return ExtTextOutA(dc, x, y, 0, nullptr, text);
}

// size is zeroed first, so a DC without a usable font measures 0 by 0 and still returns true.
bool GetTextExtentPoint32W(HDC dc, std::u16string_view text, SIZE* size) {
  if (dc == nullptr || size == nullptr) return false;
  std::lock_guard lock(TextMutex());
  const detail::Affine map = detail::LogicalToDevice(*dc);
  SizedFont f = Resolve(dc, map);
  *size = {};
  if (f.face == nullptr) return true;
  if (!SetSize(f.face, f.metrics.em) ||
      (f.fallback != nullptr && !SetSize(f.fallback, f.metrics.em))) {
    return true;
  }
  // With the angle set to 0 the layout runs along x. Width includes charExtra, and both sizes are
  // turned back into logical units through the scales.
  f.angle = 0;
  const Layout layout = Lay(f, dc, map, text, {}, false, false);
  size->cx = detail::RoundToInt32(layout.width / f.xScale);
  size->cy = detail::RoundToInt32((f.metrics.ascent + f.metrics.descent) / f.yScale);
  return true;
}

bool GetTextExtentPoint32A(HDC dc, std::string_view text, SIZE* size) {
  if (dc == nullptr) return false;
  // The bytes are decoded without spacing, then measured as UTF-16 text.
  return GetTextExtentPoint32W(dc, DecodeCharsetText(dc->font.logfont.lfCharSet, text), size);
}

// The logical font's flags and character set are copied through whether or not a face opens. Sized
// fields are filled only from an opened face.
bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics) {
  if (dc == nullptr || metrics == nullptr) return false;
  std::lock_guard lock(TextMutex());
  const detail::Affine map = detail::LogicalToDevice(*dc);
  const SizedFont f = Resolve(dc, map);
  const LOGFONTW& lf = dc->font.logfont;
  TEXTMETRICW t;
  t.tmWeight = lf.lfWeight == FW_DONTCARE ? FW_NORMAL : lf.lfWeight;
  t.tmItalic = lf.lfItalic;
  t.tmUnderlined = lf.lfUnderline;
  t.tmStruckOut = lf.lfStrikeOut;
  t.tmCharSet = lf.lfCharSet;
  t.tmPitchAndFamily = lf.lfPitchAndFamily;
  t.tmDigitizedAspectX = t.tmDigitizedAspectY = GetDeviceCaps(dc, LOGPIXELSY);
  t.tmFirstChar = 0x20;
  t.tmLastChar = 0xFFFC;
  t.tmDefaultChar = u'?';
  t.tmBreakChar = u' ';
  if (f.face != nullptr) {
    const FontMetrics& m = f.metrics;
    t.tmAscent = detail::RoundToInt32(m.ascent / f.yScale);
    t.tmDescent = detail::RoundToInt32(m.descent / f.yScale);
    t.tmHeight = t.tmAscent + t.tmDescent;
    t.tmInternalLeading =
        std::max(0, detail::RoundToInt32((m.ascent + m.descent - m.em) / f.yScale));
    t.tmAveCharWidth = detail::RoundToInt32(m.averageWidth / f.xScale);
    t.tmMaxCharWidth = detail::RoundToInt32(m.maxWidth / f.xScale);
  }
  *metrics = t;
  return true;
}

}  // namespace tessel::platform
