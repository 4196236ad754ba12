/*
 * Assembles PNG files from chunks and takes them apart again, writing lengths and CRCs big-endian
 * with zlib's crc32 and compressing with compress2. ParseChunks and BuildPng undo each other for
 * well-formed files, which lets Resplit read a file, regroup its image data and write it back;
 * SimplePng feeds raw rows through UnfilteredRows and Deflate into a single IDAT.
 */
#include "support/PngBuilder.h"

#include <zlib.h>

#include <algorithm>

namespace tessel::test {

namespace {

void PutBE32(std::vector<uint8_t>& out, uint32_t value) {
  out.insert(out.end(), {static_cast<uint8_t>(value >> 24), static_cast<uint8_t>(value >> 16),
                         static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value)});
}

uint32_t GetBE32(std::span<const uint8_t> data, size_t at) {
  return static_cast<uint32_t>(data[at]) << 24 | static_cast<uint32_t>(data[at + 1]) << 16 |
         static_cast<uint32_t>(data[at + 2]) << 8 | data[at + 3];
}

}  // namespace

std::vector<uint8_t> PngSignature() {
  return {137, 80, 78, 71, 13, 10, 26, 10};
}

std::vector<uint8_t> ChunkBytes(const PngChunk& chunk) {
  std::vector<uint8_t> out;
  PutBE32(out, static_cast<uint32_t>(chunk.data.size()));
  out.insert(out.end(), chunk.type.begin(), chunk.type.end());
  out.insert(out.end(), chunk.data.begin(), chunk.data.end());
  // The CRC covers the four type bytes and the data but not the length, so the type must hold four
  // bytes; badCrc stores the complement, which never equals the right value.
  uLong crc = crc32(0, reinterpret_cast<const Bytef*>(chunk.type.data()), 4);
  if (!chunk.data.empty())
    crc = crc32(crc, chunk.data.data(), static_cast<uInt>(chunk.data.size()));
  PutBE32(out, static_cast<uint32_t>(chunk.badCrc ? ~crc : crc));
  return out;
}

std::vector<PngChunk> ParseChunks(std::span<const uint8_t> file) {
  std::vector<PngChunk> chunks;
  size_t at = 8;
  // Each chunk has 12 bytes besides its data: length, type and CRC. The length is compared against
  // what remains rather than added to `at`, so a huge length stops parsing instead of wrapping;
  // the stored CRC is not read, so rebuilt chunks get a fresh one.
  while (at + 12 <= file.size()) {
    const uint32_t length = GetBE32(file, at);
    if (length > file.size() - at - 12) break;
    PngChunk chunk;
    chunk.type.assign(file.begin() + at + 4, file.begin() + at + 8);
    chunk.data.assign(file.begin() + at + 8, file.begin() + at + 8 + length);
    chunks.push_back(std::move(chunk));
    at += 12 + length;
  }
  return chunks;
}

std::vector<uint8_t> BuildPng(const std::vector<PngChunk>& chunks) {
  std::vector<uint8_t> out = PngSignature();
  for (const PngChunk& chunk : chunks) {
    const std::vector<uint8_t> bytes = ChunkBytes(chunk);
    out.insert(out.end(), bytes.begin(), bytes.end());
  }
  return out;
}

PngChunk Ihdr(int32_t width, int32_t height, uint8_t depth, uint8_t colorType, uint8_t interlace,
              uint8_t compression, uint8_t filter) {
  PngChunk chunk{"IHDR", {}};
  PutBE32(chunk.data, static_cast<uint32_t>(width));
  PutBE32(chunk.data, static_cast<uint32_t>(height));
  // The file stores compression and filter before interlace, unlike the parameter order.
  chunk.data.insert(chunk.data.end(), {depth, colorType, compression, filter, interlace});
  return chunk;
}

std::vector<uint8_t> Deflate(std::span<const uint8_t> raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  std::vector<uint8_t> out(size);
  // compressBound sizes the buffer for the worst case; compress2 at level 1 writes the real length
  // back into `size`.
  compress2(out.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 1);
  out.resize(size);
  return out;
}

std::vector<PngChunk> IdatChunks(std::span<const uint8_t> compressed, size_t size) {
  std::vector<PngChunk> chunks;
  // The last chunk holds the remainder: 10 bytes at size 4 give chunks of 4, 4 and 2; empty data
  // gives none.
  for (size_t at = 0; at < compressed.size(); at += size) {
    const size_t n = std::min(size, compressed.size() - at);
    chunks.push_back({"IDAT", {compressed.begin() + at, compressed.begin() + at + n}});
  }
  return chunks;
}

std::vector<uint8_t> Resplit(std::span<const uint8_t> file, size_t size) {
  std::vector<PngChunk> chunks = ParseChunks(file);
  std::vector<uint8_t> data;
  auto first = chunks.end();
  for (auto it = chunks.begin(); it != chunks.end(); ++it) {
    if (it->type != "IDAT") continue;
    if (first == chunks.end()) first = it;
    data.insert(data.end(), it->data.begin(), it->data.end());
  }
  // Chunks before the first IDAT stay first, the new IDATs take its place and other chunks follow
  // in order, so scattered IDATs end up together; with no IDAT the chunks come back unchanged but
  // for fresh CRCs.
  std::vector<PngChunk> out(chunks.begin(), first);
  for (PngChunk& chunk : IdatChunks(data, size)) out.push_back(std::move(chunk));
  for (auto it = first; it != chunks.end(); ++it)
    if (it->type != "IDAT") out.push_back(*it);
  return BuildPng(out);
}

std::vector<uint8_t> UnfilteredRows(const std::vector<std::vector<uint8_t>>& rows) {
  std::vector<uint8_t> raw;
  for (const std::vector<uint8_t>& row : rows) {
    raw.push_back(0);
    raw.insert(raw.end(), row.begin(), row.end());
  }
  return raw;
}

std::vector<uint8_t> SimplePng(const PngChunk& header,
                               const std::vector<std::vector<uint8_t>>& rows,
                               const std::vector<PngChunk>& before) {
  std::vector<PngChunk> chunks{header};
  chunks.insert(chunks.end(), before.begin(), before.end());
  chunks.push_back({"IDAT", Deflate(UnfilteredRows(rows))});
  chunks.push_back({"IEND", {}});
  return BuildPng(chunks);
}

}  // namespace tessel::test
