#pragma once
// Death tests whose child process runs a load in an address space cut to 1 GiB, so that a file
// asking for more memory than that meets a real allocation failure.

#include <sys/resource.h>

#include <cstdint>

// AddressSanitizer reserves its shadow memory up front, which a limited address space breaks:
// these tests do not run under it.
#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESSEL_UNDER_ADDRESS_SANITIZER 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__) || defined(TESSEL_UNDER_ADDRESS_SANITIZER)
#define TESSEL_ADDRESS_LIMIT_TESTS 0
#else
#define TESSEL_ADDRESS_LIMIT_TESTS 1
#endif

namespace tessel::test {

// Cuts this process's address space to `bytes`.
inline void LimitAddressSpace(uint64_t bytes = uint64_t{1} << 30) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

}  // namespace tessel::test
