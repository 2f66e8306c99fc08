#pragma once

#include <atomic>
#include <mutex>

#include "foundation/VString.h"
#include "foundation/VStringVector.h"
#include "foundation/VThread.h"

class VBuilder;
class VLogItem;
class VLogSink;
class VStorage;

// Builds the given profiles one after another on a thread of its own and
// reports only through the log. The GUI thread starts it, polls IsDone and
// may Stop it; the project must not change while it runs.
class VBuilderMgr : public VThread {
public:
  static const VString MsgNoProfiles;
  static const VString MsgAborted;
  static const VString MsgNothingWritten;

  VBuilderMgr(VStorage* storage, const VStringVector& profiles, VLogSink* sink);
  // Stops the build and waits for the thread.
  ~VBuilderMgr() override;

  void Start() { Resume(); }
  // Returns at once; the build ends at its next check.
  void Stop();
  int IsDone() const { return done_.load(); }

protected:
  void Run() override;
  // The steps of one profile; 0 after the first that failed.
  int Build(VBuilder* builder);
  void Log(VLogItem* item);

private:
  void SetCurrent(VBuilder* builder);

  VStorage* storage_;
  VLogSink* sink_;
  // Reached by Stop only under the lock, so that it never meets a builder
  // that Run is deleting.
  VBuilder* current_ = nullptr;
  std::mutex currentLock_;
  std::atomic<int> cancel_{0};
  std::atomic<int> done_{0};
  VStringVector profiles_;
};
