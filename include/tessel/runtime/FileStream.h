#pragma once

#include <cstdint>
#include <string>

#include "tessel/Export.h"
#include "tessel/runtime/Stream.h"

namespace tessel {

// Open modes: fmCreate makes (or truncates) the file for writing; fmOpenRead with
// fmShareDenyWrite is a shared read open (others may read the file too).
constexpr uint16_t fmCreate = 0xFFFF;
constexpr uint16_t fmOpenRead = 0x0000;
constexpr uint16_t fmOpenWrite = 0x0001;
constexpr uint16_t fmOpenReadWrite = 0x0002;
constexpr uint16_t fmShareDenyWrite = 0x0020;

class TESSEL_API TFileStream : public TStream {
 public:
  // `fileName` is in the ANSI code page. Raises EFOpenError or EFCreateError.
  TFileStream(const std::string& fileName, uint16_t mode);
  ~TFileStream() override;
  TFileStream(const TFileStream&) = delete;
  TFileStream& operator=(const TFileStream&) = delete;

  int64_t Read(std::span<uint8_t> buffer) override;
  int64_t Write(std::span<const uint8_t> buffer) override;
  int64_t Seek(int64_t offset, SeekOrigin origin) override;
  void SetSize(int64_t size) override;
  const std::string& FileName() const { return fileName_; }

 private:
  std::string fileName_;
  int fd_ = -1;
};

// The fully expanded form of a file name (absolute, "." and ".." resolved lexically).
TESSEL_API std::string ExpandFileName(const std::string& fileName);

}  // namespace tessel
