/*
 * Runs one CLUT generation on the worker and hands its outcome to other threads. Start lets Run
 * go; Run publishes the result and the end under the mutex that Wait sleeps on, while pollers read
 * the atomics without it.
 */
#include "imaging/VClutThread.h"

VClutThread::VClutThread(VLogSink* sink, const VFile& statisticFile, const std::vector<uint32_t>& reservedColors,
                         VClutStrategy strategy, int free, const VFile& clutFile)
    : converter_(sink),
      statisticFile_(statisticFile),
      reservedColors_(reservedColors),
      strategy_(strategy),
      free_(free),
      clutFile_(clutFile) {}

VClutThread::~VClutThread() {
  // The base joins only after the members are gone, which Run still uses.
  Cancel();
  Wait();
}

void VClutThread::Start() {
  {
    std::lock_guard lock(mutex_);
    if (started_) return;
    started_ = true;
  }
  Resume();
}

void VClutThread::Wait() {
  std::unique_lock lock(mutex_);
  finished_.wait(lock, [this] { return !started_ || done_.load(std::memory_order_acquire); });
}

void VClutThread::Run() {
  int result = 0;
  try {
    if (converter_.ReadStatisticFile(statisticFile_)) {
      for (uint32_t color : reservedColors_)
        converter_.ReserveColor(color & 0xFF, color >> 8 & 0xFF, color >> 16 & 0xFF, color >> 24);
      result = converter_.Convert(strategy_, free_) && converter_.WriteClutFile(clutFile_);
    }
  } catch (...) {
    // Nothing may leave a thread; the result stays 0.
  }
  // Taking the mutex keeps the end from slipping between the check in Wait and its sleep, which
  // would lose the notification.
  std::lock_guard lock(mutex_);
  // Stored before done_, so whoever sees done_ set also reads the final result.
  result_.store(result, std::memory_order_release);
  done_.store(1, std::memory_order_release);
  finished_.notify_all();
}
