/*
 * A file stream over a POSIX descriptor. The constructor opens or creates the file and throws
 * EFCreateError or EFOpenError with the expanded path. Read, Write, Seek and SetSize then act on
 * the descriptor, which the destructor closes.
 */
#include "tessel/runtime/FileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>

#include "tessel/runtime/CodePage.h"
#include "tessel/runtime/Exception.h"
#include "tessel/runtime/Format.h"
#include "tessel/runtime/StringTable.h"

namespace tessel {

namespace {

// The text for why an open failed, in the wording a Japanese desktop gives its users.
std::string OpenErrorText(int error) {
  switch (error) {
    case ENOENT:
      return "指定されたファイルが見つかりません。";
    case ENOTDIR:
      return "指定されたパスが見つかりません。";
    case EACCES:
    case EPERM:
      return "アクセスが拒否されました。";
    case EISDIR:
      return "アクセスが拒否されました。";
    case EMFILE:
    case ENFILE:
      return "システムはファイルを開くことができません。";
    case ENAMETOOLONG:
      return "ファイル名、ディレクトリ名、またはボリューム ラベルの構文が間違っています。";
    default:
      return "ファイルを開けません。";
  }
}

}  // namespace

std::string ExpandFileName(const std::string& fileName) {
  std::error_code error;
  // Relative names are made absolute against the current directory, then "." and ".." are removed
  // lexically; if that fails, the name is used as given.
  std::filesystem::path path = std::filesystem::absolute(fileName, error);
  if (error) path = fileName;
  return path.lexically_normal().string();
}

TFileStream::TFileStream(const std::string& fileName, uint16_t mode) : fileName_(fileName) {
  // fmCreate is matched against the whole mode; otherwise the low two bits choose the access, with
  // read-only as the default.
  if (mode == fmCreate) {
    fd_ = ::open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd_ < 0) {
      throw EFCreateError(Format(LoadResString(StringId::FCreateError),
                                 {std::string_view(ExpandFileName(fileName))}));
    }
    return;
  }
  int flags = O_RDONLY;
  if ((mode & 3) == fmOpenWrite) flags = O_WRONLY;
  if ((mode & 3) == fmOpenReadWrite) flags = O_RDWR;
  fd_ = ::open(fileName.c_str(), flags | O_CLOEXEC);
  struct stat info {};
  // Opening a directory read-only succeeds on POSIX, so it is closed and reported as EISDIR, which
  // shares the EACCES wording.
  if (fd_ >= 0 && ::fstat(fd_, &info) == 0 && S_ISDIR(info.st_mode)) {
    ::close(fd_);
    fd_ = -1;
    errno = EISDIR;
  }
  if (fd_ < 0) {
    // errno is saved before ExpandFileName and the conversions, since they may change it.
    const int error = errno;
    const std::string expanded = ExpandFileName(fileName);
    const std::string reason = Utf8ToAnsi(OpenErrorText(error));
    throw EFOpenError(Format(LoadResString(StringId::FOpenError),
                             {std::string_view(expanded), std::string_view(reason)}));
  }
}

TFileStream::~TFileStream() {
  if (fd_ >= 0) ::close(fd_);
}

int64_t TFileStream::Read(std::span<uint8_t> buffer) {
  size_t done = 0;
  // Loops until the span is full, retrying interrupted calls; end of file or an error stops it
  // early, and the count so far is returned.
  while (done < buffer.size()) {
    const ssize_t n = ::read(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t TFileStream::Write(std::span<const uint8_t> buffer) {
  size_t done = 0;
  while (done < buffer.size()) {
    const ssize_t n = ::write(fd_, buffer.data() + done, buffer.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<int64_t>(done);
}

int64_t TFileStream::Seek(int64_t offset, SeekOrigin origin) {
  const int whence = origin == SeekOrigin::soBeginning ? SEEK_SET
                     : origin == SeekOrigin::soCurrent ? SEEK_CUR
                                                       : SEEK_END;
  // Returns the new offset, or -1 when lseek fails.
  return ::lseek(fd_, offset, whence);
}

void TFileStream::SetSize(int64_t size) {
  if (::ftruncate(fd_, size) != 0) throw EWriteError(LoadResString(StringId::WriteError));
}

}  // namespace tessel
