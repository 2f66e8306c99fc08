/*
 * Shows the assistant's entries as a filterable list and hands the choice to AcceptText, as one
 * code or as a set of ticked codes. Create reads the edit text, fills the rows through SetFilter
 * and selects or ticks what the text names. Typed keys pass through ForwardKey to the edit text,
 * which SetFilter then reads back to rebuild the rows. The ticks live in ticked_, apart from the
 * rows, so a filter that hides a row does not lose its tick. Selecting a row starts the timer that
 * pans its preview, and deselecting it stops that timer.
 */
#include "assistants/VAssistantListBox.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "assistants/VAssistantEntries.h"
#include "assistants/core/VThumbnails.h"
#include "controls/DrawingHelpers.h"
#include "foundation/VRegExp.h"
#include "operators/VConvert.h"

namespace {
// Keys that belong to the edit text even when the event carries no text of its own.
bool IsEditingKey(int key) {
  return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Insert || key == Qt::Key_Delete ||
         key == Qt::Key_Backspace;
}
}  // namespace

VAssistantListBox::VAssistantListBox(VAssistantEntries* entries, bool checkable)
    : checkable_(checkable), entries_(entries) {
  setObjectName(QStringLiteral("VAssistantListBox"));
  setFocusPolicy(Qt::StrongFocus);
  BitmapThumbnails.ScaleOnce(VDpi::X(this));
  FontThumbnails.ScaleOnce(VDpi::X(this));
}

VAssistantListBox::~VAssistantListBox() { StopTimer(); }

bool VAssistantListBox::Create(QWidget* parent) {
  VString text = GetEditText();
  if (!VListBox::Create(parent, -1)) return false;
  const bool hasEntries = entries_ && entries_->GetCount() > 0;
  if (checkable_ && hasEntries) {
    // Reduces the text to what stands between the brackets: "x[a, b]y" gives "a, b". Text without
    // brackets is kept whole, while a single bracket or a wrong order counts as an empty set.
    text = text.Trim();
    const int open = text.Find(u'['), close = text.Find(u']');
    if (open >= 0)
      text = close >= 0 && close > open ? text.Middle(open + 1, close - open - 1) : VString();
    else if (close >= 0)
      text = VString();
    ToList(VString(u"[") + text + u"]", &ticked_);
    // Codes that no entry has are dropped, so they do not return in GetSetText. Going backwards
    // keeps the indexes still to be visited valid after a removal.
    for (int i = ticked_.GetCount() - 1; i >= 0; --i)
      if (entries_->FindCode(ticked_.GetString(i)) < 0) ticked_.Remove(i);
  }
  // The first fill passes the early return in SetFilter because the list has no rows yet. Relayout
  // is left out here.
  SetFilter(VString(), false);
  if (!checkable_ && hasEntries) {
    // Unfiltered, rows and entries share their indexes.
    const int index = entries_->FindCode(text);
    if (index >= 0) SetCurSel(index);
  }
  return true;
}

QSize VAssistantListBox::GetContentSize() const {
  int width = 0, height = 0;
  for (int i = 0; i < GetCount(); ++i) {
    const VAssistantItem* item = GetAssistantItem(i);
    width = std::max(width, item->width);
    height += item->height;
  }
  // The lower bounds give a list without rows a visible size.
  return QSize(std::max(width, VDpi::ScaleX(this, 32)), std::max(height, VDpi::ScaleY(this, 16)));
}

// Rounds the height down to whole rows, measured by the first one: 100 with rows of 32 becomes 96.
QSize VAssistantListBox::FitToRows(QSize size) const {
  if (GetCount() > 0 && GetItem(0)->height > 0) {
    const int row = GetItem(0)->height;
    size.setHeight(size.height() / row * row);
  }
  return size;
}

QSize VAssistantListBox::FitContent(int maxWidth, int maxHeight) const {
  QSize size = GetContentSize();
  const bool scrolls = size.height() > maxHeight;
  if (scrolls) {
    // The scroll bar's width is added before the limit is applied, so the result never exceeds
    // maxWidth. Whole rows matter just when scrolling: 500 of content in at most 200, with rows of
    // 32, gives a height of 192.
    size.rwidth() += style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    size.setHeight(maxHeight);
  }
  size.setWidth(std::min(size.width(), maxWidth));
  return scrolls ? FitToRows(size) : size;
}

