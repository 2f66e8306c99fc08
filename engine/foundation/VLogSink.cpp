#include "foundation/VLogSink.h"

#include <vector>

#include "foundation/VMutex.h"
#include "foundation/VStream.h"

namespace {
// Shared by every sink and list. Never destroyed, so a sink that lives until
// the end of the process can still take it.
VMutex& LogLock() {
  static VMutex* const lock = new VMutex();
  return *lock;
}
// Made when the library is loaded rather than on the first message.
[[maybe_unused]] VMutex& loadedLock = LogLock();
}  // namespace

VLogItem::~VLogItem() = default;

const VString& VLogItem::GetLogClass() const { return VString::Empty; }

constinit const VString VLogError::logClass{u"Error"};
constinit const VString VLogFatalError::logClass{u"Fatal error"};
constinit const VString VLogFound::logClass{u"Found"};
constinit const VString VLogInformation::logClass{u"Information"};
constinit const VString VLogInternal::logClass{u"Internal"};
constinit const VString VLogRuntime::logClass{u"Runtime"};
constinit const VString VLogSuccess::logClass{u"Success"};
constinit const VString VLogTrace::logClass{u"Trace"};
constinit const VString VLogWarning::logClass{u"Warning"};
constinit const VString VLogWelcome::logClass{u"Welcome"};

VLogItem* VLogList::At(int index) const {
  VMutex::VAutoLock lock(&LogLock());
  return static_cast<VLogItem*>(VList::At(index));
}

void VLogList::Print(VStream* stream) const {
  for (int i = 0;; ++i) {
    VString line;
    {
      // The line is made under the lock: another thread may clear the list
      // as soon as it is released.
      VMutex::VAutoLock lock(&LogLock());
      if (i >= GetCount()) break;
      const VLogItem* item = static_cast<const VLogItem*>(VList::At(i));
      line = u"[" + item->GetTimestamp().Format(VDate::DefaultFormat) + u"] " + item->GetLogClass() + u" ";
      if (const VLocator* locator = item->GetLocator())
        line += locator->GetLocation() + u" : ";
      else
        line += u": ";
      line += item->GetMsg() + u"\n";
    }
    stream->WriteString(line);
  }
}

int VLogList::Compare(const VItem* a, const VItem* b) const {
  return static_cast<const VLogItem*>(a)->GetTimestamp().Compare(static_cast<const VLogItem*>(b)->GetTimestamp());
}

VLogSink* VLogSink::TheLog = nullptr;

VLogSink::VLogSink() { TheLog = this; }

VLogSink::~VLogSink() {
  for (int list = 0; list < 3; ++list) {
    VMutex::VAutoLock lock(&LogLock());
    if (VLogHook* hook = hook_.load()) hook->OnClear(list);
    lists_[list].DeleteAll();
  }
  if (TheLog == this) TheLog = nullptr;
}

int VLogSink::Add(VLogItem* item, int list) {
  VMutex::VAutoLock lock(&LogLock());
  if (!IsList(list)) {
    if (dynamic_cast<VLogFound*>(item))
      list = 1;
    else if (dynamic_cast<VLogTrace*>(item))
      list = 2;
    else
      list = 0;
  }
  int index = lists_[list].Add(item);
  if (VLogHook* hook = hook_.load()) {
    hook->OnAdd(item, list);
    if (locks_[list] == 0) hook->OnRefresh(list);
  }
  return index;
}

VLogItem* VLogSink::At(int index, int list) const { return IsList(list) ? lists_[list].At(index) : nullptr; }

int VLogSink::GetCount(int list) const {
  if (!IsList(list)) return 0;
  // Read under the lock as At is: workers add while the window counts.
  VMutex::VAutoLock lock(&LogLock());
  return lists_[list].GetCount();
}

void VLogSink::Clear(int list) {
  if (!IsList(list)) return;
  VMutex::VAutoLock lock(&LogLock());
  if (VLogHook* hook = hook_.load()) hook->OnClear(list);
  lists_[list].DeleteAll();
}

int VLogSink::Remove(int list, const std::function<bool(const VLogItem*)>& match) {
  if (!IsList(list)) return 0;
  VMutex::VAutoLock lock(&LogLock());
  VLogHook* hook = hook_.load();
  int removed = 0;
  for (int i = lists_[list].GetCount() - 1; i >= 0; --i) {
    auto* item = static_cast<VLogItem*>(lists_[list].VList::At(i));
    if (!match(item)) continue;
    // The log window holds the items it shows: it lets go before the item is deleted.
    if (hook) hook->OnRemove(item, list);
    lists_[list].Delete(i);
    ++removed;
  }
  return removed;
}

void VLogSink::Lock(int list) {
  if (!IsList(list)) return;
  if (locks_[list]++ == 0) Clear(list);
}

void VLogSink::Unlock(int list) {
  if (!IsList(list)) return;
  if (--locks_[list] == 0) {
    if (VLogHook* hook = hook_.load()) hook->OnRefresh(list);
  }
}

void VLogSink::Print(VStream* stream, int list) const {
  if (IsList(list)) lists_[list].Print(stream);
}

void VLogSink::MoveTo(VLogSink* target) {
  for (int list = 0; list < 3; ++list) {
    std::vector<VLogItem*> items;
    {
      VMutex::VAutoLock lock(&LogLock());
      // VLogList::At would take the lock again.
      for (int i = 0; i < lists_[list].GetCount(); ++i)
        items.push_back(static_cast<VLogItem*>(lists_[list].VList::At(i)));
      lists_[list].RemoveAll();
    }
    for (VLogItem* item : items) {
      item->Restamp();
      if (target)
        target->Add(item, list);
      else
        delete item;
    }
  }
}
