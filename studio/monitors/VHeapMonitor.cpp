/*
 * Lists the objects of a heap model in a sortable table, with the fields of the focused object
 * above it. The list stores no objects: it asks the VHeapShell for an item by row whenever it
 * draws, opens or updates a command, and a refresh event only sets the row count and the
 * selection. Sorting is done in the model too, while the list remembers the chosen order for the
 * next model. Opening a row leads through the window's links to its location or, without one, to
 * its class.
 */
#include "monitors/VHeapMonitor.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QHeaderView>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "monitors/VDebugMonitor.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VLocator.h"
#include "frame/VApplication.h"
#include "frame/VQtText.h"
#include "monitors/VCallStackMonitor.h"
#include "monitors/VWatchCtrl.h"

namespace {

// The index is the column number, which the cases in GetItemInfo and the column tests in DrawItem
// rely on; a reordering has to be made in all three places. Widths are for 96 DPI.
const struct {
  const char* title;
  int width;
  VHeapList::SortProc order;
} columns[VHeapListCtrl::ColumnCount] = {{"Order", 40, VHeapList::ByObjectNo},
                                         {"Object", 200, VHeapList::ByPath},
                                         {"Class", 160, VHeapList::ByClass},
                                         {"RAM", 60, VHeapList::BySize},
                                         {"Location", 512, VHeapList::ByLocator}};

}  // namespace

// --- Objects list -------------------------------------------------------------------

VHeapListCtrl::VHeapListCtrl(QWidget* parent)
    : VListCtrl(parent, true, true, 16, 15), textFont_(MonitorFont(FaceText)), pathFont_(MonitorFont(FaceText)) {
  setObjectName(QStringLiteral("VHeapListCtrl"));
  for (int i = 0; i < ColumnCount; ++i)
    InsertColumn(i, QString::fromLatin1(columns[i].title), VDpi::ScaleX(this, columns[i].width));
  // The header reports clicks only for clickable sections.
  header()->setSectionsClickable(true);
  connect(header(), &QHeaderView::sectionClicked, this, [this](int column) { SortByColumn(column); });
}

VHeapListCtrl::~VHeapListCtrl() {
  Unhook(this);
}

VHeapList::SortProc VHeapListCtrl::ColumnOrder(int column) {
  // Null for a column out of range, which SortByColumn takes as nothing to sort by.
  return column >= 0 && column < ColumnCount ? columns[column].order : nullptr;
}

void VHeapListCtrl::OnAttach(VHandler* owner) {
  shell_ = dynamic_cast<VHeapShell*>(owner);
  // The order lives in the list, so a newly attached model takes over the one chosen before.
  if (shell_) shell_->Sort(sort_);
}

void VHeapListCtrl::OnDetach(VHandler*) {
  shell_ = nullptr;
  SetItemCount(0);
}

int VHeapListCtrl::OnEvent(VEvent* event) {
  if (shell_ && dynamic_cast<VHeapShell::VOnRefresh*>(event)) {
    // The count comes first, so that the row to select already exists.
    SetItemCount(shell_->GetCount());
    SetCurSel(shell_->GetFocused());
  }
  return VHandler::OnEvent(event);
}

void VHeapListCtrl::SortByColumn(int column) {
  if (!ColumnOrder(column)) return;
  sort_ = ColumnOrder(column);
  if (shell_) {
    VWaitCursor wait;
    shell_->Sort(sort_);
    // Asked for again after the sort, since the old row number may now stand for another object.
    const int focused = shell_->GetFocused();
    SetCurSel(focused);
    if (focused >= 0) scrollTo(model()->index(focused, 0));
    viewport()->update();
  }
  // Repainted even without a model, because the remembered order has changed.
  header()->viewport()->update();
}

void VHeapListCtrl::SelectFirstObjectOf(const VString& className) {
  if (!shell_) return;
  VWaitCursor wait;
  // Sorting by class puts the objects of one class next to each other, so the first one found
  // heads the whole group. The order stays in force afterwards, as if the column had been clicked.
  sort_ = VHeapList::ByClass;
  shell_->Sort(sort_);
  header()->viewport()->update();
  const int first = shell_->FindFirstObjectOf(className);
  shell_->Focus(first);
  SetCurSel(first);
  // A negative row means there is nothing to scroll to.
  if (first >= 0) scrollTo(model()->index(first, 0));
  viewport()->update();
}

void VHeapListCtrl::OnSelect(int row) {
  if (shell_) shell_->Focus(row);
}

