/*
 * Shows the log in three lists under tabs and keeps them in step with the log sink, which calls
 * the bar through its hook. These calls may come from any thread: on the bar's own thread they act
 * at once, from others they are queued to it, since widgets may only be touched there. A set of
 * queued items and a generation number for each list keep late calls from showing messages that
 * were removed or cleared. The third list also has a text filter, and changing it rebuilds that
 * list from the sink. Most methods do nothing once the panel is gone.
 */
#include "windows/VLogBar.h"

#include <algorithm>
#include <vector>

#include <QApplication>
#include <QKeyEvent>
#include <QThread>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"
#include "controls/VSearchEdit.h"
#include "controls/VTabCtrl.h"
#include "foundation/VRegExp.h"
#include "frame/VQtText.h"
#include "windows/VLogBox.h"

VLogBar::VLogBar(VLogSink* sink, QWidget* parent)
    : VDockable(QStringLiteral("VLogBar"), QStringLiteral("Log"), ControlId, parent), sink_(sink) {
  panel_ = new QWidget();
  tabs_ = new VTabCtrl();
  tabs_->Create(QRect(0, 0, 100, 24), panel_, false, TabsId);
  tabs_->AddTab(QStringLiteral(" Main "));
  tabs_->AddTab(QStringLiteral("Search"));
  tabs_->AddTab(QStringLiteral("Debug"));
  for (int list = 0; list < 3; ++list) {
    lists_[list] = new VLogBox(list, sink, panel_);
    lists_[list]->Create(panel_, -1);
    lists_[list]->installEventFilter(this);
  }
  filter_ = new VSearchEdit(QStringLiteral("Filter ..."));
  filter_->Create(QRect(0, 0, 100, 20), panel_, FilterId, true);
  // One timer serves all changes of the filter: each restarts it, so the list is rebuilt once
  // typing pauses.
  filterTimer_.setSingleShot(true);
  connect(&filterTimer_, &QTimer::timeout, this, &VLogBar::RebuildDebug);
  connect(filter_, &VSearchEdit::EditChanged, this, [this](int, QLineEdit*) { OnFilterChanged(); });
  connect(tabs_, &VTabCtrl::currentChanged, this, &VLogBar::ShowTab);
  SetContent(panel_);
  // Content put in place of the panel takes the lists with it: the log
  // then has no window to show its messages in.
  connect(panel_, &QObject::destroyed, this, [this] {
    Unhook();
    hooked_ = false;
    panel_ = nullptr;
  });
  panel_->installEventFilter(this);
  ShowTab(0);
  resize(VDpi::ScaleX(this, 700), VDpi::ScaleY(this, 300));
  // Hooked last, because messages may arrive from other threads from here on and need the lists to
  // be there.
  if (sink_) sink_->Hook(this);
}

VLogBar::~VLogBar() {
  Unhook();
  // The panel goes with the widget base, after this object has stopped being a bar.
  if (panel_) disconnect(panel_, nullptr, this, nullptr);
}

void VLogBar::Unhook() {
  if (sink_ && panel_) {
    sink_->Hook(nullptr);
    // Taking the log lock once waits out a hook call still running elsewhere.
    try {
      sink_->At(0, 0);
    } catch (...) {
      // An empty list still took the lock.
    }
  }
}

void VLogBar::SetLocate(std::function<void(const VLocator*)> locate) {
  for (VLogBox* list : lists_) list->SetLocate(locate);
}

// Without a selected tab the index is negative, and the first list is used.
VLogBox* VLogBar::GetCurrentList() const { return lists_[std::max(0, tabs_->GetCurSel())]; }

bool VLogBar::PassesFilter(const VLogItem* item) const {
  // Runs on whichever thread adds the message, so the filter is copied under its lock and matched
  // outside it.
  VString filter;
  {
    std::lock_guard<std::mutex> lock(filterLock_);
    filter = filterText_;
  }
  if (filter.Length() == 0) return true;
  const VLocator* locator = item->GetLocator();
  // Location and message are matched as one lower-case text, and the filter was lowered when it
  // was stored. The location "Main" with the message "Error 5" gives "main error 5", which the
  // filter "error" finds.
  const VString test = ((locator ? locator->GetLocation() : VString::Empty) + u" " + item->GetMsg()).LowerCase();
  if (filter.Find(u'*') >= 0 || filter.Find(u'?') >= 0) return VRegExp(filter).DoesMatch(test) != 0;
  return test.Find(filter) >= 0;
}

