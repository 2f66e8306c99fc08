/*
 * Keeps the rows of one log list and paints them. Messages enter through AppendMessage, which adds
 * a row and raises the running error and warning counts; AppendSummary later moves those counts
 * into a red row and starts again from zero. A batch is therefore the run of message rows above
 * its summary row, and RemoveRow depends on that layout to find the counts to lower. shown_ holds
 * the addresses of the messages that have rows. newestShown_ is renewed after each change of rows,
 * so that a resize knows whether to bring the last row back into view.
 */
#include "windows/VLogBox.h"

#include <algorithm>
#include <set>

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "foundation/VLogSink.h"
#include "foundation/VStream.h"
#include "frame/VPrompter.h"
#include "frame/VQtText.h"

namespace {
constexpr QColor SummaryRed(240, 0, 0);
// An accented capital and a letter with a descender, so that the measured height has room for
// both.
const char16_t HeaderProbe[] = u"\u00C4Yy";

QColor Sys(const QWidget* widget, VSysColor which) { return ToQColor(GetSysColor(widget, which)); }

QFont LogFont() {
  QFont font(QStringLiteral("Segoe UI"));
  font.setPointSize(9);
  font.setWeight(QFont::Normal);
  return font;
}
}  // namespace

VLogBox::VLogBox(int listNumber, VLogSink* sink, QWidget* parent)
    : VListBox(parent), listNumber_(listNumber), sink_(sink), icons_(QStringLiteral(":/pictures/131.png")),
      headerFont_(LogFont()), messageFont_(LogFont()) {
  // StartSummary restarts a running timer, so while starts keep coming less than 250 ms apart the
  // batch stays open and gets a single summary.
  summary_.setSingleShot(true);
  connect(&summary_, &QTimer::timeout, this, &VLogBox::AppendSummary);
  setFocusPolicy(Qt::StrongFocus);
}

// The first cast that matches wins, so a kind that derives from another has to be tested before
// it. A kind that matches nothing shares position 0 with the welcome message.
int VLogBox::IconOf(const VLogItem* m) {
  if (dynamic_cast<const VLogWelcome*>(m)) return 0;
  if (dynamic_cast<const VLogFatalError*>(m)) return 1;
  if (dynamic_cast<const VLogError*>(m)) return 2;
  if (dynamic_cast<const VLogWarning*>(m)) return 3;
  if (dynamic_cast<const VLogSuccess*>(m)) return 4;
  if (dynamic_cast<const VLogInformation*>(m)) return 5;
  if (dynamic_cast<const VLogInternal*>(m)) return 6;
  if (dynamic_cast<const VLogTrace*>(m)) return 7;
  if (dynamic_cast<const VLogFound*>(m)) return 8;
  if (dynamic_cast<const VLogRuntime*>(m)) return 9;
  return 0;
}

// The table is indexed by icon position, so its order must change together with IconOf: a warning
// has icon 3 and gets level 4, an error has icon 2 and gets level 5.
int VLogBox::LevelOf(const VLogItem* m) {
  static constexpr int levels[IconCount] = {0, 5, 5, 4, 1, 2, 5, 3, 0, 5};
  return levels[IconOf(m)];
}

// Three margins of 6 lie left of the icon, between icon and text, and right of the text. DrawItem
// lays out the same margins; if the two differ, text wraps at another width than it was measured
// for. Unscaled, a 400 pixel viewport with a 32 pixel icon leaves 400 - 18 - 32 = 350.
int VLogBox::TextWidth() const {
  const int icon = icons_.isNull() ? 32 : icons_.width() / IconCount;
  return viewport()->width() - 3 * VDpi::ScaleX(this, 6) - VDpi::ScaleX(this, icon);
}

// The row takes the taller of two columns: 2 above the header, the header, the text and 4 below,
// or the icon with 4 to spare. Unscaled, a header of 15 and a text of 30 give 51 against 36 for a
// 32 pixel icon, so the row is 51 high. DrawItem uses the same 2 and 4.
int VLogBox::MeasureMessage(const VLogItem* message) const {
  const QFontMetrics header(headerFont_);
  // A long name or path breaks inside itself where it meets the edge.
  const int textHeight = GetWrappedTextHeight(messageFont_, ToQString(message->GetMsg().SimpleTrim()), TextWidth());
  const int headerHeight = header.boundingRect(QString::fromUtf16(HeaderProbe)).height();
  const int iconHeight = VDpi::ScaleY(this, icons_.isNull() ? 32 : icons_.height());
  return std::max(VDpi::ScaleY(this, 4 + 2) + headerHeight + textHeight, iconHeight + VDpi::ScaleY(this, 4));
}

