#pragma once
// Colour rules shared by every transfer between two bitmaps.

#include <cstdint>

#include "platform/RowFormats.h"
#include "tessel/platform/DC.h"

namespace tessel::platform::detail {

// The bitmap a DC draws on; null for the screen DC or when no bitmap is selected.
Bitmap* DrawableBitmap(HDC dc);

// A reader of a transfer's source. A monochrome device-dependent source drawn on anything but
// another one shows 0 bits in the destination DC's text colour and 1 bits in its background colour.
RowReader SourceReader(const Bitmap& source, const Bitmap& target, HDC targetDc);

// Turns sampled source rows into the target's pixel values.
class SourceConverter {
 public:
  // `rawSource`: the rows hold values already meaningful to the target (same indexed format).
  SourceConverter(const Bitmap& source, HDC sourceDc, const Bitmap& target, RowWriter& writer,
                  bool rawSource);
  void Convert(const uint32_t* in, int32_t count, uint32_t* out);

 private:
  enum class Rule { kPass, kMatchBackground, kNearest };
  Rule rule_;
  RowWriter& writer_;
  Bgra background_ = 0;
};

}  // namespace tessel::platform::detail
