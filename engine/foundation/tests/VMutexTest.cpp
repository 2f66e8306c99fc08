#include <gtest/gtest.h>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "foundation/Foundation.h"

namespace {

// Each test gets its own lock folder, so runs in parallel never meet and
// nothing is left behind.
class NamedLock : public testing::Test {
protected:
  void SetUp() override {
    const char* saved = std::getenv("XDG_RUNTIME_DIR");
    if (saved) saved_ = saved;
    hadSaved_ = saved != nullptr;
    char pattern[] = "/tmp/korvane-locks-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    folder_ = pattern;
    setenv("XDG_RUNTIME_DIR", folder_.c_str(), 1);
  }
  void TearDown() override {
    std::filesystem::remove_all(folder_);
    if (hadSaved_) setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    else unsetenv("XDG_RUNTIME_DIR");
  }
  std::string folder_, saved_;
  bool hadSaved_ = false;
};

// True when another thread can take the lock; the time only ends a wait
// that would never end.
bool TakenElsewhere(VMutex& lock, int waitMs) {
  std::atomic<bool> taken{false};
  std::thread other([&] {
    lock.Reserve();
    taken = true;
    lock.Release();
  });
  for (int i = 0; i < waitMs && !taken; ++i) VThread::Sleep(1);
  bool result = taken;
  if (!result) return other.detach(), false;
  other.join();
  return true;
}

TEST_F(NamedLock, NamedLockIsRecursiveForItsOwner) {
  VMutex lock(u"recursive");
  VMutex sameName(u"recursive");
  lock.Reserve();
  sameName.Reserve();
  lock.Reserve();

  // Held: another thread waits, and its Release gives nothing back.
  std::atomic<bool> entered{false};
  std::thread waiter([&] {
    lock.Release();
    VMutex::VAutoLock guard(&sameName);
    entered = true;
  });
  VThread::Sleep(30);
  EXPECT_FALSE(entered);
  lock.Release();
  sameName.Release();
  VThread::Sleep(20);
  EXPECT_FALSE(entered);
  lock.Release();
  waiter.join();
  EXPECT_TRUE(entered);
}

TEST_F(NamedLock, NamesAreKeptApartAndNeverLeaveTheLockFolder) {
  VMutex slash(u"a/../b");
  VMutex lookalike(u"a%2F..%2Fb");
  VMutex::VAutoLock guard(&slash);
  EXPECT_TRUE(TakenElsewhere(lookalike, 60000));
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder_)) files += entry.is_regular_file();
  EXPECT_EQ(files, 2);

  setenv("XDG_RUNTIME_DIR", (folder_ + "/missing").c_str(), 1);
  EXPECT_THROW(VMutex(u"x"), VMutex::VInvalidMutex);
}

TEST_F(NamedLock, NamedLockIsSharedWithOtherProcesses) {
  VString name(u"process");
  int toChild[2], toParent[2];
  ASSERT_EQ(pipe(toChild), 0);
  ASSERT_EQ(pipe(toParent), 0);
  // Both sides open the name only after the fork, as two programs would.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    char go;
    if (read(toChild[0], &go, 1) != 1) _exit(1);
    VMutex lock(name);
    lock.Reserve();
    (void)!write(toParent[1], "x", 1);
    lock.Release();
    _exit(0);
  }
  VMutex lock(name);
  lock.Reserve();
  ASSERT_EQ(write(toChild[1], "g", 1), 1);
  pollfd p{toParent[0], POLLIN, 0};
  EXPECT_EQ(poll(&p, 1, 100), 0);
  lock.Release();
  EXPECT_EQ(poll(&p, 1, 60000), 1);
  int status = -1;
  waitpid(child, &status, 0);
  EXPECT_EQ(status, 0);
  for (int fd : {toChild[0], toChild[1], toParent[0], toParent[1]}) close(fd);
}

// Threads that found the lock taken sleep on it; every release must leave
// none of them asleep on a free lock, and no two may hold it at once.
TEST(AnonymousLock, WakesSleepersAndExcludes) {
  VMutex lock;
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  long counted = 0;
  std::atomic<int> started{0};
  lock.Reserve();
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t)
    threads.emplace_back([&] {
      ++started;
      for (int i = 0; i < kRounds; ++i) {
        VMutex::VAutoLock guard(&lock);
        // A plain read and write: a second holder would lose counts.
        const long seen = counted;
        if (i % 1000 == 0) std::this_thread::yield();
        counted = seen + 1;
      }
    });
  while (started < kThreads) std::this_thread::yield();
  // Long enough for all of them to go past the brief wait and sleep.
  VThread::Sleep(20);
  lock.Release();
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(counted, long{kThreads} * kRounds);
  EXPECT_TRUE(TakenElsewhere(lock, 60000));
}

}  // namespace
