#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <unordered_set>

#include <QTimer>

#include "foundation/VLogSink.h"
#include "frame/VCommandTarget.h"
#include "frame/VDockable.h"
#include "frame/VFramePanels.h"

class VLogBox;
class VSearchEdit;
class VTabCtrl;

// The log window: the studio log's three lists on the tabs " Main ",
// "Search" and "Debug", the Debug filter box, and the log's one hook.
//
// The hook is called with the log lock held on whatever thread adds. Off the
// GUI thread it only queues the row: waiting for the GUI thread there would
// deadlock with a GUI thread that waits for the log lock. A list's
// generation, raised by every clear, drops rows queued before the clear; a
// removed item's queued row is dropped by its address.
class VLogBar : public VDockable, public VLogHook, public VLogBarIfc, public VCommandTarget {
  Q_OBJECT

public:
  static constexpr int ControlId = 59522;
  static constexpr int TabsId = 4587, FilterId = 4588;
  static constexpr int FilterDelay = 350;
  static constexpr int CountPaneId = 32817;

  VLogBar(VLogSink* sink, QWidget* parent = nullptr);
  ~VLogBar() override;

  void OnAdd(VLogItem* item, int list) override;
  void OnRemove(VLogItem* item, int list) override;
  void OnClear(int list) override;
  void OnRefresh(int list) override;

  void ShowMainLog() override { ShowTab(0); }
  void ShowSearchLog() override { ShowTab(1); }
  void ClearFilter() override;
  void ShowNextMessage() override;
  void ShowPreviousMessage() override;
  bool CanShowNextMessage() const override;
  bool CanShowPreviousMessage() const override;

  bool OnUpdateCommand(VCmdUI& ui) override;

  void ShowTab(int tab);
  VLogBox* GetList(int list) const { return lists_[list]; }
  VLogBox* GetCurrentList() const;
  VTabCtrl* GetTabs() const { return tabs_; }
  VSearchEdit* GetFilter() const { return filter_; }
  QTimer& GetFilterTimer() { return filterTimer_; }
  // Where inspected messages are opened.
  void SetLocate(std::function<void(const VLocator*)> locate);
  // Whether the Debug filter lets the message through.
  bool PassesFilter(const VLogItem* item) const;
  // Rows of the Debug list afresh from the log, through the filter.
  void RebuildDebug();

  static constexpr const char16_t* HelpKeyword = u"Log Window";

protected:
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void Deliver(VLogItem* item, int list);
  // Whether the item's row was still queued; it is not any more.
  bool TakeQueued(const VLogItem* item, int list);
  void Unhook();
  void OnFilterChanged();
  void Layout();

  VLogSink* sink_;
  QWidget* panel_;
  VTabCtrl* tabs_;
  VLogBox* lists_[3];
  VSearchEdit* filter_;
  QTimer filterTimer_;
  // Read on the adding thread.
  mutable std::mutex filterLock_;
  VString filterText_;
  std::atomic<unsigned> generation_[3] = {0, 0, 0};
  // Items whose rows are queued from other threads.
  std::mutex queuedLock_;
  std::unordered_set<const VLogItem*> queued_[3];
  // Read by the hook on the adding thread; the panel itself only on the GUI thread.
  std::atomic<bool> hooked_{true};
};
