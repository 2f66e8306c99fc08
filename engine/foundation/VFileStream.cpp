#include "foundation/VFileStream.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>

constinit const VString VFileStream::VFileError::Msg{u"File access error"};
constinit const VString VFileStream::VFileError::Msg1{u"Can not open file '%0'"};
constinit const VString VFileStream::VFileError::Msg2{u"Can not create file '%0'"};
constinit const VString VFileStream::VFileError::Msg3{u"Can not open nor create file '%0'"};
constinit const VString VFileStream::VFileError::Msg4{u"Read error from file '%0'"};
constinit const VString VFileStream::VFileError::Msg5{u"Write error to file '%0'"};

namespace {

std::atomic<long long> writeLimit{-1};

}  // namespace

void VFileStream::LimitWrites(long long bytes) { writeLimit.store(bytes < 0 ? -1 : bytes); }

VFileStream::VFileStream(const VFile& file, int mode) : VStream(mode), name_(file) {
  int flags;
  const VString* message;
  switch (mode) {
    case amRead:
      flags = O_RDONLY;
      message = &VFileError::Msg1;
      break;
    case amWrite:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      message = &VFileError::Msg2;
      break;
    case amAppend:
      flags = O_WRONLY | O_CREAT | O_APPEND;
      message = &VFileError::Msg3;
      break;
    default:
      throw VFileError();
  }
  std::string host = file.ToHost();
  fd_ = host.empty() ? -1 : open(host.c_str(), flags | O_CLOEXEC, 0666);
  struct stat st;
  if (fd_ >= 0 && (fstat(fd_, &st) != 0 || S_ISDIR(st.st_mode))) {
    close(fd_);
    fd_ = -1;
  }
  if (fd_ < 0) {
    int cause = host.empty() ? 0 : errno;
    throw VFileError(message->Format(name_), cause);
  }
  if (mode == amAppend) lseek(fd_, 0, SEEK_END);
}

VFileStream::~VFileStream() {
  if (fd_ >= 0) close(fd_);
}

void VFileStream::ReadText(const VFile& file, VMemoryStream& text) {
  VFileStream raw(file, amRead);
  DecodeText(text, raw);
  raw.Close();
  text.SetPosition(0);
}

void VFileStream::Close() {
  if (fd_ < 0) return;
  int result = close(fd_);
  fd_ = -1;
  bool wrote = mode_ & amWrite;
  mode_ = 0;
  if (result != 0 && wrote) {
    int cause = errno;
    throw VFileError(VFileError::Msg5.Format(name_), cause);
  }
}

// Files beyond 2 GB show as 2 GB - 1 to the int interface of the streams.
int VFileStream::GetSize() const {
  struct stat st;
  if (fd_ < 0 || fstat(fd_, &st) != 0) return 0;
  return static_cast<int>(std::min<off_t>(st.st_size, INT_MAX));
}

int VFileStream::GetPosition() const {
  off_t position = fd_ < 0 ? 0 : lseek(fd_, 0, SEEK_CUR);
  return static_cast<int>(std::clamp<off_t>(position, 0, INT_MAX));
}

void VFileStream::SetPosition(int position) {
  if (position < 0 || position > GetSize()) throw VInvalidPosition();
  lseek(fd_, position, SEEK_SET);
}

int VFileStream::ReadData(void* buffer, int count) {
  if (!(mode_ & amRead)) throw VInvalidRequest();
  int done = 0;
  while (done < count) {
    ssize_t n = read(fd_, static_cast<char*>(buffer) + done, static_cast<size_t>(count - done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      int cause = errno;
      throw VFileError(VFileError::Msg4.Format(name_), cause);
    }
    if (n == 0) break;
    done += static_cast<int>(n);
  }
  return done;
}

// Every byte is written or the write throws: a short write (a full disk)
// must not pass for a saved file.
int VFileStream::WriteData(const void* data, int count) {
  if (!(mode_ & amWrite)) throw VInvalidRequest();
  int done = 0;
  while (done < count) {
    size_t size = static_cast<size_t>(count - done);
    long long left = writeLimit.load(std::memory_order_relaxed);
    if (left >= 0) size = static_cast<size_t>(std::min<long long>(left, static_cast<long long>(size)));
    ssize_t n = size ? write(fd_, static_cast<const char*>(data) + done, size) : -1;
    if (size == 0) errno = ENOSPC;
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write that takes nothing on a regular file means the disk is full.
      int cause = n == 0 ? ENOSPC : errno;
      throw VFileError(VFileError::Msg5.Format(name_), cause);
    }
    if (left >= 0) writeLimit.fetch_sub(n, std::memory_order_relaxed);
    done += static_cast<int>(n);
  }
  return done;
}

int VFileStream::InsertSpace(int) { throw VInvalidRequest(); }