// From top to bottom: a gap of 6, the red line of 2, a gap of 2, the text, and 6 below. DrawItem
// therefore starts the text at 10.
int VLogBox::MeasureSummary() const {
  return VDpi::ScaleY(this, 6 + 6 + 2 + 2) + QFontMetrics(headerFont_).boundingRect(QString::fromUtf16(HeaderProbe)).height();
}

// The casts need a live message. A caller whose message may be deleted has to get the kind earlier
// and hand it to RemoveRow.
VLogBox::VCounted VLogBox::CountOf(const VLogItem* message) {
  if (dynamic_cast<const VLogError*>(message) || dynamic_cast<const VLogFatalError*>(message)) return CountedError;
  return dynamic_cast<const VLogWarning*>(message) ? CountedWarning : CountedNone;
}

void VLogBox::WithoutRepeats(VLogSink* sink, const std::function<void()>& work) {
  if (!sink) {
    work();
    return;
  }
  // The same diagnostic has the same kind, text and place.
  const auto key = [](const VLogItem* item) {
    const VLocator* at = item->GetLocator();
    return ToQString(item->GetLogClass()) + u'\n' + ToQString(item->GetMsg()) + u'\n' +
           (at ? ToQString(at->GetLocation()) : QString());
  };
  // Old items are told by address, repeats by key. If an error was listed before and the work adds
  // it twice more, both new ones go; an error the work itself introduces twice keeps both rows,
  // because its key is not in listed.
  std::set<const VLogItem*> before;
  std::set<QString> listed;
  for (int i = 0; i < sink->GetCount(0); ++i) {
    const VLogItem* item = sink->At(i, 0);
    before.insert(item);
    if (CountOf(item) != CountedNone) listed.insert(key(item));
  }
  work();
  if (listed.empty()) return;
  sink->Remove(0, [&](const VLogItem* item) {
    return !before.count(item) && CountOf(item) != CountedNone && listed.count(key(item));
  });
}

void VLogBox::AppendMessage(VLogItem* message) {
  // Leaves before anything is counted, so a message that arrives twice does not raise the batch's
  // counts twice.
  if (!shown_.insert(message).second) return;
  // Dropping the selection lets the new row scroll into view below. While Inspect runs the
  // selection stays, and messages logged by opening a place do not move the list away from the
  // inspected row.
  if (inspecting_ <= 0) SetCurSel(-1);
  const int index = AddItem(std::make_unique<VItem>(message, VString::Empty, 0), MeasureMessage(message));
  const VCounted counted = CountOf(message);
  errors_ += counted == CountedError;
  warnings_ += counted == CountedWarning;
  if (index >= 0 && GetCurSel() < 0) EnsureVisible(index);
  newestShown_ = IsNewestShown();
  viewport()->update();
}

void VLogBox::ClearRows() {
  DeleteAll();
  // These are bare addresses: one left behind would refuse a later message that happens to be
  // allocated at the same place.
  shown_.clear();
  newestShown_ = true;
  viewport()->update();
}

void VLogBox::RemoveRow(const VLogItem* message, VCounted counted) {
  if (!shown_.erase(message)) return;
  int row = 0;
  while (row < GetCount() && GetLogItem(row)->message != message) ++row;
  if (row == GetCount()) return;
  DeleteItem(row);
  newestShown_ = IsNewestShown();
  // After the deletion this index holds the row that followed, and the next row without a message
  // is the batch's summary. With an error, a warning and their summary, removing the error leaves
  // the warning at 0 and the summary at 1, which then reads "0 error(s), 1 warning(s)"; removing
  // the warning too deletes the summary.
  int summary = row;
  while (summary < GetCount() && GetLogItem(summary)->message) ++summary;
  if (summary == GetCount()) {
    // Still in the batch that no summary counts yet.
    if (counted == CountedError) errors_ = std::max(0, errors_ - 1);
    if (counted == CountedWarning) warnings_ = std::max(0, warnings_ - 1);
    return;
  }
  // The summary keeps its own counts: the other rows' messages may be gone too.
  VItem* sum = GetLogItem(summary);
  if (counted == CountedError) sum->errors = std::max(0, sum->errors - 1);
  if (counted == CountedWarning) sum->warnings = std::max(0, sum->warnings - 1);
  if (sum->errors == 0 && sum->warnings == 0) {
    DeleteItem(summary);
  } else {
    sum->text = ToVString(QString::fromLatin1(SummaryFormat).arg(sum->errors).arg(sum->warnings));
    RedrawItems(summary, summary);
  }
  viewport()->update();
}

