#include "foundation/VMutex.h"

#include <fcntl.h>
#include <linux/futex.h>
#include <sys/file.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>

constinit const VString VMutex::VInvalidMutex::Msg{u"Can not create mutex"};

struct VMutex::VNamedLock {
  ~VNamedLock() { close(fd); }

  int fd = -1;
  // Admits one thread of this process at a time, repeatedly; the file lock
  // is taken when that thread enters first and given back when it leaves last.
  std::recursive_mutex gate;
  std::atomic<std::thread::id> holder{};
  int depth = 0;
};

namespace {

// The lock file of a name. Every byte outside a small safe set is escaped,
// so no name can reach another folder and different names stay different.
std::string LockFilePath(const VString& name) {
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string path = runtime && runtime[0] == '/' ? runtime : "/tmp";
  path += "/korvane-" + std::to_string(geteuid()) + "-";
  static const char digits[] = "0123456789ABCDEF";
  for (unsigned char c : name.ToUtf8()) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
        c == '.') {
      path += static_cast<char>(c);
    } else {
      path += '%';
      path += digits[c >> 4];
      path += digits[c & 15];
    }
  }
  return path + ".lock";
}

}  // namespace

VMutex::VMutex(const VString& name) : VMutex() {
  // Never destroyed, so that no lock outlives its registry at exit.
  static std::mutex& registryLock = *new std::mutex;
  static auto& registry = *new std::unordered_map<std::string, std::weak_ptr<VNamedLock>>;

  std::string path = LockFilePath(name);
  std::lock_guard lock(registryLock);
  auto it = registry.find(path);
  if (it != registry.end()) named_ = it->second.lock();
  if (named_) return;
  auto named = std::make_shared<VNamedLock>();
  named->fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (named->fd < 0) throw VInvalidMutex();
  // In a shared /tmp another user could have planted the file.
  struct stat st;
  if (fstat(named->fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) throw VInvalidMutex();
  registry[path] = named;
  named_ = std::move(named);
}

VMutex::~VMutex() = default;

namespace {

// The word is an int of the atomic's own layout, as the futex call wants it.
int* FutexWord(std::atomic<int>& word) {
  static_assert(sizeof(std::atomic<int>) == sizeof(int) && std::atomic<int>::is_always_lock_free);
  return reinterpret_cast<int*>(&word);
}

// Pauses of a brief wait, as many as the C library's adaptive mutex tries:
// the pools and tables hold the lock for a few hundred cycles.
constexpr int kSpins = 100;

void Pause() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

}  // namespace

void VMutex::Wait() {
  for (int i = 0; i < kSpins; ++i) {
    Pause();
    int free = kFree;
    if (state_.load(std::memory_order_relaxed) == kFree &&
        state_.compare_exchange_weak(free, kTaken, std::memory_order_acquire, std::memory_order_relaxed))
      return;
  }
  // Marked as waited for, so that the holder's release wakes a sleeper; a
  // thread that takes it this way keeps the mark, as others may still sleep.
  while (state_.exchange(kWaited, std::memory_order_acquire) != kFree)
    syscall(SYS_futex, FutexWord(state_), FUTEX_WAIT_PRIVATE, kWaited, nullptr, nullptr, 0);
}

void VMutex::Wake() { syscall(SYS_futex, FutexWord(state_), FUTEX_WAKE_PRIVATE, 1, nullptr, nullptr, 0); }

void VMutex::ReserveNamed() {
  VNamedLock& n = *named_;
  n.gate.lock();
  if (n.depth == 0) {
    int result;
    while ((result = flock(n.fd, LOCK_EX)) != 0 && errno == EINTR) {
    }
    if (result != 0) {
      n.gate.unlock();
      throw VInvalidMutex();
    }
    n.holder = std::this_thread::get_id();
  }
  ++n.depth;
}

void VMutex::ReleaseNamed() {
  VNamedLock& n = *named_;
  // Only the holder has anything to give back.
  if (n.holder != std::this_thread::get_id()) return;
  if (--n.depth == 0) {
    n.holder = std::thread::id();
    flock(n.fd, LOCK_UN);
  }
  n.gate.unlock();
}
