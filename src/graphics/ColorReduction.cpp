/*
 * Fills an indexed image in one of two ways. IndexExactly keeps the picture's own colours when
 * they fit. Otherwise the picture is counted into the quantiser, whose palette drives nearest or
 * dithered mapping through one palette lookup. Entry 0 is reserved for the transparent colour only
 * when some pixel is transparent, and every other index is offset past it by `first`.
 */
#include "graphics/ColorReduction.h"

#include <algorithm>
#include <array>

#include "graphics/ColorQuantizer.h"
#include "graphics/Ditherer.h"
#include "graphics/PaletteLookup.h"

namespace tessel {

namespace {

// The distinct colours met so far, while there are at most `limit`: a small open-addressed table,
// four times larger than the most colours it takes.
class DistinctColors {
 public:
  explicit DistinctColors(size_t limit) : limit_(limit) {}

  // The colour's index, a new one for a colour not met before; -1 when that would be one too many.
  int Find(uint32_t color) {
    const uint32_t key = color | kUsed;
    // The high 10 bits of the multiplicative hash pick one of the 1024 slots. With at most 256
    // colours, at least three quarters of the table stay free, so probing always ends.
    for (size_t slot = (color * 2654435761u) >> 22;; slot = (slot + 1) % kSlots) {
      Slot& s = slots_[slot];
      if (s.key == key) return s.index;
      if (s.key != 0) continue;
      // The limit is at most 256, so every index fits the byte the slot keeps.
      if (colors_.size() == limit_) return -1;
      s = {key, static_cast<uint8_t>(colors_.size())};
      colors_.push_back(color);
      return s.index;
    }
  }
  const std::vector<uint32_t>& Colors() const { return colors_; }

 private:
  static constexpr size_t kSlots = 1024;
  static constexpr uint32_t kUsed = 0x01000000;
  struct Slot {
    uint32_t key = 0;  // the colour with kUsed, 0 for a free slot
    uint8_t index = 0;
  };

