#pragma once
// Serpentine Floyd-Steinberg error diffusion onto a palette: the colour cube for pictures shown on
// palette displays, or a picture's own reduced colours when it becomes a GIF frame.

#include <array>
#include <cstdint>
#include <vector>

#include "graphics/ColorCube.h"

namespace tessel {

// Walks the rows in serpentine order: the first row left to right, the next right to left, and
// so on.
class TDitherEngine {
 public:
  explicit TDitherEngine(int32_t lineWidth) : LineWidth(lineWidth) {}

  void AdvanceColumn() { ColumnIndex += StepDirection; }
  void AdvanceRow() {
    StepDirection = -StepDirection;
    ColumnIndex = StepDirection > 0 ? 0 : LineWidth - 1;
  }

  int32_t StepDirection = 1;
  int32_t ColumnIndex = 0;
  int32_t LineWidth;
};

// Serpentine Floyd-Steinberg error diffusion in integer sixteenths: 7 to the next pixel of the
// row, 3, 5 and 1 to the pixels below (behind, under, ahead). Each channel keeps one row of
// pending errors plus three running terms. `Lookup` answers NearestEntry(red, green, blue,
// chosen); a lookup with a cache of its own is given as a reference type.
template <typename Lookup = TNetscapeColorLookup>
class TFloydSteinbergDitherer : public TDitherEngine {
 public:
  explicit TFloydSteinbergDitherer(int32_t lineWidth, Lookup lookup = {})
      : TDitherEngine(lineWidth), lookup_(lookup) {
    for (Channel& channel : channels_)
      channel.errorRow.assign(static_cast<size_t>(lineWidth) + 2, 0);
  }

  // The lookup's index for a colour, diffusing its error; moves to the next column.
  uint8_t DitherPixel(int red, int green, int blue) {
    std::array<int, 3> values;
    const std::array<int, 3> input{red, green, blue};
    for (size_t c = 0; c < 3; ++c) {
      Channel& channel = channels_[c];
      // The entry ahead of the position holds what the row above left for this column.
      const int32_t pending = channel.errorRow[static_cast<size_t>(position_ + StepDirection)];
      int v = input[c] + (pending + channel.carryError + 8) / 16;
      v = v < 0 ? 0 : (v > 255 ? 255 : v);
      values[c] = v;
    }
    std::array<int, 3> chosen;
    const uint8_t index = lookup_.NearestEntry(values[0], values[1], values[2], chosen);
    for (size_t c = 0; c < 3; ++c) Diffuse(channels_[c], values[c] - chosen[c]);
    AdvanceColumn();
    position_ += StepDirection;
    return index;
  }
  // A pixel that is not drawn (a transparent one): it passes no error on.
  void SkipPixel() {
    for (Channel& channel : channels_) Diffuse(channel, 0);
    AdvanceColumn();
    position_ += StepDirection;
  }
  void AdvanceRow() {
    for (Channel& channel : channels_) {
      channel.errorRow[static_cast<size_t>(position_)] = channel.belowPrevError;
      channel.carryError = 0;
      channel.belowError = 0;
      channel.belowPrevError = 0;
    }
    TDitherEngine::AdvanceRow();
    position_ = StepDirection > 0 ? 0 : LineWidth + 1;
  }

 private:
  struct Channel {
    std::vector<int32_t> errorRow;  // LineWidth + 2 entries: column c is entry c + 1
    int32_t carryError = 0;
    int32_t belowError = 0;
    int32_t belowPrevError = 0;
  };

  // Settles the pixel behind-below, whose last share is the current one's, and carries the rest.
  void Diffuse(Channel& channel, int err) {
    channel.errorRow[static_cast<size_t>(position_)] = channel.belowPrevError + 3 * err;
    channel.belowPrevError = channel.belowError + 5 * err;
    channel.belowError = err;
    channel.carryError = 7 * err;
  }

  Lookup lookup_;
  std::array<Channel, 3> channels_;
  int32_t position_ = 0;  // entry of the pixel behind the current one, in this row's direction
};

}  // namespace tessel