int VAssistantListBox::ItemHeight(const VAssistantItem& item) const { return item.Measure(this).height(); }

// The hooks do nothing by themselves. An override of ForwardKey must have changed the edit text by
// the time it returns, because the key handlers read GetEditText straight afterwards.
void VAssistantListBox::Relayout() {}
VString VAssistantListBox::GetEditText() { return VString(); }
void VAssistantListBox::SetEditText(const VString&) {}
void VAssistantListBox::OnFocusChange(bool) {}
void VAssistantListBox::ForwardKey(QKeyEvent*) {}
void VAssistantListBox::AcceptText(const VString&) {}

// Picks the row class by kind and type together. The three preview classes take just the entry, so
// their rows have no check box even when the list is checkable.
std::unique_ptr<VAssistantItem> VAssistantListBox::CreateItem(const VAssistantEntry& entry, bool checkable,
                                                              bool ticked) {
  const VString& kind = entry.Kind;
  const bool constant = kind == VString(u"const") || kind == VString(u"vconst");
  const bool resource = kind == VString(u"resource") || kind == VString(u"vresource");
  if (constant && entry.Type == VString(u"color")) return std::make_unique<VColorAssistantItem>(entry);
  if (resource && entry.Type == VString(u"Resources::Bitmap")) return std::make_unique<VBitmapAssistantItem>(entry);
  if (resource && entry.Type == VString(u"Resources::Font")) return std::make_unique<VFontAssistantItem>(entry);
  return std::make_unique<VAssistantItem>(entry, checkable, ticked);
}

// Rebuilds the rows for the text in place: existing rows are replaced, missing ones added and
// surplus ones deleted. Afterwards the selection moves to the first name starting with the text,
// or else to the match nearest the entry selected before.
void VAssistantListBox::SetFilter(const VString& text, bool relayout) {
  if (!entries_ || entries_->GetCount() == 0) return;
  // An unchanged text costs nothing, except when an empty filter meets an empty list, as at the
  // first fill.
  if (text == filter_ && !(filter_.Length() == 0 && GetCount() == 0)) return;
  filter_ = text;
  const int previous = GetCurSel();
  int center = 0;
  // Must be read before the loop replaces the rows. An entry that is not found counts as index 0.
  if (previous >= 0) center = std::max(entries_->FindCode(GetAssistantItem(previous)->GetCode()), 0);
  const VString pattern = text.LowerCase();
  const bool wildcard = pattern.Find(u'*') >= 0 || pattern.Find(u'?') >= 0;
  const VRegExp expression(pattern);
  int rows = 0, bestRow = -1, bestDistance = 0, prefixRow = -1;
  BeginUpdate();
  for (int j = 0; j < entries_->GetCount(); ++j) {
    const VAssistantEntry* entry = entries_->At(j);
    if (!entry) continue;
    const VString name = entry->Name.LowerCase();
    // Both sides are in lower case, so case does not matter. A pattern with wildcards may also
    // match as plain text.
    const bool match = pattern.Length() == 0 || (wildcard && expression.DoesMatch(name)) || name.Find(pattern) >= 0;
    if (!match) continue;
    std::unique_ptr<VAssistantItem> item = CreateItem(*entry, checkable_, ticked_.IndexOf(entry->Code) >= 0);
    const QSize size = item->Measure(this);
    item->width = size.width();
    if (rows == GetCount())
      AddItem(std::move(item), size.height(), false);
    else
      ReplaceItem(rows, std::move(item), size.height(), false);
    const int distance = std::abs(j - center);
    // The strict comparison lets the earlier entry win a tie: with entry 10 selected and matches
    // at 3, 8 and 12, the distances are 7, 2 and 2, and entry 8 is taken.
    if (bestRow < 0 || distance < bestDistance) {
      bestRow = rows;
      bestDistance = distance;
    }
    if (prefixRow < 0 && !wildcard && pattern.Length() > 0 && name.StartsWith(pattern)) prefixRow = rows;
    ++rows;
  }
  // Deleted from the end, so the rows still to be removed keep their indexes.
  for (int i = GetCount() - 1; i >= rows; --i) DeleteItem(i, false);
  EndUpdate();
  const int target = prefixRow >= 0 ? prefixRow : bestRow;
  // Comes before the selection and the scrolling, so that these work with the layout it leaves
  // behind.
  if (relayout) Relayout();
  // When nothing was selected before, no row is selected here, which leaves the choice to Create.
  // With no match at all the target is -1.
  if (previous != -1 && previous != target) {
    SetCurSel(target);
  } else if (target != -1 && target == GetCurSel()) {
    // The row may hold another entry now.
    StopTimer();
    animating_ = false;
    OnSelectItem(target, GetItem(target));
  }
  ScrollToFill();
  EnsureVisible(target);
  UpdateScrollBars();
  viewport()->update();
}