void VLogBox::AppendSummary() {
  summary_.stop();
  if (errors_ == 0 && warnings_ == 0) return;
  const VString text = ToVString(QString::fromLatin1(SummaryFormat).arg(errors_).arg(warnings_));
  if (GetCurSel() >= 0 && GetCurSel() == GetCount() - 1) SetCurSel(-1);
  auto row = std::make_unique<VItem>(nullptr, text, 0);
  row->errors = errors_;
  row->warnings = warnings_;
  const int index = AddItem(std::move(row), MeasureSummary());
  EnsureVisible(index);
  // The list scrolls by whole rows: where the summary and the message above
  // it do not both fit, the message stays in view, the summary below it as
  // far as it goes. A summary alone says nothing of what went wrong.
  if (index > 0 && GetLogItem(index - 1)->message && !IsItemFullyVisible(index - 1)) EnsureVisible(index - 1);
  newestShown_ = IsNewestShown();
  // From here on the batch's counts live in its summary row, where RemoveRow lowers them.
  errors_ = warnings_ = 0;
  Beep();
}

void VLogBox::Beep() { VPrompter::Current().Beep(); }

// Takes indexes outside the list too: -1 for no selection, or row 0 of an empty list, simply gives
// false.
bool VLogBox::IsLocatable(int index, bool uninspected) const {
  const VItem* row = index >= 0 && index < GetCount() ? GetLogItem(index) : nullptr;
  if (!row || !row->message || !row->message->GetLocator()) return false;
  return !uninspected || row->message->GetChecked() == 0;
}

// The message is marked as inspected before its place is opened, and also when it has no place and
// only a beep follows.
void VLogBox::Inspect() {
  const int sel = GetCurSel();
  VItem* row = sel >= 0 ? GetLogItem(sel) : nullptr;
  if (row && row->message && row->message->GetChecked() == 0) {
    row->message->SetChecked(1);
    RedrawItems(sel, sel);
  }
  // AppendMessage reads this to keep the selection while locate_ runs. It is a count rather than a
  // flag, so nested calls work.
  ++inspecting_;
  try {
    if (row && row->message && row->message->GetLocator() && locate_)
      locate_(row->message->GetLocator());
    else
      Beep();
  } catch (...) {
    // A place that cannot be opened leaves the log as it was.
  }
  // Reached after an exception too, since the catch swallows it; otherwise new messages would no
  // longer drop the selection.
  --inspecting_;
}

void VLogBox::ToggleInspected() {
  const int sel = GetCurSel();
  VItem* row = sel >= 0 ? GetLogItem(sel) : nullptr;
  if (!row || !row->message) return;
  row->message->SetChecked(row->message->GetChecked() ? 0 : 1);
  RedrawItems(sel, sel);
}

// The starting row counts only while it is not inspected, later rows count either way. With three
// locatable, uninspected rows and no selection, the first call gives 0; once that row is selected
// and inspected, the next call gives 1. After the last row the result is -1, without wrapping
// round.
int VLogBox::FindNext() const {
  const int s = GetCurSel();
  const int i = s < 0 ? 0 : s;
  if (IsLocatable(i, true)) return i;
  for (int j = i + 1; j < GetCount(); ++j)
    if (IsLocatable(j, false)) return j;
  return -1;
}

// The mirror of FindNext, except that without a selection there is no starting point and the
// result is -1.
int VLogBox::FindPrevious() const {
  const int s = GetCurSel();
  if (s < 0) return -1;
  const int n = std::min(s, GetCount() - 1);
  if (IsLocatable(n, true)) return n;
  for (int j = n - 1; j >= 0; --j)
    if (IsLocatable(j, false)) return j;
  return -1;
}

void VLogBox::ShowNext() {
  if (const int i = FindNext(); i >= 0) {
    // Inspect works on the current selection, so the row must be selected first.
    SetCurSel(i);
    Inspect();
  }
}

void VLogBox::ShowPrevious() {
  if (const int i = FindPrevious(); i >= 0) {
    SetCurSel(i);
    Inspect();
  }
}

void VLogBox::Copy() {
  VMemoryStream unicode(4096);
  // The text comes from the sink and not from the rows, as UTF-16. GetSize counts bytes, hence the
  // halving below: 10 bytes are 5 units.
  sink_->Print(&unicode, listNumber_);
  const auto* units = static_cast<const char16_t*>(unicode.GetMemory());
  QApplication::clipboard()->setText(QString::fromUtf16(units, unicode.GetSize() / 2));
}