void VHeapListCtrl::OnOpen(int row) {
  const VHeapItem* item = shell_ ? shell_->GetItem(row) : nullptr;
  if (!item) return;
  // The context menu marks the same choice as its default entry, so the two conditions have to
  // stay alike.
  if (item->locator)
    ShowLocation(row);
  else
    InspectClass(row);
}

void VHeapListCtrl::ShowLocation(int row) {
  const VHeapItem* item = shell_ ? shell_->GetItem(row) : nullptr;
  // The locator still belongs to the item; it is only lent to the hook.
  if (item && item->locator && links_ && links_->showLocation) links_->showLocation(item->locator);
}

void VHeapListCtrl::InspectClass(int row) {
  const VHeapItem* item = shell_ ? shell_->GetItem(row) : nullptr;
  if (item && links_ && links_->openOrigin) links_->openOrigin(item->className);
}

bool VHeapListCtrl::OnCommand(int id) {
  const int row = GetSelectedItem();
  switch (id) {
    case CmdShowLocation:
      ShowLocation(row);
      return true;
    case CmdInspectClass:
      InspectClass(row);
      return true;
    case CmdIncludeEmbedded:
      if (shell_) shell_->SetIncludeEmbeddedObject(!shell_->DoesIncludeEmbeddedObjects());
      return true;
    default:
      return false;
  }
}

bool VHeapListCtrl::OnUpdateCommand(VCmdUI& ui) {
  // One null check covers both a missing model and a missing item, and disables the two commands
  // that need an object.
  const VHeapItem* item = shell_ ? shell_->GetItem(GetSelectedItem()) : nullptr;
  switch (ui.GetId()) {
    case CmdShowLocation:
      ui.Enable(item && item->locator);
      return true;
    case CmdInspectClass:
      ui.Enable(item != nullptr);
      return true;
    case CmdIncludeEmbedded:
      ui.Enable(shell_ != nullptr);
      ui.SetCheck(shell_ && shell_->DoesIncludeEmbeddedObjects());
      return true;
    default:
      return false;
  }
}

// Without an item the text stays as the caller set it. The last argument is ignored, and DrawItem
// passes null for it.
void VHeapListCtrl::GetItemInfo(int row, int column, QString* text, int*) const {
  const VHeapItem* item = shell_ ? shell_->GetItem(row) : nullptr;
  if (!item) return;
  switch (column) {
    case 0:
      *text = QString::number(item->objectNo);
      break;
    case 1:
      *text = ToQString(item->path);
      break;
    case 2:
      *text = ToQString(item->className);
      break;
    case 3:
      *text = QString::number(item->size);
      break;
    case 4:
      *text = ToQString(item->GetLocation());
      break;
    default:
      break;
  }
}

void VHeapListCtrl::DrawItem(int row, QPainter& painter, QRect rect, bool focused, bool selected) {
  const VHeapItem* item = shell_ ? shell_->GetItem(row) : nullptr;
  if (!item) return;
  VColorRef background = GetSysColor(this, ColorWindow);
  if (selected) background = GetSysColor(this, focused ? ColorHighlight : ColorButtonFace);
  painter.fillRect(rect, ToQColor(background));

  const VColorRef windowText = GetSysColor(this, ColorWindowText);
  const VColorRef shaded = ShadeColor(windowText, 128);
  const VColorRef selectedText = GetSysColor(this, focused ? ColorHighlightText : ColorButtonText);
  // Selection wins over everything else; otherwise embedded objects are shaded. The location
  // column has its own rule and is shaded when there is no locator, so an embedded object with a
  // known location still shows that in full colour.
  const VColorRef cellText = selected ? selectedText : item->embedded ? shaded : windowText;
  const VColorRef locationText = selected ? selectedText : item->locator ? windowText : shaded;

  const int gap = VDpi::ScaleX(this, 4);
  QString texts[ColumnCount];
  for (int column = 0; column < ColumnCount; ++column) GetItemInfo(row, column, &texts[column], nullptr);
  // Replaced for painting only; GetItemInfo keeps returning the item's own location text.
  if (!item->locator) texts[4] = QString::fromLatin1(UnknownLocation);
  for (int column = 0; column < ColumnCount; ++column) {
    // Cells follow the header's current sections, less a gap on both sides. At 96 DPI with the
    // initial widths, column 1 starts at 40 and column 2 at 240, so its text box runs from 44 to
    // 236 and is 192 pixels wide. The last column reaches to the end of the row without a gap.
    const int left = rect.left() + header()->sectionPosition(column) + gap;
    const int right = column + 1 < ColumnCount ? rect.left() + header()->sectionPosition(column + 1) - gap
                                               : rect.right() + 1;
    const QRect box(left, rect.top(), right - left, rect.height());
    // A column dragged down to two gaps or less has no room for text: 8 pixels at 96 DPI leave a
    // width of 0.
    if (box.width() <= 0) continue;
    const QFont& font = column == 1 || column == 2 ? pathFont_ : textFont_;
    const int align = column == 0 ? Qt::AlignHCenter : column == 3 ? Qt::AlignRight : Qt::AlignLeft;
    painter.setFont(font);
    painter.setPen(ToQColor(column == 4 ? locationText : cellText));
    // The text is shortened with the metrics of the font it is drawn in, otherwise the ellipsis
    // would not match the box.
    painter.drawText(box, align | Qt::AlignVCenter | Qt::TextSingleLine,
                     QFontMetrics(font).elidedText(texts[column], Qt::ElideRight, box.width()));
  }
}

