#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>

// Threads kept for the process that share a round of independent jobs with
// the thread that gives it, as a large project's units are read apart.
// Started at the first round that wants them, each then waits for the
// next. One round at a time: a caller that finds the crew busy (a second
// thread, or a job that gives a round of its own) runs its jobs alone.
class VCrew {
public:
  // The one crew. Never destroyed: its threads wait on it until the
  // process ends.
  static VCrew& Get();

  // Runs job(i) for each i below n on the calling thread and on up to
  // `helpers` of the crew's; the first exception a job throws is thrown
  // here once the round ends, and leaves the jobs not yet started undone.
  void Run(size_t n, size_t helpers, const std::function<void(size_t)>& job);

  // Whether the calling thread is one of the crew's.
  static bool OnCrew();

  // How many threads of the crew were started.
  size_t Started();

private:
  VCrew() = default;
  bool TryRun(size_t n, size_t helpers, const std::function<void(size_t)>& job);
  void Work(const std::function<void(size_t)>& job, size_t n);
  void Serve();

  std::mutex busy_;
  std::mutex lock_;
  std::condition_variable changed_, done_;
  const std::function<void(size_t)>* job_ = nullptr;
  size_t n_ = 0;
  std::atomic<size_t> next_{0};
  std::exception_ptr failed_;
  size_t started_ = 0, working_ = 0, wanted_ = 0;
  uint64_t round_ = 0;
};
