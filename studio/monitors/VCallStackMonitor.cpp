/*
 * Shows a call stack model as a list of frames with the locals of the selected frame above it. The
 * window hooks its own VCallStackShell under the prototyper shell it is attached to; a refresh
 * event from that model makes the frames box rebuild its rows, and a selection there goes back to
 * the model as the focused frame. Opening a frame fetches a locator from the model and hands it to
 * the window's showLocation link. The model must let go of its lists before it is destroyed.
 */
#include "monitors/VCallStackMonitor.h"

#include <QApplication>
#include <QMouseEvent>
#include <QKeyEvent>
#include <QPainter>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "monitors/VDebugMonitor.h"
#include "controls/VPopupMenu.h"
#include "controls/VSplitter.h"
#include "controls/core/VHelpKeywords.h"
#include "foundation/VLocator.h"
#include "frame/VQtText.h"
#include "monitors/VWatchCtrl.h"

namespace {

// Holds no horizontal alignment; each drawText call adds its own.
constexpr int TextFlags = Qt::AlignVCenter | Qt::TextSingleLine;

}  // namespace

// --- Call frames --------------------------------------------------------------------

VCallFramesBox::VCallFramesBox(QWidget* parent)
    : VListBox(parent), numberFont_(MonitorFont(FaceText)), frameFont_(MonitorFont(FaceText)),
      argumentFont_(MonitorFont(FaceNumbers)) {
  setObjectName(QStringLiteral("VCallFramesBox"));
  // The sample has tall letters and a descender; one scaled pixel is added above and below.
  rowHeight_ = QFontMetrics(frameFont_).boundingRect(QStringLiteral("YyXx")).height() + 2 * VDpi::ScaleY(this, 1);
  setFocusPolicy(Qt::StrongFocus);
}

VCallFramesBox::~VCallFramesBox() {
  Unhook(this);
}

QString VCallFramesBox::RowLabel(int index) { return index == 0 ? QStringLiteral("top") : QString::number(index); }

QString VCallFramesBox::ArgumentsText(const VCallFrameDescr& descr) {
  return descr.arguments.Length() ? QStringLiteral("( ") + ToQString(descr.arguments) + QStringLiteral(" )")
                                  : QStringLiteral("()");
}

// An owner of another kind leaves shell_ null, and the methods that need a model then do nothing.
void VCallFramesBox::OnAttach(VHandler* owner) { shell_ = dynamic_cast<VCallStackShell*>(owner); }

void VCallFramesBox::OnDetach(VHandler*) { shell_ = nullptr; }

int VCallFramesBox::OnEvent(VEvent* event) {
  if (dynamic_cast<VCallStackShell::VOnRefresh*>(event)) Refill();
  return VHandler::OnEvent(event);
}

void VCallFramesBox::Refill() {
  if (!shell_) return;
  // Set aside, so that the selection change of the clearing is not reported.
  VCallStackShell* shell = shell_;
  shell_ = nullptr;
  DeleteAll(false);
  const int dpi = VDpi::X(this);
  // The same offsets as in DrawItem: number column, gap before the method, gap before the
  // arguments. At 96 DPI that is 48 + 4 + 2 = 54 pixels, at 144 DPI 72 + 6 + 3 = 81. If the two
  // drift apart, the item widths no longer fit the drawn text.
  const int fixed = MulDiv(48, dpi, 96) + MulDiv(4, dpi, 96) + MulDiv(2, dpi, 96);
  const QFontMetrics frame(frameFont_), arguments(argumentFont_);
  for (int i = 0, n = shell->GetCount(); i < n; ++i) {
    const VCallFrameDescr descr = shell->GetFrameDescr(i);
    const int width = fixed + frame.horizontalAdvance(ToQString(descr.method)) +
                      arguments.horizontalAdvance(ArgumentsText(descr));
    AddItem(std::make_unique<VItem>(descr, width, rowHeight_), rowHeight_, false);
  }
  // Back in place before the first row is selected, so that OnSelectItem can pass this selection
  // on to the model.
  shell_ = shell;
  UpdateScrollBars();
  viewport()->update();
  SetCurSel(GetCount() ? 0 : -1);
}

