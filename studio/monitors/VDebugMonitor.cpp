/*
 * Ties a tool window to the halts and resumes of a prototype. Attaching to a shell goes through
 * Rehook to OnAttach, which lets the derived window attach its models. Later events reach OnEvent,
 * where halted_ and visibleBefore_ decide whether the window shows or posts a hide. The free
 * functions at the end serve the derived monitors and their lists as well.
 */
#include "monitors/VDebugMonitor.h"

#include <QApplication>
#include <QLayout>
#include <QMetaObject>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"
#include "shells/VCallStackShell.h"
#include "shells/VShell.h"

VDebugMonitor::VDebugMonitor(const QString& className, const QString& title, int controlId,
                             const VDefaultSizes& sizes, QWidget* parent)
    : VDockable(className, title, controlId, parent), sizes_(sizes) {
  resize(GetDefaultSize(true, false));
  // The margins depend on floating, so they are set again at each docking change.
  connect(this, &QDockWidget::topLevelChanged, this, [this] { FitContent(); });
}

VDebugMonitor::~VDebugMonitor() {
  Unhook(this);
}

void VDebugMonitor::AttachShell(VShell* shell) {
  if (shell != protoShell_) Rehook(this, shell);
}

void VDebugMonitor::OnAttach(VHandler* owner) {
  protoShell_ = dynamic_cast<VShell*>(owner);
  if (protoShell_) AttachModels(protoShell_);
}

void VDebugMonitor::OnDetach(VHandler* owner) {
  if (VShell* shell = dynamic_cast<VShell*>(owner)) DetachModels(shell);
  protoShell_ = nullptr;
}

int VDebugMonitor::OnEvent(VEvent* event) {
  if (const VDebugStop stop = VDebugStop::Read(event); stop.monitor) {
    if (stop.stopped) {
      // Set before show(), because the show event empties the lists while halted_ is 0.
      halted_ = 1;
      if (ShowsAtEveryHalt() || visibleBefore_) show();
    } else {
      halted_ = 0;
      // Noted before the hide. In a step the new halt sets halted_ to 1 before the posted call
      // runs, so OnHideMessage leaves the window open and it does not flicker.
      visibleBefore_ = isVisible() ? 1 : 0;
      PostHide();
    }
  }
  return VHandler::OnEvent(event);
}

void VDebugMonitor::PostHide() {
  // A counter, as several quick steps can queue more than one hide. Qt drops the queued calls if
  // the window is destroyed first.
  ++hidePending_;
  QMetaObject::invokeMethod(
      this,
      [this] {
        --hidePending_;
        OnHideMessage();
      },
      Qt::QueuedConnection);
}

void VDebugMonitor::OnHideMessage() {
  if (!halted_) hide();
}

bool VDebugMonitor::event(QEvent* event) {
  if (event->type() == QEvent::ShowToParent && !halted_) ClearLists();
  return VDockable::event(event);
}

QSize VDebugMonitor::GetDefaultSize(bool floating, bool horizontal) const {
  const int dpiX = VDpi::X(this), dpiY = VDpi::Y(this);
  if (floating)
    return QSize(MulDiv(sizes_.floating.width(), dpiX, 96), MulDiv(sizes_.floating.height(), dpiY, 96));
  const QSize size = horizontal ? sizes_.horizontal : sizes_.vertical;
  return QSize(MulDiv(size.width(), dpiX, 96), MulDiv(size.height(), dpiX, 96));
}

QSize VDebugMonitor::sizeHint() const { return GetDefaultSize(isFloating(), IsHorizontal()); }

void VDebugMonitor::FitContent() {
  QWidget* content = GetContent();
  QLayout* layout = content && content->parentWidget() ? content->parentWidget()->layout() : nullptr;
  if (!layout) return;
  const bool floating = isFloating();
  layout->setContentsMargins(0, floating ? 1 : 0, 0, floating ? bottomInset_ : 0);
}

void Unhook(VHandler* handler, VHandler* from) {
  VHandler* owner = static_cast<VHandler*>(handler->GetOwner());
  if (owner && (!from || owner == from)) owner->Detach(handler);
}

void Rehook(VHandler* handler, VHandler* owner) {
  // Staying with the same owner must not cause a detach and a new attach.
  if (handler->GetOwner() == owner) return;
  Unhook(handler);
  if (owner) owner->Attach(handler);
}

QFont MonitorFont(const char* face, double points) {
  QFont font(QString::fromLatin1(face));
  font.setPointSizeF(points);
  font.setWeight(QFont::Normal);
  return font;
}

void AddHelpKeyword(QEvent* event, const char16_t* keyword) {
  // The cast is unchecked; callers test the event type first.
  static_cast<VHelpKeywordsEvent*>(event)->GetKeywords()->Add(VString(keyword));
}