VString VAssistantListBox::GetSetText() const {
  VString joined;
  for (int i = 0; i < ticked_.GetCount(); ++i) {
    if (i > 0) joined += u", ";
    joined += ticked_.GetString(i);
  }
  if (!entries_) return joined;
  // With nothing ticked, the entries' own text for an empty choice takes the place of the joined
  // codes. Two ticks, a and c, give "a, c" between prefix and suffix.
  if (ticked_.GetCount() == 0) joined = entries_->EmptyChoice;
  return entries_->Prefix + joined + entries_->Suffix;
}

// An index without a row is ignored, so the space key can pass the current selection untested.
void VAssistantListBox::ToggleTicked(int index) {
  if (GetItem(index)) SetItemState(index, GetItemState(index) != 0 ? 0 : 1);
}

// Keys and mouse

bool VAssistantListBox::event(QEvent* event) {
  // Tab is typed text here, not a focus move.
  if (event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab) {
      keyPressEvent(key);
      return true;
    }
  }
  return VListBox::event(event);
}

void VAssistantListBox::keyPressEvent(QKeyEvent* event) {
  const QString text = event->text();
  const int key = event->key();
  // Space and comma are taken before the typing branch, so in a checkable list they never reach
  // the edit text.
  if (checkable_ && text == QStringLiteral(" ")) {
    ToggleTicked(GetCurSel());
    event->accept();
    return;
  }
  if (checkable_ && text == QStringLiteral(",")) {
    // The comma only sets the tick; pressing it again leaves the row ticked, unlike the space key.
    if (GetItem(GetCurSel())) SetItemState(GetCurSel(), 1);
    event->accept();
    return;
  }
  // A checkable list accepts its whole set, another list the selected row's code. If the filter
  // left no rows, the typed text itself is accepted; rows without a selection accept nothing.
  if (key == Qt::Key_Return || key == Qt::Key_Enter) {
    if (checkable_) {
      AcceptText(GetSetText());
    } else if (VAssistantItem* item = GetAssistantItem(GetCurSel())) {
      AcceptText(item->GetCode());
    } else if (GetCount() == 0) {
      AcceptText(GetEditText());
    }
    event->accept();
    return;
  }
  if (key == Qt::Key_Escape) {
    // The first Escape clears the filter and is consumed, and the next one is passed on.
    if (filter_.Length() > 0) {
      SetEditText(VString());
      SetFilter(VString(), true);
      event->accept();
    } else {
      // The popup closes.
      event->ignore();
    }
    return;
  }
  if ((key == Qt::Key_Home || key == Qt::Key_End) && !(event->modifiers() & Qt::ControlModifier)) {
    // The first or the last row, as with Ctrl.
    if (GetCount() > 0) SetCurSel(key == Qt::Key_Home ? 0 : GetCount() - 1);
    event->accept();
    return;
  }
  if (IsEditingKey(key) || (!text.isEmpty() && key != Qt::Key_Escape)) {
    // The edit text must change before the filter reads it. With "co" typed, the key "l" first
    // makes "col", and filtering in the other order would lag one key behind.
    ForwardKey(event);
    SetFilter(GetEditText(), true);
  }
  // OnKeyDown stands first so that the short circuit cannot skip it for keys that were also typed.
  if (OnKeyDown(event) || IsEditingKey(key) || !text.isEmpty())
    event->accept();
  else
    event->ignore();
}

void VAssistantListBox::keyReleaseEvent(QKeyEvent* event) {
  if (IsEditingKey(event->key())) {
    ForwardKey(event);
    // Usually the text is the same as after the key press, and SetFilter then returns at once.
    SetFilter(GetEditText(), true);
    event->accept();
    return;
  }
  VListBox::keyReleaseEvent(event);
}

