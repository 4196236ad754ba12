#pragma once
// Builds PNG files chunk by chunk, so that tests can write files that lie, split their image
// data anywhere or leave out what a writer would put in.

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace tessel::test {

struct PngChunk {
  std::string type;
  std::vector<uint8_t> data;
  bool badCrc = false;
};

std::vector<uint8_t> PngSignature();
std::vector<uint8_t> ChunkBytes(const PngChunk& chunk);
// The chunks of a file after its 8-byte signature; stops at data that does not hold a chunk.
std::vector<PngChunk> ParseChunks(std::span<const uint8_t> file);
// The signature followed by the chunks.
std::vector<uint8_t> BuildPng(const std::vector<PngChunk>& chunks);

PngChunk Ihdr(int32_t width, int32_t height, uint8_t depth, uint8_t colorType,
              uint8_t interlace = 0, uint8_t compression = 0, uint8_t filter = 0);
// The zlib stream of the bytes.
std::vector<uint8_t> Deflate(std::span<const uint8_t> raw);
// IDAT chunks of at most `size` bytes each.
std::vector<PngChunk> IdatChunks(std::span<const uint8_t> compressed, size_t size);
// A file's IDAT data joined and split again into chunks of `size` bytes, in place of the old.
std::vector<uint8_t> Resplit(std::span<const uint8_t> file, size_t size);

// Rows of raw samples with filter byte 0 in front of each.
std::vector<uint8_t> UnfilteredRows(const std::vector<std::vector<uint8_t>>& rows);

// A whole file: header, optional extra chunks before the data, the data in one IDAT, IEND.
std::vector<uint8_t> SimplePng(const PngChunk& header,
                               const std::vector<std::vector<uint8_t>>& rows,
                               const std::vector<PngChunk>& before = {});

}  // namespace tessel::test
