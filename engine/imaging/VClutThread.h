#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <vector>

#include "foundation/VFile.h"
#include "foundation/VThread.h"
#include "imaging/VClutConverter.h"

class VLogSink;

// One CLUT generation on a worker thread: reads the colour statistic,
// reserves the wanted colours, converts and writes the CLUT file. The
// studio polls IsDone from its GUI thread and may Cancel meanwhile; the
// converter's messages go to the sink, which takes items from any thread.
class VClutThread : public VThread {
public:
  // Colours are pixel words (red in bits 0 to 7, alpha in 24 to 31).
  VClutThread(VLogSink* sink, const VFile& statisticFile, const std::vector<uint32_t>& reservedColors,
              VClutStrategy strategy, int free, const VFile& clutFile);
  // Cancels a running generation and waits for it.
  ~VClutThread() override;

  // Lets the generation run; call once.
  void Start();
  void Cancel() { converter_.Cancel(); }
  int IsDone() const { return done_.load(std::memory_order_acquire); }
  // Blocks until the generation has ended; at once when it never started.
  void Wait();
  // 1 when the CLUT file was written; valid once IsDone.
  int GetResult() const { return result_.load(std::memory_order_acquire); }

protected:
  void Run() override;

private:
  VClutConverter converter_;
  VFile statisticFile_;
  std::vector<uint32_t> reservedColors_;
  VClutStrategy strategy_;
  int free_;
  VFile clutFile_;
  std::mutex mutex_;
  std::condition_variable finished_;
  bool started_ = false;
  std::atomic<int> done_{0};
  std::atomic<int> result_{0};
};