void VAssistantListBox::mousePressEvent(QMouseEvent* event) {
  if (checkable_ && event->button() == Qt::LeftButton) {
    const QPoint at = event->position().toPoint();
    // The scroll offset turns the viewport position into a position within the row. Unscaled, x
    // from 3 to 14 hits the check box, and such a click does not reach the base class.
    const int x = at.x() + GetHorizontalOffset();
    const int left = VDpi::ScaleX(this, 2);
    const int row = ItemFromPoint(at);
    if (row >= 0 && x > left && x < left + VDpi::ScaleX(this, 13)) {
      ToggleTicked(row);
      event->accept();
      return;
    }
  }
  VListBox::mousePressEvent(event);
}

void VAssistantListBox::OnOpenItem(int index, VListBoxItem* item) {
  if (!item) return;
  if (checkable_)
    ToggleTicked(index);
  else
    AcceptText(static_cast<VAssistantItem*>(item)->GetCode());
}

void VAssistantListBox::OnItemStateChanged(int, VListBoxItem* item) {
  const VString& code = static_cast<VAssistantItem*>(item)->GetCode();
  // Looking the code up first keeps ticked_ free of duplicates. New codes go to the end, so the
  // accepted set follows the order of ticking.
  const int found = ticked_.IndexOf(code);
  if (item->state != 0 && found < 0)
    ticked_.Add(code);
  else if (item->state == 0 && found >= 0)
    ticked_.Remove(found);
}

// Focus, size, drawing

void VAssistantListBox::focusInEvent(QFocusEvent* event) {
  VListBox::focusInEvent(event);
  // The edit text is restored from the filter before the focus change is announced.
  SetEditText(filter_);
  OnFocusChange(true);
}

void VAssistantListBox::focusOutEvent(QFocusEvent* event) {
  OnFocusChange(false);
  VListBox::focusOutEvent(event);
}

void VAssistantListBox::resizeEvent(QResizeEvent* event) {
  VListBox::resizeEvent(event);
  // A smaller viewport could otherwise leave the selected row outside the view.
  EnsureVisible(GetCurSel());
}

void VAssistantListBox::DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) {
  // The cast holds because the rows SetFilter inserts come from CreateItem.
  static_cast<VAssistantItem*>(item)->Draw(painter, this, rect, index, selected);
}

void VAssistantListBox::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorWindow)));
}

// Preview animation

void VAssistantListBox::OnSelectItem(int index, VListBoxItem* item) {
  if (!item) return;
  const QRect row = GetItemRect(index);
  animating_ = static_cast<VAssistantItem*>(item)->StartAnimation(this, row.width(), row.height());
  if (animating_) {
    // Starting from tick 0 makes the first timer event move the preview, since the items skip odd
    // ticks. A timer that already runs is kept.
    tick_ = 0;
    if (timer_ == 0) timer_ = startTimer(AnimationPeriod);
  }
}

void VAssistantListBox::OnDeselectItem(int index, VListBoxItem* item) {
  if (!animating_ || !item) return;
  const QRect row = GetItemRect(index);
  const QRect dirty = static_cast<VAssistantItem*>(item)->StopAnimation(this, row.width(), row.height());
  // The item answers relative to its row, so the area is shifted to the row's place in the
  // viewport.
  if (!dirty.isEmpty()) viewport()->update(dirty.translated(row.topLeft()));
  animating_ = false;
  StopTimer();
}

// A timer_ of 0 means that none runs, which makes repeated calls harmless.
void VAssistantListBox::StopTimer() {
  if (timer_ != 0) killTimer(timer_);
  timer_ = 0;
}

void VAssistantListBox::AnimateStep() {
  const int selected = GetCurSel();
  VAssistantItem* item = GetAssistantItem(selected);
  if (!item) return;
  const QRect row = GetItemRect(selected);
  // The tick advances even when the item returns an empty rectangle, and then nothing is
  // repainted.
  const QRect dirty = item->Animate(this, row.width(), row.height(), tick_++);
  if (!dirty.isEmpty()) viewport()->update(dirty.translated(row.topLeft()));
}

void VAssistantListBox::timerEvent(QTimerEvent* event) {
  if (event->timerId() == timer_ && timer_ != 0) {
    AnimateStep();
    return;
  }
  VListBox::timerEvent(event);
}
