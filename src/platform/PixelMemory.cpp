#include "platform/PixelMemory.h"

#include "tessel/platform/Bitmap.h"

#include <cstdlib>
#include <mutex>
#include <utility>

namespace tessel::platform::detail {

namespace {

// Blocks worth keeping: big enough that fresh pages cost more than the lock, small enough that
// holding one unused costs the process little.
constexpr size_t kSmallestKept = size_t{1} << 20;
constexpr size_t kLargestKept = size_t{128} << 20;

struct KeptBlock {
  std::mutex lock;
  PixelBlock block;
};

KeptBlock& Kept() {
  static KeptBlock* kept = new KeptBlock;  // outlives every bitmap, even static ones
  return *kept;
}

}  // namespace

PixelBlock AcquirePixels(size_t bytes, bool zeroed) {
  if (!zeroed && bytes >= kSmallestKept) {
    KeptBlock& kept = Kept();
    const std::lock_guard guard(kept.lock);
    // A block at most twice the size asked for: a larger one would waste too much.
    if (kept.block.memory && kept.block.bytes >= bytes && kept.block.bytes / 2 <= bytes)
      return std::exchange(kept.block, {});
  }
  // Memory its maker overwrites need not be cleared first.
  return {static_cast<uint8_t*>(zeroed ? std::calloc(bytes, 1) : std::malloc(bytes)), bytes};
}

void ReleasePixels(PixelBlock block) {
  if (block.bytes >= kSmallestKept && block.bytes <= kLargestKept) {
    KeptBlock& kept = Kept();
    const std::lock_guard guard(kept.lock);
    std::swap(kept.block, block);
  }
  std::free(block.memory);
}

}  // namespace tessel::platform::detail

namespace tessel::platform {

size_t ReleaseKeptPixels() {
  detail::PixelBlock block;
  {
    detail::KeptBlock& kept = detail::Kept();
    const std::lock_guard guard(kept.lock);
    block = std::exchange(kept.block, {});
  }
  std::free(block.memory);
  return block.memory ? block.bytes : 0;
}

}  // namespace tessel::platform
