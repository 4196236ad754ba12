/*
 * Gives each chunk type the four ASCII bytes of its name read as a big-endian 32-bit number, in
 * the order they stand in the stream, so types compare and switch as integers. ChunkName reads
 * only the first four characters; the fifth is the literal's terminator. Example: "IEND" becomes
 * 0x49454E44.
 */
#pragma once
// Chunk types as big-endian integers, first letter most significant.

#include <cstdint>

namespace tessel {

constexpr uint32_t ChunkName(const char (&name)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(name[0])) << 24 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[1])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(name[2])) << 8 | static_cast<uint8_t>(name[3]);
}

constexpr uint32_t kIHDR = ChunkName("IHDR");
constexpr uint32_t kPLTE = ChunkName("PLTE");
constexpr uint32_t kIDAT = ChunkName("IDAT");
constexpr uint32_t kIEND = ChunkName("IEND");
constexpr uint32_t ktRNS = ChunkName("tRNS");
constexpr uint32_t kbKGD = ChunkName("bKGD");
constexpr uint32_t kgAMA = ChunkName("gAMA");
constexpr uint32_t ksBIT = ChunkName("sBIT");
constexpr uint32_t kpHYs = ChunkName("pHYs");
constexpr uint32_t ktIME = ChunkName("tIME");
constexpr uint32_t kcHRM = ChunkName("cHRM");
constexpr uint32_t kgIFg = ChunkName("gIFg");
constexpr uint32_t ktEXt = ChunkName("tEXt");
constexpr uint32_t ktpNG = ChunkName("tpNG");

}  // namespace tessel