void VCallFramesBox::OnSelectItem(int index, VListBoxItem*) {
  if (shell_) shell_->Focus(index);
}

void VCallFramesBox::DrawBackground(QPainter& painter, const QRect& rect) {
  painter.fillRect(rect, ToQColor(GetSysColor(this, ColorWindow)));
}

void VCallFramesBox::DrawItem(QPainter& painter, const QRect& rect, int index, VListBoxItem* item, bool selected) {
  auto* row = static_cast<VItem*>(item);
  const int dpi = VDpi::X(this);
  const bool focused = hasFocus();
  VColorRef background = GetSysColor(this, ColorWindow);
  // Without the focus the selected row keeps a mark, but in the button colour.
  if (selected) background = GetSysColor(this, focused ? ColorHighlight : ColorButtonFace);
  painter.fillRect(rect, ToQColor(background));

  const VColorRef windowText = GetSysColor(this, ColorWindowText);
  const VColorRef selectedText = GetSysColor(this, focused ? ColorHighlightText : ColorButtonText);
  const QColor text = ToQColor(selected ? selectedText : windowText);
  const int column = MulDiv(48, dpi, 96);

  painter.setFont(numberFont_);
  painter.setPen(ToQColor(selected ? selectedText : ShadeColor(windowText, 128)));
  painter.drawText(QRect(rect.left(), rect.top(), column, rect.height()), TextFlags | Qt::AlignHCenter,
                   RowLabel(index));

  const QString method = ToQString(row->descr.method);
  const int left = rect.left() + column + MulDiv(4, dpi, 96);
  painter.setFont(frameFont_);
  painter.setPen(text);
  painter.drawText(QRect(left, rect.top(), std::max(0, rect.right() - left + 1), rect.height()),
                   TextFlags | Qt::AlignLeft, method);
  // The arguments start right after the measured method name, so they form no column of their own.
  // Where the name already fills the row, the width is held at 0 instead of going negative.
  const int arguments = left + QFontMetrics(frameFont_).horizontalAdvance(method) + MulDiv(2, dpi, 96);
  painter.setFont(argumentFont_);
  painter.drawText(QRect(arguments, rect.top(), std::max(0, rect.right() - arguments + 1), rect.height()),
                   TextFlags | Qt::AlignLeft, ArgumentsText(row->descr));
}

void VCallFramesBox::Inspect() {
  const int index = GetCurSel();
  if (!shell_ || index < 0) return;
  // The locator is ours; the receiver does not keep it.
  std::unique_ptr<VLocator> locator(shell_->GetLocator(index));
  if (locator && locate_) locate_(locator.get());
}

void VCallFramesBox::OnOpenItem(int, VListBoxItem*) { Inspect(); }

bool VCallFramesBox::OnKeyDown(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    Inspect();
    return true;
  }
  return VListBox::OnKeyDown(event);
}

bool VCallFramesBox::OnCommand(int id) {
  if (id != CmdShowSource) return false;
  Inspect();
  return true;
}

bool VCallFramesBox::OnUpdateCommand(VCmdUI& ui) {
  if (ui.GetId() == CountPaneId) {
    // An empty list shows an empty pane rather than a zero.
    ui.SetText(GetCount() ? QStringLiteral("%1 total").arg(GetCount()) : QString());
    ui.Enable();
    return true;
  }
  if (ui.GetId() == CmdShowSource) {
    ui.Enable(shell_ && GetCurSel() >= 0);
    return true;
  }
  return false;
}

bool VCallFramesBox::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    // Without a selected frame nothing is added, yet the event still counts as handled.
    if (shell_ && GetCurSel() >= 0) {
      VString context;
      shell_->GetHelpContext(GetCurSel(), context);
      static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(context);
    }
    return true;
  }
  // Accepting the override makes Qt deliver Return as an ordinary key press, which OnKeyDown turns
  // into Inspect. Otherwise a shortcut bound to the same key could take it first.
  if (event->type() == QEvent::ShortcutOverride) {
    auto* key = static_cast<QKeyEvent*>(event);
    if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) {
      event->accept();
      return true;
    }
  }
  return VListBox::event(event);
}

