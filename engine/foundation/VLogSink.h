#pragma once

#include <atomic>
#include <functional>
#include <memory>

#include "foundation/VDate.h"
#include "foundation/VList.h"
#include "foundation/VLocator.h"
#include "foundation/VString.h"

class VStream;

// One message of the log, stamped when it is made. The item owns its locator
// (which may be null) from construction on.
class VLogItem : public VItem {
public:
  explicit VLogItem(const VString& msg, VLocator* locator = nullptr) : msg_(msg), locator_(locator) {}
  VLogItem(const VLogItem&) = delete;
  VLogItem& operator=(const VLogItem&) = delete;
  ~VLogItem() override;

  virtual const VString& GetLogClass() const;

  const VString& GetMsg() const { return msg_; }
  const VDate& GetTimestamp() const { return timestamp_; }
  VLocator* GetLocator() const { return locator_.get(); }
  int GetChecked() const { return checked_; }
  void SetChecked(int checked) { checked_ = checked; }
  // Stamps the item anew, as if it were made now.
  void Restamp() { timestamp_ = VDate(); }

private:
  VString msg_;
  VDate timestamp_;
  std::unique_ptr<VLocator> locator_;
  int checked_ = 0;
};

#define V_LOG_ITEM_KIND(VName)                                                          \
  class VName : public VLogItem {                                                       \
  public:                                                                               \
    static const VString logClass;                                                      \
    explicit VName(const VString& msg, VLocator* locator = nullptr) : VLogItem(msg, locator) {} \
    const VString& GetLogClass() const override { return logClass; }                    \
  }

V_LOG_ITEM_KIND(VLogError);
V_LOG_ITEM_KIND(VLogFatalError);
V_LOG_ITEM_KIND(VLogFound);
V_LOG_ITEM_KIND(VLogInformation);
V_LOG_ITEM_KIND(VLogInternal);
V_LOG_ITEM_KIND(VLogRuntime);
V_LOG_ITEM_KIND(VLogSuccess);
V_LOG_ITEM_KIND(VLogTrace);
V_LOG_ITEM_KIND(VLogWarning);

#undef V_LOG_ITEM_KIND

// A greeting points nowhere.
class VLogWelcome : public VLogItem {
public:
  static const VString logClass;
  explicit VLogWelcome(const VString& msg) : VLogItem(msg) {}
  const VString& GetLogClass() const override { return logClass; }
};

// Log items in the order they were made, whatever order they were added in.
class VLogList : public VList {
public:
  VLogList() : VList(0) {}

  // Under the log lock.
  VLogItem* At(int index) const;
  // One line per item: "[date] class location : message" or, without a
  // locator, "[date] class : message".
  void Print(VStream* stream) const;

protected:
  int Compare(const VItem* a, const VItem* b) const override;
};

// The observer of the log (the studio's log window). It is called with the
// log lock held, from whatever thread adds or clears, so it must not call
// back into Add, Clear or At of the sink.
class VLogHook {
public:
  virtual void OnAdd(VLogItem* item, int list) = 0;
  // The item is about to be deleted; the others stay as they are.
  virtual void OnRemove(VLogItem* item, int list) = 0;
  // The list is about to be emptied.
  virtual void OnClear(int list) = 0;
  virtual void OnRefresh(int list) = 0;

protected:
  ~VLogHook() = default;
};

// The log of the process: list 0 holds messages, 1 search results, 2 traces.
// The sink owns every item added to it.
class VLogSink {
public:
  // The sink of the process; set by the constructor.
  static VLogSink* TheLog;

  VLogSink();
  // A sink that gathers items for a later MoveTo; it never becomes TheLog.
  struct VGathering {};
  explicit VLogSink(VGathering) {}
  ~VLogSink();
  VLogSink(const VLogSink&) = delete;
  VLogSink& operator=(const VLogSink&) = delete;

  // Takes the item on success and returns its index. A list number outside 0
  // to 2 chooses the list by the item's kind.
  int Add(VLogItem* item, int list);
  // Null for a list number outside 0 to 2.
  VLogItem* At(int index, int list) const;
  int GetCount(int list) const;
  void Clear(int list);
  // Deletes the items of the list that match, each seen by the hook before it
  // goes. Gives the number deleted.
  int Remove(int list, const std::function<bool(const VLogItem*)>& match);
  // The first Lock starts the list afresh; while locked, adding asks for no redraw.
  void Lock(int list);
  void Unlock(int list);
  void Hook(VLogHook* hook) { hook_.store(hook); }
  void Print(VStream* stream, int list) const;
  // Hands every item to target (deletes it without one), each list in the
  // order its items were added, stamped anew so that in target they follow
  // what it holds already.
  void MoveTo(VLogSink* target);

private:
  static bool IsList(int list) { return list >= 0 && list < 3; }

  VLogList lists_[3];
  std::atomic<VLogHook*> hook_{nullptr};
  std::atomic<int> locks_[3] = {0, 0, 0};
};