  size_t limit_;
  std::array<Slot, kSlots> slots_{};
  std::vector<uint32_t> colors_;
};

uint32_t ColorAt(const uint8_t* row, int32_t x) {
  const uint8_t* p = row + 4 * static_cast<size_t>(x);
  // The bytes blue, green, red become red, green, blue from high to low in the low 24 bits; QuadOf
  // spreads them back into blue, green, red.
  return p[0] | p[1] << 8 | p[2] << 16;
}

platform::RGBQUAD QuadOf(uint32_t color) {
  return {static_cast<uint8_t>(color), static_cast<uint8_t>(color >> 8),
          static_cast<uint8_t>(color >> 16), 0};
}

// One row of the work: the source pixels, their transparent flags (null when none are) and the
// indices to fill.
struct IndexRow {
  const uint8_t* pixels;
  const uint8_t* transparent;
  uint8_t* indices;
};

IndexRow RowAt(const platform::Bitmap& pixels, std::span<const uint8_t> transparent,
               TIndexedImage& image, int32_t y) {
  // Indices and transparent flags are unpadded, one per pixel, while the surface's own rows come
  // from Row.
  const size_t start = static_cast<size_t>(y) * static_cast<size_t>(pixels.width);
  return {pixels.Row(y), transparent.empty() ? nullptr : transparent.data() + start,
          image.indices.data() + start};
}

// Indexes the picture with its own colours, placed after the first `first` entries; false when
// it holds more colours than fit.
bool IndexExactly(const platform::Bitmap& pixels, std::span<const uint8_t> transparent,
                  uint8_t first, TIndexedImage& image) {
  DistinctColors distinct(256 - size_t{first});
  for (int32_t y = 0; y < pixels.height; ++y) {
    const auto [row, skip, out] = RowAt(pixels, transparent, image, y);
    // No colour from ColorAt reaches 0xFFFFFFFF, so the first pixel of each row is always looked
    // up; runs of one colour then reuse its index.
    uint32_t last = 0xFFFFFFFF;
    int index = 0;
    for (int32_t x = 0; x < pixels.width; ++x) {
      if (skip && skip[x]) {
        out[x] = 0;
        continue;
      }
      const uint32_t color = ColorAt(row, x);
      if (color != last) {
        index = distinct.Find(color);
        // The indices written so far are overwritten by the mapping that follows, and image.colors
        // is extended only on success.
        if (index < 0) return false;
        last = color;
      }
      out[x] = static_cast<uint8_t>(first + index);
    }
  }
  for (const uint32_t color : distinct.Colors()) image.colors.push_back(QuadOf(color));
  return true;
}

void MapNearest(const platform::Bitmap& pixels, std::span<const uint8_t> transparent, uint8_t first,
                TPaletteLookup& lookup, TIndexedImage& image) {
  for (int32_t y = 0; y < pixels.height; ++y) {
    const auto [row, skip, out] = RowAt(pixels, transparent, image, y);
    for (int32_t x = 0; x < pixels.width; ++x) {
      const uint8_t* p = row + 4 * static_cast<size_t>(x);
      out[x] =
          skip && skip[x] ? 0 : static_cast<uint8_t>(first + lookup.NearestEntry(p[2], p[1], p[0]));
    }
  }
}

void MapDithered(const platform::Bitmap& pixels, std::span<const uint8_t> transparent,
                 uint8_t first, TPaletteLookup& lookup, TIndexedImage& image) {
  TFloydSteinbergDitherer<TPaletteLookup&> ditherer(pixels.width, lookup);
  for (int32_t y = 0; y < pixels.height; ++y) {
    const auto [row, skip, out] = RowAt(pixels, transparent, image, y);
    // DitherPixel and SkipPixel each move ColumnIndex one step in the row's direction, so the loop
    // ends when it passes either edge; AdvanceRow then reverses the direction.
    while (ditherer.ColumnIndex >= 0 && ditherer.ColumnIndex < pixels.width) {
      const int32_t x = ditherer.ColumnIndex;
      if (skip && skip[x]) {
        out[x] = 0;
        ditherer.SkipPixel();
        continue;
      }
      const uint8_t* p = row + 4 * static_cast<size_t>(x);
      out[x] = static_cast<uint8_t>(first + ditherer.DitherPixel(p[2], p[1], p[0]));
    }
    ditherer.AdvanceRow();
  }
}

}  // namespace

TIndexedImage ReduceColors(const platform::Bitmap& pixels, std::span<const uint8_t> transparent,
                           platform::RGBQUAD transparentColor, bool dither) {
  TIndexedImage image{pixels.width, pixels.height, {}, {}, -1};
  image.indices.resize(static_cast<size_t>(pixels.width) * static_cast<size_t>(pixels.height));
  // Transparent pixels, when there are any, take entry 0.
  if (std::ranges::any_of(transparent, [](uint8_t t) { return t != 0; })) {
    image.transparentIndex = 0;
    image.colors.push_back(transparentColor);
  } else {
    // When no pixel is transparent, the flags are dropped, so no entry is reserved and no flag is
    // checked.
    transparent = {};
  }
  const auto first = static_cast<uint8_t>(image.colors.size());
  // Exact indexing needs no quantiser. When it fails, colors still holds only the transparent
  // entry, if there is one.
  if (IndexExactly(pixels, transparent, first, image)) return image;

  TColorQuantizer quantizer;
  const auto width = static_cast<size_t>(pixels.width);
  for (int32_t y = 0; y < pixels.height; ++y) {
    quantizer.AddRow({pixels.Row(y), 4 * width},
                     transparent.empty()
                         ? transparent
                         : transparent.subspan(static_cast<size_t>(y) * width, width));
  }
  const std::vector<platform::RGBQUAD> palette = quantizer.MakePalette(256 - first);
  image.colors.insert(image.colors.end(), palette.begin(), palette.end());
  // The lookup holds the quantised palette alone, so its indices are offset by first on the way
  // out.
  TPaletteLookup lookup(palette);
  if (dither) {
    MapDithered(pixels, transparent, first, lookup, image);
  } else {
    MapNearest(pixels, transparent, first, lookup, image);
  }
  return image;
}

}  // namespace tessel
