/*
 * Counting fills either the exact-colour hash table or, once that would overflow, the cell grid.
 * MakePalette turns whichever one holds data into weighted points and splits them into boxes. Each
 * box is a contiguous range of one points vector, which the cuts reorder in place, so every point
 * lies in exactly one box. The box means are then refined against a palette lookup built from
 * rounded colours, the form in which the palette is returned.
 */
#include "graphics/ColorQuantizer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>

#include "graphics/PaletteLookup.h"

namespace tessel {

namespace {

constexpr size_t kCellCount = size_t{1} << 18;
// Beyond this many distinct colours, AddExact spills the table into cells.
constexpr size_t kExactColors = size_t{1} << 16;
constexpr int kRefinementPasses = 5;

// A populated cell: its pixels' mean colour (red, green, blue) and their number.
struct Point {
  std::array<double, 3> color;
  double weight;
};

// Weighted sums of a run of points, enough for their mean and squared error.
struct Moments {
  double weight = 0;
  std::array<double, 3> sum{};
  std::array<double, 3> squares{};

  void Add(const Point& p) {
    weight += p.weight;
    for (size_t c = 0; c < 3; ++c) {
      sum[c] += p.weight * p.color[c];
      squares[c] += p.weight * p.color[c] * p.color[c];
    }
  }
  Moments Plus(const Moments& other) const {
    Moments m{weight + other.weight, {}, {}};
    for (size_t c = 0; c < 3; ++c) {
      m.sum[c] = sum[c] + other.sum[c];
      m.squares[c] = squares[c] + other.squares[c];
    }
    return m;
  }
  Moments Minus(const Moments& other) const {
    Moments m{weight - other.weight, {}, {}};
    for (size_t c = 0; c < 3; ++c) {
      m.sum[c] = sum[c] - other.sum[c];
      m.squares[c] = squares[c] - other.squares[c];
    }
    return m;
  }
  // This is the summed squared distance from the mean in one channel, not divided by the weight.
  // It is clamped because rounding can push the difference below zero.
  double Variance(size_t c) const {
    return weight > 0 ? std::max(0.0, squares[c] - sum[c] * sum[c] / weight) : 0;
  }
  double Error() const { return Variance(0) + Variance(1) + Variance(2); }
};

struct Box {
  size_t begin;
  size_t end;
  double error;
};

Moments MomentsOf(std::span<const Point> points) {
  Moments m;
  for (const Point& p : points) m.Add(p);
  return m;
}

Box MakeBox(std::span<const Point> all, size_t begin, size_t end) {
  // A box of one point has no error, so MakePalette never picks it for a cut.
  return {begin, end, end - begin < 2 ? 0 : MomentsOf(all.subspan(begin, end - begin)).Error()};
}

// Orders a run of points by their whole value in one channel (a counting sort) and answers where
// to cut it so that the two halves' squared errors add up to the least; 0 when all the points
// share that value.
size_t BestCut(std::span<Point> run, size_t axis, const Moments& all, std::vector<Point>& scratch) {
  // Cell means are fractional; truncating them gives the 256 bins of the counting sort.
  const auto valueOf = [axis](const Point& p) { return static_cast<size_t>(p.color[axis]); };
  std::array<Moments, 256> byValue{};
  std::array<size_t, 257> starts{};
  for (const Point& p : run) {
    byValue[valueOf(p)].Add(p);
    ++starts[valueOf(p) + 1];
  }
  // After the prefix sum, starts[v] counts the points whose value is below v, so the stable pass
  // groups each value's points in order.
  for (size_t v = 1; v < starts.size(); ++v) starts[v] += starts[v - 1];
  scratch.resize(run.size());
  std::array<size_t, 257> next = starts;
  for (const Point& p : run) scratch[next[valueOf(p)]++] = p;
  std::ranges::copy(scratch, run.begin());

  Moments left;
  size_t cut = 0;
  double best = INFINITY;
  // The loop stops at the value that holds the run's last points, so no cut leaves the right half
  // empty. For values 10, 10, 20, the only candidate is v = 10, which cuts at 2. When all points
  // share one value, the loop stops on it and cut stays 0.
  for (size_t v = 0; v < 255 && starts[v + 1] < run.size(); ++v) {
    if (byValue[v].weight == 0) continue;
    left = left.Plus(byValue[v]);
    const double error = left.Error() + all.Minus(left).Error();
    if (error < best) {
      best = error;
      cut = starts[v + 1];
    }
  }
  return cut;
}

// Cuts a box of at least two points across its widest channel, or the next widest where all its
// points share one whole value in that one. None when they share them in every channel.
std::optional<std::array<Box, 2>> SplitBox(std::vector<Point>& points, std::vector<Point>& scratch,
                                           const Box& box) {
  const std::span<Point> run(points.data() + box.begin, box.end - box.begin);
  const Moments all = MomentsOf(run);
  std::array<size_t, 3> axes{0, 1, 2};
  // Channels are tried in order of falling squared error. A failed cut still leaves the run sorted
  // by that channel, and the next try re-sorts it.
  std::ranges::sort(axes, std::greater{}, [&all](size_t c) { return all.Variance(c); });
  for (const size_t axis : axes) {
    const size_t cut = BestCut(run, axis, all, scratch);
    if (cut == 0) continue;
    return std::array<Box, 2>{MakeBox(points, box.begin, box.begin + cut),
                              MakeBox(points, box.begin + cut, box.end)};
  }
  return std::nullopt;
}

std::vector<platform::RGBQUAD> Rounded(std::span<const std::array<double, 3>> colors) {
  std::vector<platform::RGBQUAD> quads;
  quads.reserve(colors.size());
  for (const auto& c : colors) {
    const auto channel = [](double v) {
      return static_cast<uint8_t>(std::clamp(v + 0.5, 0.0, 255.0));
    };
    // RGBQUAD holds blue, green, red, while the colours are red, green, blue; adding 0.5 before
    // truncation rounds.
    quads.push_back({channel(c[2]), channel(c[1]), channel(c[0]), 0});
  }
  return quads;
}

// Moves each colour to the mean of the points nearest to it, until no point changes colour.
// `nearest` starts as each point's box; the last nearest colour bounds the next search.
void Refine(std::span<const Point> points, std::vector<uint8_t>& nearest,
            std::vector<std::array<double, 3>>& colors) {
  for (int pass = 0; pass < kRefinementPasses; ++pass) {
    // The lookup is rebuilt from the rounded means on each pass, so points are compared with the
    // colours that will be returned.
    const TPaletteLookup lookup(Rounded(colors));
    std::vector<Moments> clusters(colors.size());
    bool changed = false;
    for (size_t i = 0; i < points.size(); ++i) {
      const auto& c = points[i].color;
      const uint8_t index =
          lookup.Search(static_cast<int>(c[0] + 0.5), static_cast<int>(c[1] + 0.5),
                        static_cast<int>(c[2] + 0.5), nearest[i]);
      changed |= index != nearest[i];
      nearest[i] = index;
      clusters[index].Add(points[i]);
    }
    for (size_t k = 0; k < colors.size(); ++k) {
      const Moments& m = clusters[k];
      // A colour that no point is nearest to keeps its previous mean.
      if (m.weight > 0) colors[k] = {m.sum[0] / m.weight, m.sum[1] / m.weight, m.sum[2] / m.weight};
    }
    // At most kRefinementPasses passes run, even while points still change colour.
    if (!changed) return;
  }
}

}  // namespace

// Twice as many slots as colours keeps the table at most half full, so the probe in AddExact
// always reaches a match or a free slot.
TColorQuantizer::TColorQuantizer() : exact_(2 * kExactColors) {}

void TColorQuantizer::AddRow(std::span<const uint8_t> pixels, std::span<const uint8_t> skip) {
  const size_t width = pixels.size() / 4;
  for (size_t x = 0; x < width; ++x) {
    if (!skip.empty() && skip[x]) continue;
    const uint8_t* p = &pixels[4 * x];
    const uint32_t color = static_cast<uint32_t>(p[2] << 16 | p[1] << 8 | p[0]);
    // Once SpillToCells has filled cells_, every later pixel goes straight to its cell.
    if (cells_.empty()) {
      AddExact(color);
    } else {
      AddToCell(color, 1);
    }
  }
}

void TColorQuantizer::AddExact(uint32_t color) {
  // kUsed keeps the key of black non-zero, so a key of 0 still marks a free slot.
  const uint32_t key = color | kUsed;
  const size_t mask = exact_.size() - 1;
  // The high 17 bits of the 32-bit multiplicative hash pick the starting slot; probing is linear
  // and wraps through the mask.
  for (size_t slot = (color * 2654435761u) >> 15 & mask;; slot = (slot + 1) & mask) {
    Slot& s = exact_[slot];
    if (s.key == key) {
      ++s.count;
      return;
    }
    if (s.key != 0) continue;
    if (exactColors_ == kExactColors) {
      SpillToCells();
      AddToCell(color, 1);
      return;
    }
    s = {key, 1};
    ++exactColors_;
    return;
  }
}

void TColorQuantizer::AddToCell(uint32_t color, uint32_t count) {
  const uint32_t r = color >> 16 & 0xFF;
  const uint32_t g = color >> 8 & 0xFF;
  const uint32_t b = color & 0xFF;
  // For red 199, the cell's red coordinate is 199 >> 2 = 49, and its low sum grows by 199 & 3 = 3.
  Cell& cell = cells_[(r >> 2) << 12 | (g >> 2) << 6 | (b >> 2)];
  cell.count += count;
  cell.low[0] += (r & 3) * count;
  cell.low[1] += (g & 3) * count;
  cell.low[2] += (b & 3) * count;
}

void TColorQuantizer::SpillToCells() {
  cells_.resize(kCellCount);
  for (const Slot& s : exact_)
    if (s.key != 0) AddToCell(s.key & 0xFFFFFF, s.count);
  exact_ = {};
  exactColors_ = 0;
}

std::vector<platform::RGBQUAD> TColorQuantizer::MakePalette(int32_t maxColors) const {
  std::vector<Point> points;
  // Only one store holds data: exact_ before a spill, cells_ after it.
  if (cells_.empty()) {
    points.reserve(exactColors_);
    for (const Slot& s : exact_) {
      if (s.key == 0) continue;
      points.push_back({{static_cast<double>(s.key >> 16 & 0xFF),
                         static_cast<double>(s.key >> 8 & 0xFF), static_cast<double>(s.key & 0xFF)},
                        static_cast<double>(s.count)});
    }
  }
  for (size_t i = 0; i < cells_.size(); ++i) {
    const Cell& cell = cells_[i];
    if (cell.count == 0) continue;
    const double n = cell.count;
    const std::array<size_t, 3> base{(i >> 12) << 2, ((i >> 6) & 63) << 2, (i & 63) << 2};
    Point p{{}, n};
    // Two pixels of red 199 and 197 share base 196 and low sum 4, so their mean is 196 + 4 / 2 =
    // 198.
    for (size_t c = 0; c < 3; ++c) p.color[c] = static_cast<double>(base[c]) + cell.low[c] / n;
    points.push_back(p);
  }

  std::vector<Box> boxes;
  if (!points.empty()) boxes.push_back(MakeBox(points, 0, points.size()));
  std::vector<Point> scratch;
  while (!boxes.empty() && boxes.size() < static_cast<size_t>(maxColors)) {
    const auto widest = std::ranges::max_element(boxes, {}, &Box::error);
    if (widest->error <= 0) break;
    const std::optional<std::array<Box, 2>> halves = SplitBox(points, scratch, *widest);
    if (!halves) {
      // All of its points share every whole value, so the box stays whole and is not tried again.
      widest->error = 0;
      continue;
    }
    *widest = (*halves)[0];
    boxes.push_back((*halves)[1]);
  }

  std::vector<std::array<double, 3>> colors;
  std::vector<uint8_t> nearest(points.size());
  colors.reserve(boxes.size());
  for (const Box& box : boxes) {
    const Moments m = MomentsOf(std::span(points).subspan(box.begin, box.end - box.begin));
    std::fill(nearest.begin() + static_cast<std::ptrdiff_t>(box.begin),
              nearest.begin() + static_cast<std::ptrdiff_t>(box.end),
              static_cast<uint8_t>(colors.size()));
    colors.push_back({m.sum[0] / m.weight, m.sum[1] / m.weight, m.sum[2] / m.weight});
  }
  // When every box is a single point, each point already has its exact colour and refining could
  // not change it.
  if (points.size() > colors.size()) Refine(points, nearest, colors);
  return Rounded(colors);
}

}  // namespace tessel
