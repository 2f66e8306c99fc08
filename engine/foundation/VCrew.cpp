/*
 * Hands out the indices of a round through one atomic counter, from which the caller and the woken
 * helpers draw until it reaches n. busy_ admits one round at a time and lock_ guards the round's
 * fields. The caller leaves only when working_ is back at 0, since job_ points to its own
 * argument.
 */
#include "foundation/VCrew.h"

#include <algorithm>
#include <system_error>
#include <thread>
#include <utility>

namespace {

thread_local bool tOnCrew = false;

}  // namespace

VCrew& VCrew::Get() {
  static VCrew* const crew = new VCrew;
  return *crew;
}

bool VCrew::OnCrew() { return tOnCrew; }

size_t VCrew::Started() {
  std::lock_guard<std::mutex> guard(lock_);
  return started_;
}

void VCrew::Run(size_t n, size_t helpers, const std::function<void(size_t)>& job) {
  if (n > 1 && helpers > 0 && TryRun(n, std::min(helpers, n - 1), job)) return;
  for (size_t i = 0; i < n; ++i) job(i);
}

bool VCrew::TryRun(size_t n, size_t helpers, const std::function<void(size_t)>& job) {
  std::unique_lock<std::mutex> round(busy_, std::try_to_lock);
  if (!round.owns_lock()) return false;
  {
    std::lock_guard<std::mutex> guard(lock_);
    for (; started_ < helpers; ++started_) {
      try {
        std::thread([this] { Serve(); }).detach();
      } catch (const std::system_error&) {
        // With fewer threads than asked for, even none, the caller still runs what is left.
        break;
      }
    }
    job_ = &job;
    n_ = n;
    next_ = 0;
    failed_ = nullptr;
    working_ = wanted_ = std::min(helpers, started_);
    ++round_;
  }
  changed_.notify_all();
  Work(job, n);
  std::unique_lock<std::mutex> guard(lock_);
  done_.wait(guard, [this] { return working_ == 0; });
  job_ = nullptr;
  if (failed_) std::rethrow_exception(std::exchange(failed_, nullptr));
  return true;
}

void VCrew::Work(const std::function<void(size_t)>& job, size_t n) {
  try {
    for (size_t i = next_++; i < n; i = next_++) job(i);
  } catch (...) {
    std::lock_guard<std::mutex> guard(lock_);
    if (!failed_) failed_ = std::current_exception();
    // Nobody draws a valid index after this; jobs already drawn still run.
    next_ = n;
  }
}

void VCrew::Serve() {
  tOnCrew = true;
  uint64_t seen = 0;
  for (;;) {
    const std::function<void(size_t)>* job;
    size_t n;
    {
      std::unique_lock<std::mutex> guard(lock_);
      // The test of seen keeps a helper from joining one round twice.
      changed_.wait(guard, [&] { return round_ != seen && wanted_ > 0; });
      seen = round_;
      --wanted_;
      job = job_;
      n = n_;
    }
    Work(*job, n);
    std::lock_guard<std::mutex> guard(lock_);
    if (--working_ == 0) done_.notify_one();
  }
}
