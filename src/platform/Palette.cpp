/*
 * Palette objects and the stock colour sets behind them. Covers creating palettes and reading
 * their entries back, the 20-colour default palette, the 16-colour VGA set, a 256-colour halftone
 * palette built at compile time, and nearest-colour lookup. The two stock palettes are
 * function-local statics handed out by address. Created palettes are owned by the caller through
 * unique_ptr.
 */
#include "tessel/platform/Palette.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

// Upper bound on the entry count CreatePalette accepts.
constexpr size_t kMaxPaletteEntries = 1024;

// The first ten and last ten of these colours also form the two ends of the halftone palette.
constexpr std::array<PALETTEENTRY, 20> kStaticColors = {{
    {0, 0, 0, 0},       {128, 0, 0, 0},     {0, 128, 0, 0},     {128, 128, 0, 0},
    {0, 0, 128, 0},     {128, 0, 128, 0},   {0, 128, 128, 0},   {192, 192, 192, 0},
    {192, 220, 192, 0}, {166, 202, 240, 0}, {255, 251, 240, 0}, {160, 160, 164, 0},
    {128, 128, 128, 0}, {255, 0, 0, 0},     {0, 255, 0, 0},     {255, 255, 0, 0},
    {0, 0, 255, 0},     {255, 0, 255, 0},   {0, 255, 255, 0},   {255, 255, 255, 0},
}};

constexpr std::array<PALETTEENTRY, 16> kVgaColors = {{
    {0, 0, 0, 0},
    {128, 0, 0, 0},
    {0, 128, 0, 0},
    {128, 128, 0, 0},
    {0, 0, 128, 0},
    {128, 0, 128, 0},
    {0, 128, 128, 0},
    {192, 192, 192, 0},
    {128, 128, 128, 0},
    {255, 0, 0, 0},
    {0, 255, 0, 0},
    {255, 255, 0, 0},
    {0, 0, 255, 0},
    {255, 0, 255, 0},
    {0, 255, 255, 0},
    {255, 255, 255, 0},
}};

// The halftone palette keeps the static colours at both ends (as a palette screen does), a
// 6 x 6 x 6 colour cube and a ramp of greys between the cube's grey steps.
constexpr std::array<PALETTEENTRY, 256> MakeHalftoneColors() {
  // 10 static colours, 216 cube colours, 20 greys and 10 more static colours fill exactly 256
  // entries.
  std::array<PALETTEENTRY, 256> colors{};
  size_t next = 0;
  for (size_t i = 0; i < 10; ++i) colors[next++] = kStaticColors[i];
  for (int r = 0; r < 6; ++r) {
    for (int g = 0; g < 6; ++g) {
      for (int b = 0; b < 6; ++b) {
        // Steps of 51 give 0, 51, 102, 153, 204 and 255 on each axis.
        colors[next++] = {static_cast<uint8_t>(r * 51), static_cast<uint8_t>(g * 51),
                          static_cast<uint8_t>(b * 51), 0};
      }
    }
  }
  for (int k = 1; k <= 20; ++k) {
    // Integer steps of 255/21 fall between the cube's grey levels: k = 1 gives 12, k = 20 gives
    // 242.
    auto level = static_cast<uint8_t>(k * 255 / 21);
    colors[next++] = {level, level, level, 0};
  }
  for (size_t i = 10; i < 20; ++i) colors[next++] = kStaticColors[i];
  return colors;
}

constexpr std::array<PALETTEENTRY, 256> kHalftoneColors = MakeHalftoneColors();

}  // namespace

std::unique_ptr<Palette> CreatePalette(std::span<const PALETTEENTRY> entries) {
  // An empty palette, or one over the limit, fails with ERROR_INVALID_PARAMETER.
  if (entries.empty() || entries.size() > kMaxPaletteEntries) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto palette = std::make_unique<Palette>();
  palette->entries.assign(entries.begin(), entries.end());
  return palette;
}

uint32_t GetPaletteEntries(HPALETTE palette, uint32_t start, std::span<PALETTEENTRY> out) {
  if (palette == nullptr || start >= palette->entries.size()) return 0;
  // Copies as many entries from `start` on as fit in `out`, and returns that count.
  size_t count = std::min(out.size(), palette->entries.size() - start);
  std::copy_n(palette->entries.begin() + start, count, out.begin());
  return static_cast<uint32_t>(count);
}

HPALETTE DefaultPalette() {
  // Built once on first use. Every caller gets the address of the same static object.
  static Palette palette{{kStaticColors.begin(), kStaticColors.end()}};
  return &palette;
}

HPALETTE SystemPalette16() {
  static Palette palette{{kVgaColors.begin(), kVgaColors.end()}};
  return &palette;
}

std::unique_ptr<Palette> CreateHalftonePalette() {
  return std::make_unique<Palette>(Palette{{kHalftoneColors.begin(), kHalftoneColors.end()}});
}

uint32_t GetNearestPaletteIndex(HPALETTE palette, COLORREF color) {
  if (palette == nullptr || palette->entries.empty()) return CLR_INVALID;
  // A PALETTEINDEX colour names the entry directly. An index out of range gives CLR_INVALID.
  if ((color & 0xFF000000u) == PALETTEINDEX(0)) {
    uint32_t index = color & 0xFFFF;
    return index < palette->entries.size() ? index : CLR_INVALID;
  }
  int r = GetRValue(color), g = GetGValue(color), b = GetBValue(color);
  uint32_t best = 0;
  int bestDistance = INT32_MAX;
  for (size_t i = 0; i < palette->entries.size(); ++i) {
    const PALETTEENTRY& e = palette->entries[i];
    // Squared RGB distance. The first closest entry wins, and an exact match ends the scan.
    int dr = e.peRed - r, dg = e.peGreen - g, db = e.peBlue - b;
    int distance = dr * dr + dg * dg + db * db;
    if (distance < bestDistance) {
      bestDistance = distance;
      best = static_cast<uint32_t>(i);
      if (distance == 0) break;
    }
  }
  return best;
}

}  // namespace tessel::platform