bool VHeapListCtrl::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    if (shell_) {
      VString context;
      shell_->GetHelpContext(context);
      static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(context);
    }
    return true;
  }
  return VListCtrl::event(event);
}

void VHeapListCtrl::contextMenuEvent(QContextMenuEvent* event) {
  // The menu is for the selected row, not for the position in the event; without a selected object
  // there is none.
  const VHeapItem* item = shell_ ? shell_->GetItem(GetSelectedItem()) : nullptr;
  if (!item) return;
  VPopupMenu menu;
  if (item->locator) {
    menu.AppendItem(CmdShowLocation, QStringLiteral("&Show location\tReturn"), true);
    menu.AppendItem(CmdInspectClass, QStringLiteral("&Inspect class"));
  } else {
    menu.AppendItem(CmdInspectClass, QStringLiteral("&Inspect class\tReturn"), true);
  }
  menu.AppendSeparator();
  menu.AppendItem(CmdIncludeEmbedded, QStringLiteral("Include &embedded objects"));
  // A menu opened by key has no pointer position to use, so -1 is passed for both coordinates.
  const bool keyboard = event->reason() == QContextMenuEvent::Keyboard;
  menu.Track(this, keyboard ? -1 : event->globalPos().x(), keyboard ? -1 : event->globalPos().y());
}

// --- The window ---------------------------------------------------------------------

VHeapMonitor::VHeapMonitor(QWidget* parent)
    : VDebugMonitor("VHeapMonitor", "Tulan Objects", ControlId, {{384, 256}, {256, 180}, {596, 340}}, parent),
      heapShell_(std::make_unique<VHeapShell>()), splitter_(new VSplitter()), fields_(new VWatchCtrl(0)),
      objects_(new VHeapListCtrl()) {
  splitter_->setObjectName(QStringLiteral("VSplitter"));
  fields_->setParent(splitter_);
  objects_->setParent(splitter_);
  PlaceMonitorPanes(splitter_, fields_, objects_, VSplitter::BorderTop);
  heapShell_->Attach(objects_);
  fields_->AttachShell(heapShell_.get());
  // The list gets a pointer to the window's links, not a copy, so hooks set later take effect
  // there as well.
  objects_->SetLinks(&links_);
  SetContent(splitter_);
  SetFocusChild(objects_);
  FitContent();
}

VHeapMonitor::~VHeapMonitor() {
  // The lists are released while the model still exists, which also empties the objects list
  // through its OnDetach. Only then does the model leave the prototyper shell, so nothing it sends
  // on the way out reaches them.
  heapShell_->DetachAll();
  Unhook(heapShell_.get());
}

void VHeapMonitor::ShowObjectsOfClass(const VString& className) { objects_->SelectFirstObjectOf(className); }

void VHeapMonitor::AttachModels(VShell* shell) {
  Rehook(heapShell_.get(), shell);
}

void VHeapMonitor::DetachModels(VShell* shell) {
  // Leaves the model alone if it already hangs under another shell.
  Unhook(heapShell_.get(), shell);
}

void VHeapMonitor::ClearLists() {
  objects_->SetItemCount(0);
  fields_->SetItemCount(0);
}

bool VHeapMonitor::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    QWidget* focus = QApplication::focusWidget();
    // The fields have no keyword of their own here, so the objects list adds the one for its
    // focused object before the window's general keyword follows.
    if (focus && (focus == fields_ || fields_->isAncestorOf(focus))) QApplication::sendEvent(objects_, event);
    AddHelpKeyword(event, HelpKeyword);
    return true;
  }
  return VDebugMonitor::event(event);
}
