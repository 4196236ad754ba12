/*
 * LZW-codes colour indices into GIF image data. EncodeLzw walks the values with a string table
 * mapping a (prefix code, next value) pair to a code, and emits the prefix's code whenever a pair
 * is new. CodeWriter packs the codes least significant bit first into sub-blocks of at most 255
 * bytes and writes everything in one call at Finish. The width follows the decoder, which grows
 * its table one code later than the encoder. The table is cleared with a clear code once 4096
 * codes are used.
 */
#include "gif/GIFLZWEncoder.h"

#include <array>
#include <memory>
#include <vector>

namespace tessel {

namespace {

constexpr uint32_t kMaxCodes = 4096;

// Packs codes least significant bit first into sub-blocks of up to 255 bytes.
class CodeWriter {
 public:
  explicit CodeWriter(TStream& stream) : stream_(stream) { out_.reserve(64 * 1024); }

  void Put(uint32_t code, uint32_t width) {
    // No more than 7 bits wait between calls, so a code of up to 12 bits fits the 64-bit buffer.
    bits_ |= static_cast<uint64_t>(code) << count_;
    count_ += width;
    while (count_ >= 8) {
      PutByte(static_cast<uint8_t>(bits_));
      bits_ >>= 8;
      count_ -= 8;
    }
  }

  void Finish() {
    if (count_ > 0) PutByte(static_cast<uint8_t>(bits_));
    // Fills in the open block's length byte; an empty block's placeholder is removed before the
    // zero terminator.
    if (blockLength_ > 0)
      out_[blockStart_] = static_cast<uint8_t>(blockLength_);
    else
      out_.pop_back();
    out_.push_back(0);
    stream_.WriteBuffer(out_);
  }

 private:
  void PutByte(uint8_t byte) {
    // A full block is closed only when another byte arrives, so a final full block gets its length
    // byte in Finish.
    if (blockLength_ == 255) {
      out_[blockStart_] = 255;
      blockStart_ = out_.size();
      out_.push_back(0);
      blockLength_ = 0;
    }
    out_.push_back(byte);
    ++blockLength_;
  }

  TStream& stream_;
  std::vector<uint8_t> out_{0};  // starts with the first sub-block's length byte
  size_t blockStart_ = 0;
  size_t blockLength_ = 0;
  uint64_t bits_ = 0;
  uint32_t count_ = 0;
};

// The string table: (prefix code, value) -> code, by open addressing.
class StringTable {
 public:
  // Zero marks an empty slot, and Key adds 1, so no stored key is ever 0.
  void Clear() { keys_.fill(0); }
  // The code of prefix + value, or -1.
  int32_t Find(uint32_t prefix, uint8_t value) const {
    const uint32_t key = Key(prefix, value);
    // Linear probing, ending at the first empty slot; at most 4096 entries in 8192 slots means a
    // free slot always exists and both loops end.
    for (uint32_t slot = Hash(key);; slot = (slot + 1) & kMask) {
      if (keys_[slot] == 0) return -1;
      if (keys_[slot] == key) return codes_[slot];
    }
  }
  void Add(uint32_t prefix, uint8_t value, uint16_t code) {
    const uint32_t key = Key(prefix, value);
    uint32_t slot = Hash(key);
    while (keys_[slot] != 0) slot = (slot + 1) & kMask;
    keys_[slot] = key;
    codes_[slot] = code;
  }

 private:
  static constexpr uint32_t kSize = 8192;
  static constexpr uint32_t kMask = kSize - 1;
  static uint32_t Key(uint32_t prefix, uint8_t value) { return (prefix << 8 | value) + 1; }
  // Multiplicative hash; the shift and mask give a slot from 0 to 8191.
  static uint32_t Hash(uint32_t key) { return (key * 2654435761u) >> 19 & kMask; }

  std::array<uint32_t, kSize> keys_{};
  std::array<uint16_t, kSize> codes_{};
};

}  // namespace

void EncodeLzw(TStream& stream, int codeSize, std::span<const uint8_t> values) {
  const uint8_t codeSizeByte = static_cast<uint8_t>(codeSize);
  stream.WriteBuffer({&codeSizeByte, 1});
  const uint32_t clearCode = 1u << codeSize;
  const uint32_t endCode = clearCode + 1;

  CodeWriter writer(stream);
  // On the heap because the two arrays take 48 KB.
  auto table = std::make_unique<StringTable>();
  uint32_t nextCode = 0;
  // The reader's view: its width grows one code after this side's table does.
  uint32_t width = 0;
  uint32_t readerNext = 0;
  uint32_t readerLimit = 0;
  bool readerFirst = true;
  // After writing, mirrors the decoder: the first code after a clear adds no entry, each later one
  // adds one, and reaching the limit widens the next code. With codeSize 2, entries start at 6 and
  // the width goes from 3 to 4 once readerNext reaches 8.
  const auto emit = [&](uint32_t code) {
    writer.Put(code, width);
    if (code == clearCode) {
      width = static_cast<uint32_t>(codeSize) + 1;
      readerNext = clearCode + 2;
      readerLimit = clearCode * 2;
      readerFirst = true;
    } else if (readerFirst) {
      readerFirst = false;
    } else if (readerNext < kMaxCodes && ++readerNext >= readerLimit && readerLimit < kMaxCodes) {
      readerLimit *= 2;
      ++width;
    }
  };
  // The clear code goes out at the old width; emit then resets the width.
  const auto clear = [&] {
    emit(clearCode);
    table->Clear();
    nextCode = clearCode + 2;
  };

  width = static_cast<uint32_t>(codeSize) + 1;
  clear();
  if (!values.empty()) {
    // A single value is always a code of its own, so the first one needs no lookup.
    uint32_t prefix = values[0];
    for (size_t i = 1; i < values.size(); ++i) {
      const uint8_t value = values[i];
      const int32_t found = table->Find(prefix, value);
      if (found >= 0) {
        prefix = static_cast<uint32_t>(found);
        continue;
      }
      // The longest known string ends here: its code is emitted, and the new pair takes the next
      // code.
      emit(prefix);
      table->Add(prefix, value, static_cast<uint16_t>(nextCode++));
      prefix = value;
      // At 4096 the table is full; clearing restarts both sides at codeSize + 1 bits.
      if (nextCode == kMaxCodes) clear();
    }
    emit(prefix);
  }
  // Empty input still gives a clear code followed by the end code.
  emit(endCode);
  writer.Finish();
}

}  // namespace tessel