void VLogBar::OnAdd(VLogItem* item, int list) {
  if (list < 0 || list > 2 || !hooked_) return;
  if (list == 2 && !PassesFilter(item)) return;
  if (QThread::currentThread() == thread()) return Deliver(item, list);
  // Read before queueing, so that a clear between now and the delivery shows as a different
  // number.
  const unsigned generation = generation_[list].load();
  {
    std::lock_guard<std::mutex> lock(queuedLock_);
    queued_[list].insert(item);
  }
  QMetaObject::invokeMethod(
      this,
      [this, item, list, generation] {
        // The item is taken out of the set first, even if the generation is outdated, so no entry
        // is left behind. If it is no longer in the set it was removed meanwhile, and the pointer
        // must not be followed.
        if (TakeQueued(item, list) && generation_[list].load() == generation) Deliver(item, list);
      },
      Qt::QueuedConnection);
}

bool VLogBar::TakeQueued(const VLogItem* item, int list) {
  std::lock_guard<std::mutex> lock(queuedLock_);
  return queued_[list].erase(item) > 0;
}

void VLogBar::OnRemove(VLogItem* item, int list) {
  if (list < 0 || list > 2 || !hooked_) return;
  // A message still waiting for its delivery is struck off here, so it never gets a row.
  TakeQueued(item, list);
  if (QThread::currentThread() == thread()) {
    if (panel_) lists_[list]->RemoveMessage(item);
    return;
  }
  // The item is gone by the time the row goes: what the row counted is read now.
  const VLogBox::VCounted counted = VLogBox::CountOf(item);
  QMetaObject::invokeMethod(
      this, [this, item, list, counted] { if (panel_) lists_[list]->RemoveRow(item, counted); },
      Qt::QueuedConnection);
}

void VLogBar::Deliver(VLogItem* item, int list) {
  if (!panel_) return;
  lists_[list]->AppendMessage(item);
  // Only a tab that is not in front is highlighted, and level 0 leaves it as it is.
  if (tabs_->GetCurSel() != list)
    if (const int level = VLogBox::LevelOf(item)) tabs_->HighlightTab(list, level);
}

void VLogBar::OnClear(int list) {
  if (list < 0 || list > 2 || !hooked_) return;
  // Raised at once, on the calling thread. A message queued under generation 4 finds 5 when it
  // arrives and is dropped.
  ++generation_[list];
  if (QThread::currentThread() == thread()) {
    lists_[list]->ClearRows();
    tabs_->HighlightTab(list, 0);
    return;
  }
  QMetaObject::invokeMethod(
      this,
      [this, list] {
        if (!panel_) return;
        lists_[list]->ClearRows();
        tabs_->HighlightTab(list, 0);
      },
      Qt::QueuedConnection);
}

void VLogBar::OnRefresh(int list) {
  if (list < 0 || list > 2 || !hooked_) return;
  if (QThread::currentThread() == thread()) return lists_[list]->StartSummary();
  QMetaObject::invokeMethod(
      this, [this, list] { if (panel_) lists_[list]->StartSummary(); }, Qt::QueuedConnection);
}

void VLogBar::ClearFilter() {
  if (panel_) filter_->Clear();
}

void VLogBar::OnFilterChanged() {
  {
    std::lock_guard<std::mutex> lock(filterLock_);
    filterText_ = ToVString(filter_->GetText()).SimpleTrim().LowerCase();
  }
  filterTimer_.start(FilterDelay);
}

void VLogBar::RebuildDebug() {
  // The rebuild may also be called directly; a pending timer would then only repeat it.
  filterTimer_.stop();
  if (!panel_ || !sink_) return;
  QApplication::setOverrideCursor(Qt::WaitCursor);
  VLogBox* debug = lists_[2];
  debug->BeginUpdate();
  // Outdates the debug messages still queued, as the loop below reads them from the sink again.
  // OnAdd applies the filter and, on this thread, adds the row at once.
  ++generation_[2];
  debug->ClearRows();
  // Messages added meanwhile arrive queued as well; the list shows each once.
  for (int i = 0; i < sink_->GetCount(2); ++i)
    if (VLogItem* item = sink_->At(i, 2)) OnAdd(item, 2);
  debug->EndUpdate();
  QApplication::restoreOverrideCursor();
}

