#pragma once
// Buffers whose size a file decides: when memory runs out the loader raises the library's
// out-of-memory error, which hosts catch with the library's other exceptions, never the
// allocator's std::bad_alloc.

#include <cstdint>
#include <new>
#include <stdexcept>
#include <vector>

#include "tessel/runtime/Exception.h"

namespace tessel {

// `count` value-initialised elements, or EOutOfMemory.
template <typename T>
std::vector<T> FileSizedBuffer(uint64_t count) {
  try {
    return std::vector<T>(static_cast<size_t>(count));
  } catch (const std::bad_alloc&) {
    OutOfMemoryError();
  } catch (const std::length_error&) {
    OutOfMemoryError();
  }
}

}  // namespace tessel
