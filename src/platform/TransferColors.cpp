/*
 * Chooses how pixel colours cross from a source bitmap to a target during a transfer. SourceReader
 * reads source rows, showing a monochrome source's bits in the target DC's colours.
 * SourceConverter picks one rule at construction and applies it to every sampled row to produce
 * the target's values.
 */
#include "platform/TransferColors.h"

#include <algorithm>
#include <array>

namespace tessel::platform::detail {

Bitmap* DrawableBitmap(HDC dc) {
  // Null also when the selected bitmap has no pixel storage.
  if (dc == nullptr || dc->isScreen || dc->bitmap == nullptr || !dc->bitmap->bits) return nullptr;
  return dc->bitmap;
}

RowReader SourceReader(const Bitmap& source, const Bitmap& target, HDC targetDc) {
  // Index 0 maps to the target DC's text colour and index 1 to its background, only for a
  // monochrome source drawn on a non-monochrome target.
  if (IsMonochromeDdb(source) && !IsMonochromeDdb(target)) {
    const std::array<Bgra, 2> table = {ToBgra(ResolveColor(targetDc, targetDc->textColor)),
                                       ToBgra(ResolveColor(targetDc, targetDc->bkColor))};
    return RowReader(source, table);
  }
  return RowReader(source);
}

SourceConverter::SourceConverter(const Bitmap& source, HDC sourceDc, const Bitmap& target,
                                 RowWriter& writer, bool rawSource)
    : writer_(writer) {
  // A colour source into a monochrome target takes precedence over rawSource. Otherwise values
  // pass unchanged for raw or non-indexed targets, and are matched to the nearest palette entry
  // for indexed ones.
  if (IsMonochromeDdb(target) && !IsMonochromeDdb(source)) {
    // A colour source marks its background-coloured pixels as the monochrome bitmap's 1 bits.
    rule_ = Rule::kMatchBackground;
    background_ = ToBgra(ResolveColor(sourceDc, sourceDc->bkColor)) & kRgbBits;
  } else if (rawSource || !writer.indexed()) {
    rule_ = Rule::kPass;
  } else {
    rule_ = Rule::kNearest;
  }
}

void SourceConverter::Convert(const uint32_t* in, int32_t count, uint32_t* out) {
  switch (rule_) {
    case Rule::kPass:
      std::copy_n(in, count, out);
      return;
    case Rule::kMatchBackground:
      // Alpha is ignored: a pixel whose RGB equals the background becomes 1 and every other pixel
      // 0.
      for (int32_t i = 0; i < count; ++i) out[i] = (in[i] & kRgbBits) == background_ ? 1u : 0u;
      return;
    case Rule::kNearest:
      writer_.ToValues(in, count, out);
      return;
  }
}

}  // namespace tessel::platform::detail
