// DrawIconEx: an icon stretched onto a DC through its mask, or alpha-blended.

#include <vector>

#include "platform/BlitGeometry.h"
#include "platform/RowFormats.h"
#include "platform/Stretch.h"
#include "platform/TransferColors.h"
#include "tessel/platform/Icon.h"
#include "tessel/platform/LastError.h"

namespace tessel::platform {

namespace {

using detail::Bgra;

// Straight (not premultiplied) alpha, as icon files store it.
Bgra Blend(Bgra src, Bgra dst) {
  // Straight-alpha "over" per channel, rounded to nearest. For example, s=200, d=100 and a=128
  // give (25600+12700+127)/255 = 150. Fully opaque source pixels are returned whole, alpha
  // included, and fully transparent ones leave the destination as it was.
  const uint32_t a = src >> 24;
  if (a == 255) return src;
  if (a == 0) return dst;
  Bgra out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t s = (src >> shift) & 0xFF, d = (dst >> shift) & 0xFF;
    out |= ((s * a + d * (255 - a) + 127) / 255) << shift;
  }
  // Result alpha is a + da·(255−a)/255, rounded. For example, a=128 over da=255 gives 128 + 127 =
  // 255, so an opaque destination stays opaque.
  const uint32_t da = dst >> 24;
  return out | ((a + (da * (255 - a) + 127) / 255) << 24);
}

}  // namespace

bool DrawIconEx(HDC dc, int32_t x, int32_t y, HICON icon, int32_t width, int32_t height, uint32_t,
                void*, uint32_t flags) {
  // DI_NORMAL is DI_IMAGE | DI_MASK, so at least one of the two must be asked for.
  if (dc == nullptr || icon == nullptr || !icon->color || (flags & DI_NORMAL) == 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  Bitmap* target = detail::DrawableBitmap(dc);
  // A DC with no bitmap to draw into counts as success with nothing drawn.
  if (target == nullptr) return true;
  // A zero size means the icon's own width or height.
  if (width == 0) width = icon->width;
  if (height == 0) height = icon->height;

  const Bitmap& color = *icon->color;
  const Bitmap* mask = icon->mask.get();
  // A mask whose size differs from the colour bitmap is dropped, and the icon is then drawn as if
  // every mask bit were 0.
  if (mask != nullptr && (mask->width != color.width || mask->height != color.height)) {
    mask = nullptr;
  }
  // Each axis maps the destination span onto the whole colour bitmap, clipped to the target.
  // xs.dst and xs.count are the first destination column and the number of columns drawn, and ys
  // does the same for rows.
  const detail::AxisMap xs =
      detail::MapAxis(x, width, target->width, 0, color.width, color.width, false);
  const detail::AxisMap ys =
      detail::MapAxis(y, height, target->height, 0, color.height, color.height, false);
  // Nothing of the icon falls on the target, which still counts as success.
  if (xs.empty() || ys.empty()) return true;

  const bool drawImage = (flags & DI_IMAGE) != 0;
  const bool drawMask = (flags & DI_MASK) != 0;
  // With alpha the image is blended and the mask plays no part.
  const bool blend = drawImage && icon->hasAlpha;

  detail::RowWriter writer(*target);
  const detail::RowReader targetReader(*target);
  const detail::RowReader colorReader(color);
  detail::SourceSampler colors(color, colorReader, xs, ys, detail::Sampling::kNearest, false);
  std::optional<detail::RowReader> maskReader;
  std::optional<detail::SourceSampler> maskBits;
  if (mask != nullptr) {
    maskReader.emplace(*mask);
    maskBits.emplace(*mask, *maskReader, xs, ys, detail::Sampling::kNearest, true);
  }

  // The mask ANDs with all bits set where it is 1 (the destination stays) and none where it is
  // 0; drawn alone it shows black and white.
  const uint32_t keep = ~0u;
  // Black and white are turned into target pixel values once, for mask-only drawing.
  const uint32_t black = writer.ToValue(detail::kBlack);
  const uint32_t white = writer.ToValue(detail::kWhite);

  const auto n = static_cast<size_t>(xs.count);
  std::vector<uint32_t> colorValues(n), targetRow(n);
  // All-zero mask bits stand in when there is no mask, so the AND clears the destination and the
  // XOR leaves the plain image.
  const std::vector<uint32_t> opaque(n, 0);
  for (int32_t i = 0; i < ys.count; ++i) {
    uint8_t* row = target->Row(ys.dst + i);
    const uint32_t* sampled = colors.Row(i);
    const uint32_t* bits = maskBits ? maskBits->Row(i) : opaque.data();
    if (blend) {
      // Reads the destination as colours, blends the sampled pixels over them, and writes colours
      // back, with colorValues as scratch for the writer.
      targetReader.Colors(row, xs.dst, xs.count, targetRow.data());
      for (size_t j = 0; j < n; ++j) targetRow[j] = Blend(sampled[j], targetRow[j]);
      writer.Colors(row, xs.dst, xs.count, targetRow.data(), colorValues.data());
      continue;
    }
    if (drawImage) writer.ToValues(sampled, xs.count, colorValues.data());
    if (drawImage && drawMask) {
      targetReader.Values(row, xs.dst, xs.count, targetRow.data());
      for (size_t j = 0; j < n; ++j) {
        // Classic AND/XOR: where the mask bit is 1 the destination survives and is XORed with the
        // image. Where it is 0 the destination is cleared, so 0 ^ c leaves exactly the image value
        // c.
        targetRow[j] = (targetRow[j] & (bits[j] ? keep : 0u)) ^ colorValues[j];
      }
    } else if (drawMask) {
      // Mask alone: 1 bits show white, 0 bits black.
      for (size_t j = 0; j < n; ++j) targetRow[j] = bits[j] ? white : black;
    } else {
      // Image alone replaces the destination with the image values.
      targetRow = colorValues;
    }
    writer.Values(row, xs.dst, xs.count, targetRow.data());
  }
  return true;
}

}  // namespace tessel::platform