void VLogBox::ClearLog() {
  QApplication::setOverrideCursor(Qt::WaitCursor);
  sink_->Clear(listNumber_);
  // Summary rows belong to no message; they go with the list.
  ClearRows();
  QApplication::restoreOverrideCursor();
}

bool VLogBox::IsCommandEnabled(int id) const {
  const int sel = GetCurSel();
  switch (id) {
    case CmdInspect: return IsLocatable(sel, false);
    case CmdNext: return FindNext() >= 0;
    case CmdPrevious: return FindPrevious() >= 0;
    // The test of sel comes first so that row -1 is never looked up. A summary row has no message
    // to sign.
    case CmdSign: return sel >= 0 && GetLogItem(sel)->message;
    case CmdCopy:
    case CmdClear: return GetCount() > 0;
    default: return false;
  }
}

// The result says whether the id belongs to this list, not whether anything happened: CmdNext
// returns true even where no further row is found.
bool VLogBox::RunCommand(int id) {
  switch (id) {
    case CmdInspect: Inspect(); return true;
    case CmdNext: ShowNext(); return true;
    case CmdPrevious: ShowPrevious(); return true;
    case CmdSign: ToggleInspected(); return true;
    case CmdCopy: Copy(); return true;
    case CmdClear: ClearLog(); return true;
    default: return false;
  }
}

bool VLogBox::OnUpdateCommand(VCmdUI& ui) {
  // Editing and restacking mean nothing in a log list.
  static constexpr int disabled[] = {57635, 32798, 57637, 32879, 32880, 32808, 32810, 32811, 32812, 32813};
  // The comma expression returns true whatever Enable gives, so these ids count as handled here
  // although they are disabled.
  for (int id : disabled)
    if (ui.GetId() == id) return ui.Enable(false), true;
  switch (ui.GetId()) {
    case CmdInspect: case CmdNext: case CmdPrevious: case CmdSign: case CmdCopy: case CmdClear:
      ui.Enable(IsCommandEnabled(ui.GetId()));
      return true;
    default: return false;
  }
}

void VLogBox::DrawBackground(QPainter& painter, const QRect& rect) { painter.fillRect(rect, Sys(this, ColorWindow)); }

void VLogBox::DrawItem(QPainter& painter, const QRect& r, int, VListBoxItem* item, bool selected) {
  const VItem* row = static_cast<const VItem*>(item);
  painter.fillRect(r, Sys(this, ColorWindow));
  if (!row->message) {
    painter.fillRect(QRect(r.left(), r.top() + VDpi::ScaleY(this, 6), r.width(), VDpi::ScaleY(this, 2)), SummaryRed);
    painter.setPen(SummaryRed);
    painter.setFont(headerFont_);
    const QRect text(QPoint(r.left() + VDpi::ScaleX(this, 6), r.top() + VDpi::ScaleY(this, 10)),
                     QPoint(r.right() - VDpi::ScaleX(this, 6), r.bottom() - VDpi::ScaleY(this, 6)));
    painter.drawText(text, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine,
                     QFontMetrics(headerFont_).elidedText(ToQString(row->text), Qt::ElideRight, text.width()));
    return;
  }
  const bool focused = hasFocus();
  const bool inspected = row->message->GetChecked() != 0;
  if (selected) painter.fillRect(r, Sys(this, focused ? ColorHighlight : ColorButtonFace));
  const int iconW = icons_.isNull() ? 32 : icons_.width() / IconCount, iconH = icons_.isNull() ? 32 : icons_.height();
  // Centred in the row's height: an icon of 32 in a row of 60 starts 14 below the top.
  const QRect iconRect(r.left() + VDpi::ScaleX(this, 6), r.top() + (r.height() - VDpi::ScaleY(this, iconH)) / 2,
                       VDpi::ScaleX(this, iconW), VDpi::ScaleY(this, iconH));
  if (!icons_.isNull()) {
    // Save and restore keep the half opacity of an inspected icon from reaching the texts drawn
    // after it.
    painter.save();
    if (inspected) painter.setOpacity(128 / 255.0);
    // The source is in image pixels, the target in scaled ones. With cells 32 wide, the warning
    // icon at position 3 is cut from x = 96.
    painter.drawImage(iconRect, icons_, QRect(IconOf(row->message) * iconW, 0, iconW, iconH));
    painter.restore();
  }
  QColor header, text;
  if (selected) {
    header = text = Sys(this, focused ? ColorHighlightText : ColorButtonText);
  } else {
    // An unselected header is a shade of the window text colour. Inspected messages shade it once
    // more and use the result for the message text as well.
    const VColorRef shaded = ShadeColor(GetSysColor(this, ColorWindowText), 128);
    header = ToQColor(inspected ? ShadeColor(shaded, 32) : shaded);
    text = inspected ? header : Sys(this, ColorWindowText);
  }
  const int left = iconRect.right() + 1 + VDpi::ScaleX(this, 6), right = r.right() - VDpi::ScaleX(this, 6);
  const int headerHeight = QFontMetrics(headerFont_).boundingRect(QString::fromUtf16(HeaderProbe)).height();
  const QRect headerRect(left, r.top() + VDpi::ScaleY(this, 2), right - left, headerHeight);
  const VLocator* locator = row->message->GetLocator();
  const QString caption = ToQString((locator ? locator->GetLocation() : row->message->GetLogClass()).SimpleTrim());
  painter.setFont(headerFont_);
  painter.setPen(header);
  painter.drawText(headerRect, Qt::TextSingleLine,
                   QFontMetrics(headerFont_).elidedText(caption, Qt::ElideRight, headerRect.width()));
  painter.setFont(messageFont_);
  painter.setPen(text);
  DrawWrappedText(painter, QRect(QPoint(left, headerRect.bottom() + 1), QPoint(right, r.bottom() - VDpi::ScaleY(this, 4))),
                  ToQString(row->message->GetMsg().SimpleTrim()));
}