void VLogBar::ShowTab(int tab) {
  if (tab < 0 || tab > 2 || !panel_) return;
  // Changing the selection can call this method again through currentChanged; the comparison ends
  // that second round.
  if (tabs_->GetCurSel() != tab) tabs_->SetCurSel(tab);
  for (int list = 0; list < 3; ++list) {
    lists_[list]->setVisible(list == tab);
    lists_[list]->setEnabled(list == tab);
  }
  filter_->setVisible(tab == 2);
  filter_->setEnabled(tab == 2);
  if (tab == 2) filter_->raise();
  SetFocusChild(lists_[tab]);
  // A hidden bar must not take the focus; the list is only noted as the child to get it.
  if (isVisible()) lists_[tab]->setFocus();
  Layout();
}

void VLogBar::ShowNextMessage() {
  if (panel_) GetCurrentList()->ShowNext();
}
void VLogBar::ShowPreviousMessage() {
  if (panel_) GetCurrentList()->ShowPrevious();
}
bool VLogBar::CanShowNextMessage() const { return panel_ && GetCurrentList()->FindNext() >= 0; }
bool VLogBar::CanShowPreviousMessage() const { return panel_ && GetCurrentList()->FindPrevious() >= 0; }

bool VLogBar::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() != CountPaneId || !panel_) return false;
  // The count is that of the list in front; with no messages the pane stays enabled but empty.
  const int count = GetCurrentList()->GetCount();
  ui.SetText(count > 0 ? QStringLiteral("%1 total").arg(count) : QString());
  ui.Enable(true);
  return true;
}

void VLogBar::resizeEvent(QResizeEvent* event) {
  VDockable::resizeEvent(event);
  Layout();
}

void VLogBar::Layout() {
  if (!panel_) return;
  const QRect inside = panel_->rect();
  // In a panel 300 pixels high at 96 dpi the strip starts at 300 - 46 - 2 + 17 = 269 and reaches
  // the bottom; the lists end at 264.
  const int stripTop = inside.bottom() + 1 - VDpi::ScaleY(this, 3 + 3 + 40) - 2 + VDpi::ScaleY(this, 17);
  tabs_->setGeometry(QRect(QPoint(inside.left(), stripTop), QPoint(inside.right(), inside.bottom())));
  QRect lists(QPoint(inside.left(), inside.top()), QPoint(inside.right(), stripTop - 4 - 1));
  if (!isFloating()) lists.adjust(1, 1, -1, -1);
  for (VLogBox* list : lists_) list->setGeometry(lists);
  const QRect third = tabs_->GetTabRect(2).translated(tabs_->pos());
  const int height = filter_->GetPreferredHeight();
  const int top = third.top() + (third.height() - height) / 2 + (isFloating() ? 1 : 2);
  const int right = inside.right() - (isFloating() ? 4 : 0);
  // Leaves about one tab's width free after the third tab: for a tab from 100 to 149 the filter
  // starts at 198.
  int left = 2 * third.right() - third.left();
  // The arrows of a strip too narrow for its tabs stay uncovered.
  if (tabs_->GetTabsRight() < tabs_->width()) left = std::max(left, tabs_->geometry().right() + 1);
  filter_->setGeometry(QRect(QPoint(left, top), QPoint(right, top + height - 1)));
}

bool VLogBar::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent))
    static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(HelpKeyword);
  return VDockable::event(event);
}

bool VLogBar::eventFilter(QObject* watched, QEvent* event) {
  if (!panel_) return VDockable::eventFilter(watched, event);
  if (event->type() == QEvent::Resize && watched == panel_) Layout();
  if (event->type() != QEvent::KeyPress || !qobject_cast<VLogBox*>(watched))
    return VDockable::eventFilter(watched, event);
  auto* key = static_cast<QKeyEvent*>(event);
  if (key->modifiers() & Qt::ControlModifier && key->key() == Qt::Key_Tab) {
    // Goes round: after the third tab comes the first.
    ShowTab((tabs_->GetCurSel() + 1) % 3);
    return true;
  }
  // The keys below act on the filter, which belongs to the third list only.
  if (watched != lists_[2]) return VDockable::eventFilter(watched, event);
  if (key->key() == Qt::Key_Escape) {
    filter_->Clear();
    return true;
  }
  const QString text = key->text();
  // Typing in the list starts a filter: the first character is put in by hand, and with the focus
  // moved the next ones reach the edit themselves. Keys with Ctrl or Alt are left out, so
  // shortcuts still work.
  if (!text.isEmpty() && text.at(0).isPrint() && !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
    filter_->GetEdit()->setFocus();
    filter_->GetEdit()->insert(text);
    return true;
  }
  return VDockable::eventFilter(watched, event);
}
