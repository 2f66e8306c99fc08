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
constinit const VString VFileStream::VFileError::MsgNoRegularFile{u"Can not read file '%0'. It is not a regular file"};
constinit const VString VFileStream::VFileError::MsgTooLarge{u"Can not read file '%0'. It is larger than %1 MB"};
constinit const VString VFileStream::VFileError::MsgUtf16{
    u"Can not read file '%0'. Its encoding UTF-16 is not supported; save it as UTF-8"};

namespace {

std::atomic<long long> writeLimit{-1};

using VFileError = VFileStream::VFileError;

VFileError TooLarge(const VString& name, long long largest) {
  return VFileError(VFileError::MsgTooLarge.Format(name, VString::Int(largest >> 20)));
}

// What a reader takes: a regular file within the limit. A folder passes
// here; the open refuses it with its own message.
void CheckStat(const VString& name, const struct stat& st, long long largest) {
  if (S_ISDIR(st.st_mode)) return;
  if (!S_ISREG(st.st_mode)) throw VFileError(VFileError::MsgNoRegularFile.Format(name));
  if (largest >= 0 && st.st_size > largest) throw TooLarge(name, largest);
}

}  // namespace

void VFileStream::LimitWrites(long long bytes) { writeLimit.store(bytes < 0 ? -1 : bytes); }

VFileStream::VFileStream(const VFile& file, int mode, long long largest) : VStream(mode), name_(file) {
  int flags;
  const VString* message;
  std::string host = file.ToHost();
  struct stat st;
  switch (mode) {
    case amRead:
      // A device is not even opened; what turns into one before the open
      // below does not hold it up and is refused after it.
      if (!host.empty() && stat(host.c_str(), &st) == 0) CheckStat(name_, st, largest);
      flags = O_RDONLY | O_NONBLOCK | O_NOCTTY;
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
  fd_ = host.empty() ? -1 : open(host.c_str(), flags | O_CLOEXEC, 0666);
  if (fd_ >= 0) {
    const int cause = fstat(fd_, &st) != 0 ? errno : S_ISDIR(st.st_mode) ? EISDIR : 0;
    if (cause) {
      close(fd_);
      fd_ = -1;
      errno = cause;
    }
  }
  if (fd_ < 0) {
    const int cause = host.empty() ? 0 : errno;
    // The host knows why: no such file, a loop of links, a name too long.
    VString text = message->Format(name_);
    if (cause) text += u": " + VFile::GetHostText(cause);
    throw VFileError(text, cause);
  }
  if (mode == amRead) {
    try {
      CheckStat(name_, st, largest);
    } catch (...) {
      close(fd_);
      fd_ = -1;
      throw;
    }
    fcntl(fd_, F_SETFL, fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  }
  if (mode == amAppend) lseek(fd_, 0, SEEK_END);
}

VFileStream::~VFileStream() {
  if (fd_ >= 0) close(fd_);
}

void VFileStream::CheckInput(const VFile& file, long long largest) { VFileStream(file, amRead, largest).Close(); }

int VFileStream::ReadBytes(const VFile& file, std::vector<char>& bytes, long long largest) {
  const long long limit = largest < 0 ? MemoryLimit : std::min(largest, MemoryLimit);
  VFileStream stream(file, amRead, limit);
  struct stat st;
  if (fstat(stream.fd_, &st) != 0) throw VFileError(VFileError::Msg4.Format(stream.name_), errno);
  const size_t size = static_cast<size_t>(st.st_size);
  // One byte more than the size finds the end in the same read.
  if (bytes.size() <= size) bytes.resize(size + 1);
  size_t length = 0;
  for (;;) {
    if (length == bytes.size()) {
      // A file that grows while it is read stops at its limit.
      if (length > static_cast<size_t>(limit)) throw TooLarge(stream.name_, limit);
      bytes.resize(std::min(2 * bytes.size(), static_cast<size_t>(limit) + 1));
    }
    const ssize_t n = read(stream.fd_, bytes.data() + length, bytes.size() - length);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) throw VFileError(VFileError::Msg4.Format(stream.name_), errno);
    if (n == 0) break;
    length += static_cast<size_t>(n);
    // Short of the room asked for at the size: the end, without a read more.
    if (length == size && length < bytes.size()) break;
  }
  stream.Close();
  return static_cast<int>(length);
}

namespace {

// UTF-16 by its byte-order mark, or without one by its zero bytes: beside
// each of the first two ASCII characters, or in most of the alternate bytes
// of the file's start while the others have few (Latin and most European
// text, whatever its first character). Read as ANSI, it would end at the
// first zero byte or be noise; no text of this system holds zero bytes.
bool IsUtf16Start(const unsigned char* b, int count) {
  if (count < 2) return false;
  if ((b[0] == 0xFF && b[1] == 0xFE) || (b[0] == 0xFE && b[1] == 0xFF)) return true;
  const int units = std::min(count / 2, 2);
  bool little = true, big = true;
  for (int i = 0; i < units; ++i) {
    const unsigned char low = b[2 * i], high = b[2 * i + 1];
    little = little && low != 0 && low < 0x80 && high == 0;
    big = big && low == 0 && high != 0 && high < 0x80;
  }
  if (little || big) return true;
  // One unit alone is too little to tell from a Latin-1 letter and a zero.
  const int sampled = std::min(count / 2, 256);
  if (sampled < 2) return false;
  int zeroEven = 0, zeroOdd = 0;
  for (int i = 0; i < sampled; ++i) {
    zeroEven += b[2 * i] == 0;
    zeroOdd += b[2 * i + 1] == 0;
  }
  auto most = [&](int zeros, int others) { return 2 * zeros > sampled && 4 * others < zeros; };
  return most(zeroOdd, zeroEven) || most(zeroEven, zeroOdd);
}

}  // namespace

bool VFileStream::IsUtf16(const char* bytes, int count) {
  return IsUtf16Start(reinterpret_cast<const unsigned char*>(bytes), count);
}

void VFileStream::DecodeText(const VFile& file, const char* bytes, int count, VMemoryStream& text) {
  if (IsUtf16(bytes, count))
    throw VFileError(VFileError::MsgUtf16.Format(file));
  VBufferStream raw(const_cast<char*>(bytes), count, amRead);
  VStream::DecodeText(text, raw);
  text.SetPosition(0);
}

void VFileStream::ReadText(const VFile& file, VMemoryStream& text, long long largest) {
  std::vector<char> bytes;
  const int count = ReadBytes(file, bytes, largest);
  DecodeText(file, bytes.data(), count, text);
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
