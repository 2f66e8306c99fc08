/*
 * Shows the figures of a profiler as a sortable table and turns row actions into requests for
 * other windows. Attaching to a shell looks up its profiler, which then supplies the rows until
 * detach; a refresh event brings a new row count and selection. Item() is the guarded way to a
 * row, and a row without a class name is the total, which the class actions refuse. Sorting
 * happens in the profiler, while the control remembers the chosen order across attachments.
 */
#include "monitors/VProfilerCtrl.h"

#include <cstdlib>

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VPopupMenu.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VApplication.h"
#include "frame/VQtText.h"
#include "monitors/VDebugMonitor.h"
#include "monitors/VWatchCtrl.h"
#include "shells/VCore.h"
#include "monitors/ProfilerHelp.h"

namespace {

// Indexed by column number, so the entries must stay in the order that CellText and DrawItem use.
// Widths are unscaled and pass through VDpi::ScaleX on insertion.
const struct {
  const char* title;
  int width;
  VProfilerList::SortFunction order;
} columns[VProfilerCtrl::ColumnCount] = {
    {"Objects of Class", 200, VProfilerIfc::SortByName}, {"Before GC", 70, VProfilerIfc::SortByBefore},
    {"After GC", 70, VProfilerIfc::SortByAfter},         {"Change", 65, VProfilerIfc::SortByDelta},
    {"Peak", 65, VProfilerIfc::SortByPeak},              {"RAM", 65, VProfilerIfc::SortBySize},
    {"RAM Peak", 75, VProfilerIfc::SortBySizePeak},      {"Trend", 70, VProfilerIfc::SortByTrend}};

}  // namespace

VProfilerIfc* FindProfiler(VShell* shell) {
  for (VShell* s = shell; s; s = s->GetSuperShell()) {
    // Tested before the interface, so the walk ends at the core even if the core itself offers a
    // profiler. A null shell skips the loop and gives null.
    if (dynamic_cast<VCore*>(s)) break;
    if (auto* ifc = dynamic_cast<VProfilerIfc*>(s)) return ifc;
  }
  return nullptr;
}