void VCallFramesBox::mousePressEvent(QMouseEvent* event) {
  setFocus(Qt::MouseFocusReason);
  if (event->button() == Qt::RightButton) {
    // The row under the pointer is selected first, because the menu command works on the
    // selection. A click beside the rows keeps the old selection and opens the menu for that one.
    const int row = ItemFromPoint(event->position().toPoint());
    if (row >= 0) SetCurSel(row);
    OpenMenu(event->globalPosition().toPoint());
    return;
  }
  VListBox::mousePressEvent(event);
}

void VCallFramesBox::OpenMenu(const QPoint& global) {
  if (GetCurSel() < 0) return;
  VPopupMenu menu;
  menu.AppendItem(CmdShowSource, ShowSourceText, true);
  menu.Track(this, global.x(), global.y());
}

void VCallFramesBox::focusInEvent(QFocusEvent* event) {
  VListBox::focusInEvent(event);
  if (parentWidget()) {
    // The notice may live on the stack, since sendEvent returns only after the parent has handled
    // it.
    VPaneFocusedEvent notice(this);
    QApplication::sendEvent(parentWidget(), &notice);
  }
}

// --- The window ---------------------------------------------------------------------

void PlaceMonitorPanes(VSplitter* splitter, QWidget* top, QWidget* main, int mainBorders) {
  const QColor shade = ToQColor(ShadeColor(GetSysColor(splitter, ColorButtonFace), -10));
  // Pane 2 is the upper one and starts with half the space; pane 0 takes the main list.
  splitter->SetPane(2, top, VSplitter::BorderBottom, shade);
  splitter->SetPaneRatio(2, 0.5);
  splitter->ShowPane(2, 1);
  splitter->ExpandPane(2, 1);
  splitter->SetPane(0, main, mainBorders, shade);
}

VCallStackMonitor::VCallStackMonitor(QWidget* parent)
    : VDebugMonitor("VCallStackMonitor", "Callstack", ControlId, {{384, 256}, {256, 180}, {596, 340}}, parent),
      stackShell_(std::make_unique<VCallStackShell>()), splitter_(new VSplitter()), locals_(new VWatchCtrl(0)),
      frames_(new VCallFramesBox()) {
  splitter_->setObjectName(QStringLiteral("VSplitter"));
  // Both lists belong to the splitter from here on and are deleted with it, so the window holds
  // plain pointers.
  locals_->setParent(splitter_);
  frames_->setParent(splitter_);
  PlaceMonitorPanes(splitter_, locals_, frames_, VSplitter::BorderTop);
  stackShell_->Attach(frames_);
  locals_->AttachShell(stackShell_.get());
  // The link is looked up at each call, so SetLinks may come after construction or replace the
  // hooks later.
  frames_->SetLocate([this](const VLocator* locator) {
    if (links_.showLocation) links_.showLocation(locator);
  });
  SetContent(splitter_);
  SetFocusChild(frames_);
  FitContent();
}

VCallStackMonitor::~VCallStackMonitor() {
  // The lists outlive the model in Qt's order; they forget it first.
  stackShell_->DetachAll();
  // The model has to leave the prototyper shell here: once the base destructor runs, a call of
  // DetachModels would reach only the empty base version.
  Unhook(stackShell_.get());
}

void VCallStackMonitor::AttachModels(VShell* shell) {
  Rehook(stackShell_.get(), shell);
}

void VCallStackMonitor::DetachModels(VShell* shell) {
  // Only undone if the model still belongs to this shell; one that has moved elsewhere stays where
  // it is.
  Unhook(stackShell_.get(), shell);
}

void VCallStackMonitor::ClearLists() {
  // Only the displayed rows go; the model keeps its frames, and its next refresh fills the list
  // again.
  frames_->DeleteAll();
  locals_->SetItemCount(0);
}

bool VCallStackMonitor::event(QEvent* event) {
  if (event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
    QWidget* focus = QApplication::focusWidget();
    // With the focus in the locals, the keyword of the selected frame is added first and the
    // window's general one after it.
    if (focus && (focus == locals_ || locals_->isAncestorOf(focus))) QApplication::sendEvent(frames_, event);
    AddHelpKeyword(event, HelpKeyword);
    return true;
  }
  return VDebugMonitor::event(event);
}