void VLogBox::OnOpenItem(int, VListBoxItem*) { Inspect(); }

bool VLogBox::OnKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    // Without a selection Inspect would only beep. Return still goes on to the base class, while
    // Space ends here.
    if (GetCurSel() >= 0) Inspect();
  } else if (event->key() == Qt::Key_Space) {
    if (GetCurSel() >= 0) ToggleInspected();
    return true;
  }
  return VListBox::OnKeyDown(event);
}

void VLogBox::resizeEvent(QResizeEvent* event) {
  // Scrolls caused by the steps below reach OnScrolled, which must not take them for the user's
  // and overwrite newestShown_.
  resizing_ = true;
  VListBox::resizeEvent(event);
  for (int i = GetCount() - 1; i >= 0; --i) {
    const VItem* row = GetLogItem(i);
    // The width decides where text wraps, so every height is measured again before the scroll bars
    // are updated.
    SetItemHeight(i, row->message ? MeasureMessage(row->message) : MeasureSummary(), false);
  }
  UpdateScrollBars();
  // The list and its viewport are resized one after the other: the newest
  // row may show only once both have their size.
  if (newestShown_)
    EnsureVisible(GetCount() - 1);
  else
    newestShown_ = IsNewestShown();
  resizing_ = false;
  viewport()->update();
}

void VLogBox::OnScrolled(int) {
  if (!resizing_) newestShown_ = IsNewestShown();
}

void VLogBox::mousePressEvent(QMouseEvent* event) {
  setFocus();
  if (event->button() == Qt::RightButton) {
    const int row = ItemFromPoint(event->position().toPoint());
    // Selects the row under the pointer, because the context menu's commands act on the selection.
    // A click below the rows leaves the selection alone.
    if (row >= 0 && row != GetCurSel()) SetCurSel(row);
    return;
  }
  VListBox::mousePressEvent(event);
}

void VLogBox::contextMenuEvent(QContextMenuEvent* event) {
  VPopupMenu menu;
  menu.AppendItem(CmdInspect, QStringLiteral("&Inspect\tReturn"), true);
  menu.AppendItem(CmdNext, QStringLiteral("Inspect ne&xt message\tF4"));
  menu.AppendItem(CmdPrevious, QStringLiteral("Inspect pre&vious message\tShift+F4"));
  menu.AppendSeparator();
  const int sel = GetCurSel();
  if (sel >= 0 && GetLogItem(sel)->message) {
    menu.AppendItem(CmdSign, GetLogItem(sel)->message->GetChecked() ? QStringLiteral("&Sign as non-inspected\tSpace")
                                                                    : QStringLiteral("&Sign as inspected\tSpace"));
    menu.AppendSeparator();
  }
  menu.AppendItem(CmdCopy, QStringLiteral("&Copy\tCtrl+C"));
  menu.AppendSeparator();
  menu.AppendItem(CmdClear, QStringLiteral("Clear the &log"));
  // The action's data holds its command id, so the menu follows the same rules as OnUpdateCommand.
  // Separators carry no command.
  for (QAction* action : menu.actions())
    if (!action->isSeparator()) action->setEnabled(IsCommandEnabled(action->data().toInt()));
  menu.Track(this, event->globalPos().x(), event->globalPos().y());
}