VProfilerCtrl::VProfilerCtrl(QWidget* parent)
    : VListCtrl(parent, true, true, 16, 15), nameFont_(MonitorFont(FaceText)), numberFont_(MonitorFont(FaceNumbers)),
      symbolFont_(MonitorFont("Segoe UI Symbol")) {
  setObjectName(QStringLiteral("VProfilerCtrl"));
  for (int i = 0; i < ColumnCount; ++i)
    InsertColumn(i, QString::fromLatin1(columns[i].title), VDpi::ScaleX(this, columns[i].width));
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

VProfilerCtrl::~VProfilerCtrl() {
  Unhook(this);
}

// Gives null for a column outside the table, which SortByColumn takes as a request to ignore.
VProfilerList::SortFunction VProfilerCtrl::ColumnOrder(int column) {
  return column >= 0 && column < ColumnCount ? columns[column].order : nullptr;
}

QString VProfilerCtrl::TrendMark(int trend) {
  // Adding 7 before the integer division rounds up: a trend of 9 gives 16 / 8 = 2 and two upward
  // marks, -9 gives two downward ones. A trend of 32 still gives 4 marks, while 33 gives 5 and
  // falls back to the dashed line, as 0 does.
  const int magnitude = (std::abs(trend) + 7) / 8;
  const int k = trend < 0 ? -magnitude : magnitude;
  if (k == 0 || k > 4 || k < -4) return QString(QChar(0x2508));
  QStringList marks;
  for (int i = 0; i < std::abs(k); ++i) marks << QString(QChar(k > 0 ? 0x25B2 : 0x25BD));
  return marks.join(QChar(' '));
}

QString VProfilerCtrl::CellText(const VProfilerItem& item, int column) {
  switch (column) {
    case 0:
      // An empty class name identifies the total row.
      return item.className.Length() ? ToQString(item.className) : QString::fromLatin1(TotalText);
    case 1:
      return QString::number(item.before);
    case 2:
      return QString::number(item.after);
    case 3:
      return QString::number(item.change);
    case 4:
      return QString::number(item.peak);
    case 5:
      return QString::number(item.bytes);
    case 6:
      return QString::number(item.peakBytes);
    case 7:
      return QStringLiteral("XXXXXX");
    default:
      return {};
  }
}

// Returns null without a profiler or for a row out of range, so callers can pass the selected row
// unchecked and test just the result.
VProfilerItem* VProfilerCtrl::Item(int row) const {
  return ifc_ && row >= 0 && row < ifc_->GetCount() ? ifc_->GetProfilerItem(row) : nullptr;
}

bool VProfilerCtrl::IsTotalRow(int row) const { return Item(row) && row == ifc_->GetCount() - 1; }

void VProfilerCtrl::OnAttach(VHandler* owner) {
  shell_ = dynamic_cast<VShell*>(owner);
  ifc_ = FindProfiler(shell_);
  if (ifc_) {
    // The profiler is put in the order this control remembers before its rows are counted and
    // shown, so the sorted column in the header matches the data.
    ifc_->Sort(sort_);
    SetItemCount(ifc_->GetCount());
  } else {
    SetItemCount(0);
  }
}

void VProfilerCtrl::OnDetach(VHandler*) {
  shell_ = nullptr;
  // Cleared before the count drops to zero, so that Item() yields null for any row asked for from
  // here on.
  ifc_ = nullptr;
  SetItemCount(0);
}

int VProfilerCtrl::OnEvent(VEvent* event) {
  // The refresh carries the row to select. It may lie outside the table, so it is checked before
  // scrolling, and the repaint covers figures that changed while the count did not.
  if (auto* refresh = dynamic_cast<VProfilerIfc::VOnRefresh*>(event); refresh && ifc_) {
    SetItemCount(ifc_->GetCount());
    SetCurSel(refresh->index);
    if (refresh->index >= 0 && refresh->index < GetItemCount()) scrollTo(model()->index(refresh->index, 0));
    viewport()->update();
  }
  return VHandler::OnEvent(event);
}

void VProfilerCtrl::SortByColumn(int column) {
  if (!ColumnOrder(column)) return;
  sort_ = ColumnOrder(column);
  if (ifc_) {
    VWaitCursor wait;
    ifc_->Sort(sort_);
    viewport()->update();
  }
  // Repainted even without a profiler, because IsColumnSorted depends on sort_ alone.
  header()->viewport()->update();
}

void VProfilerCtrl::OnSelect(int row) {
  if (ifc_) ifc_->Focus(row);
}

void VProfilerCtrl::ShowObjects(int row) {
  const VProfilerItem* item = Item(row);
  // Besides the total row, this also covers links that were never set or have no handler for the
  // request.
  if (item && item->className.Length() && links_ && links_->showObjectsOfClass)
    links_->showObjectsOfClass(item->className);
}

void VProfilerCtrl::InspectClass(int row) {
  const VProfilerItem* item = Item(row);
  if (item && item->className.Length() && links_ && links_->openOrigin) links_->openOrigin(item->className);
}

void VProfilerCtrl::OnOpen(int row) {
  const VProfilerItem* item = Item(row);
  if (!item || !item->className.Length()) return;
  // A class with no objects left after the collection has nothing to list, so its origin is opened
  // instead. The context menu marks the same choice with Return.
  if (item->after > 0)
    ShowObjects(row);
  else
    InspectClass(row);
}

bool VProfilerCtrl::OnCommand(int id) {
  if (id == CmdShowObjects)
    ShowObjects(GetSelectedItem());
  else if (id == CmdInspectClass)
    InspectClass(GetSelectedItem());
  else
    return false;
  return true;
}

bool VProfilerCtrl::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() != CmdShowObjects && ui.GetId() != CmdInspectClass) return false;
  const int row = GetSelectedItem();
  // The total row counts as no item, which disables both commands. Inspecting needs just a class,
  // showing objects also needs a count above zero after the collection.
  const VProfilerItem* item = IsTotalRow(row) ? nullptr : Item(row);
  ui.Enable(item && (ui.GetId() == CmdInspectClass || item->after > 0));
  return true;
}

void VProfilerCtrl::GetItemInfo(int row, int column, QString* text, int*) const {
  if (const VProfilerItem* item = Item(row)) *text = CellText(*item, column);
}

void VProfilerCtrl::DrawItem(int row, QPainter& painter, QRect rect, bool, bool selected) {
  const VProfilerItem* item = Item(row);
  if (!item) return;
  // An unselected row takes a background derived from the item's stable value; the selection
  // colour replaces it.
  const VColorRef background = selected ? GetSysColor(this, ColorHighlight)
                                        : VWatchCtrl::AgeColor(GetSysColor(this, ColorWindow), item->stable);
  painter.fillRect(rect, ToQColor(background));
  const VColorRef windowText = GetSysColor(this, ColorWindowText);
  const VColorRef text = selected                   ? GetSysColor(this, ColorHighlightText)
                         : item->className.Length() ? windowText
                                                    : ShadeColor(windowText, 128);
  painter.setPen(ToQColor(text));
  const int gap = VDpi::ScaleX(this, 4);
  const auto edge = [&](int column) { return rect.left() + header()->sectionPosition(column); };
  const int flags = Qt::AlignVCenter | Qt::TextSingleLine;
  // Draws one cell, shortened with an ellipsis to fit. A column dragged narrower than its gaps
  // leaves no width and is skipped.
  const auto draw = [&](const QFont& font, const QRect& box, int align, const QString& s) {
    if (box.width() <= 0) return;
    painter.setFont(font);
    painter.drawText(box, flags | align, QFontMetrics(font).elidedText(s, Qt::ElideRight, box.width()));
  };
  draw(nameFont_, QRect(rect.left() + gap, rect.top(), edge(1) - rect.left() - gap, rect.height()), Qt::AlignLeft,
       CellText(*item, 0));
  // Columns 1 to 6 hold numbers, right-aligned with a gap on both sides: at a gap of 4, a section
  // 70 wide leaves 62 for the text. Column 7 is drawn apart, since its CellText is not what the
  // user sees.
  for (int column = 1; column < 7; ++column)
    draw(numberFont_, QRect(edge(column) + gap, rect.top(), edge(column + 1) - gap - edge(column) - gap, rect.height()),
         Qt::AlignRight, CellText(*item, column));
  draw(symbolFont_, QRect(edge(7), rect.top(), header()->sectionSize(7), rect.height()), Qt::AlignHCenter,
       TrendMark(item->trend));
}

bool VProfilerCtrl::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    // The context is looked up by row, so without a selection no keyword is added; the event still
    // counts as handled.
    if (GetSelectedItem() >= 0) {
      VString context;
      GetProfilerHelpContext(shell_, GetSelectedItem(), context);
      static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(context);
    }
    return true;
  }
  return VListCtrl::event(event);
}

void VProfilerCtrl::contextMenuEvent(QContextMenuEvent* event) {
  const int row = GetSelectedItem();
  const VProfilerItem* item = Item(row);
  // The total row has no class to show.
  if (!item || IsTotalRow(row)) return;
  VPopupMenu menu;
  if (item->after > 0) {
    menu.AppendItem(CmdShowObjects, QStringLiteral("&Show all objects\tReturn"), true);
    menu.AppendItem(CmdInspectClass, QStringLiteral("&Inspect class"));
  } else {
    menu.AppendItem(CmdInspectClass, QStringLiteral("&Inspect class\tReturn"), true);
  }
  // A menu opened from the keyboard has no mouse position to use, so -1 is passed for both
  // coordinates.
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  menu.Track(this, keyboard ? -1 : event->globalPos().x(), keyboard ? -1 : event->globalPos().y());
}
