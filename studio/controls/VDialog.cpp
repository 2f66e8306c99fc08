/*
 * Implements a dialog base that paints flat frames around its controls, handles F1 and Ctrl+A
 * ahead of them and contains exceptions from handlers. The first show runs OnInitDialog, which
 * posts an event; on its delivery OnFrameControls records the controls in frames_ and shrinks
 * them, and paintEvent fills the freed border. The amounts taken off in the one must match those
 * added back in the other. modal_ decides whether a caught exception ends the run.
 */
#include "controls/VDialog.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/VSpinButtonCtrl.h"

namespace {

// A control that draws a sunken edge of its own, which the dialog replaces.
bool HasClientEdge(const QWidget* w) {
  if (auto* edit = qobject_cast<const QLineEdit*>(w)) return edit->hasFrame();
  if (auto* frame = qobject_cast<const QFrame*>(w))
    return frame->frameShape() != QFrame::NoFrame && frame->frameShadow() == QFrame::Sunken;
  return false;
}

void RemoveClientEdge(QWidget* w) {
  if (auto* edit = qobject_cast<QLineEdit*>(w))
    edit->setFrame(false);
  else if (auto* frame = qobject_cast<QFrame*>(w))
    frame->setFrameShape(QFrame::NoFrame);
}

// Labels without an id of their own are captions and drawn lighter.
bool IsCaption(const QLabel* label) {
  return label->objectName().isEmpty() || label->objectName() == QLatin1String("IDC_STATIC");
}

void Fill(QPainter& painter, const VRect& r, VColorRef color) { painter.fillRect(ToQRect(r), ToQColor(color)); }

}  // namespace

VDialog::VDialog(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("VDialog"));
  // Keys are looked at before the focused control sees them.
  qApp->installEventFilter(this);
}

VDialog::~VDialog() = default;

int VDialog::DoModal() {
  // Guarded, since the widget may be deleted while the dialog runs.
  const QPointer<QWidget> focus = QApplication::focusWidget();
  int result = IdCancel;
  modal_ = true;
  try {
    result = exec();
  } catch (...) {
    result = IdCancel;
  }
  modal_ = false;
  // Escape and the close button end exec() with QDialog::Rejected, which is 0, while callers
  // expect IdCancel, 2. Accepted is 1 and equals IdOk already.
  if (result == QDialog::Rejected) result = IdCancel;
  if (focus) {
    focus->activateWindow();
    focus->setFocus(Qt::OtherFocusReason);
  }
  return result;
}

bool VDialog::Create(QWidget* parent) {
  // The window flags are passed along because setParent without them would turn the dialog into an
  // embedded child widget.
  if (parent != parentWidget()) setParent(parent, windowFlags());
  setModal(false);
  show();
  return isVisible();
}

std::function<void()> VDialog::Protect(std::function<void()> handler) {
  // The wrapper captures this, so it must not be called after the dialog is gone.
  return [this, handler = std::move(handler)] {
    try {
      handler();
    } catch (...) {
      HandlerFailed();
    }
  };
}

void VDialog::HandlerFailed() {
  if (modal_) done(IdCancel);
}

bool VDialog::OnInitDialog() {
  // Posted, not called, so that the derived dialog can finish placing its controls first. An
  // override has to call this base version to get frames.
  QCoreApplication::postEvent(this, new QEvent(static_cast<QEvent::Type>(FrameControlsEvent)));
  return true;
}

void VDialog::showEvent(QShowEvent* event) {
  if (!initialised_) {
    initialised_ = true;
    OnInitDialog();
  }
  QDialog::showEvent(event);
}

bool VDialog::event(QEvent* event) {
  // Covers events delivered to the dialog itself; a slot run from a child control's event does not
  // pass through here and needs Protect.
  try {
    if (event->type() == static_cast<QEvent::Type>(FrameControlsEvent)) {
      OnFrameControls();
      return true;
    }
    return QDialog::event(event);
  } catch (...) {
    HandlerFailed();
    return true;
  }
}

void VDialog::OnFrameControls() {
  const QList<QWidget*> children = findChildren<QWidget*>();
  int next = 0;
  for (QWidget* w : children) {
    while (next < MaxFrames && !frames_[next].IsFree()) ++next;
    // Once all entries are taken, the remaining controls keep their own edges.
    if (next == MaxFrames) break;
    QRect g = w->geometry();
    VRect r = ToVRect(g);
    if (qobject_cast<VSpinButtonCtrl*>(w)) {
      frames_[next] = {w, FrameSpin};
      // Frees one pixel at the top, right and bottom: a spin button at left 10, top 10, right 30,
      // bottom 30 becomes 10, 11, 29, 29. paintEvent adds the same amounts back.
      w->setGeometry(ToQRect(VRect(r.left, r.top + 1, r.right - 1, r.bottom - 1)));
      continue;
    }
    if (!HasClientEdge(w)) continue;
    int flags = 0;
    if (qobject_cast<QLineEdit*>(w))
      flags = FrameEdit;
    else if (qobject_cast<QLabel*>(w))
      flags = FrameStatic;
    // Edits and labels give up this extra margin besides the one-pixel line below; paintEvent
    // undoes both steps with (1, 2) and (1, 1).
    if (flags) r.Grow(VPoint(-1, -2));
    frames_[next] = {w, flags | FrameFramed};
    r.Grow(VPoint(-1, -1));
    RemoveClientEdge(w);
    w->setGeometry(ToQRect(r));
  }
  ColorControls();
  update();
}

void VDialog::ColorControls() {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef buttonText = GetSysColor(this, ColorButtonText);
  const VColorRef window = GetSysColor(this, ColorWindow);
  const VColorRef windowText = GetSysColor(this, ColorWindowText);
  for (QWidget* w : findChildren<QWidget*>()) {
    QPalette palette = w->palette();
    if (auto* label = qobject_cast<QLabel*>(w)) {
      palette.setColor(QPalette::WindowText, ToQColor(IsCaption(label) ? ShadeColor(buttonText, 128) : buttonText));
      palette.setColor(QPalette::Window, ToQColor(face));
    } else if (qobject_cast<QLineEdit*>(w) || qobject_cast<QTextEdit*>(w) || qobject_cast<QPlainTextEdit*>(w) ||
               qobject_cast<QAbstractItemView*>(w)) {
      palette.setColor(QPalette::Base, ToQColor(window));
      palette.setColor(QPalette::Text, ToQColor(windowText));
    } else {
      continue;
    }
    w->setPalette(palette);
  }
}

void VDialog::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef frame = ShadeColor(face, -20);
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(rect(), ToQColor(face));
  for (const XFrameEntry& e : frames_) {
    // The pointer turns null when a control is destroyed, and a hidden control must not leave an
    // empty frame behind.
    if (!e.window || e.window->isHidden()) continue;
    // Mapped to the dialog because a nested control's geometry is relative to its own parent.
    VRect r = ToVRect(QRect(e.window->mapTo(this, QPoint(0, 0)), e.window->size()));
    if (e.flags & (FrameEdit | FrameStatic)) r.Grow(VPoint(1, 2));
    if (e.flags & FrameFramed) {
      r.Grow(VPoint(1, 1));
      Fill(painter, r, frame);
    }
    if (e.flags & FrameSpin) {
      r.right += 1;
      r.top -= 1;
      r.bottom += 1;
      Fill(painter, r, frame);
    }
    // Filling one pixel further in leaves a one-pixel line of the frame colour and gives the
    // margin around the edit its background.
    if (e.flags & FrameEdit) Fill(painter, r.Grow(VPoint(-1, -1)), window);
    if (e.flags & FrameStatic) Fill(painter, r.Grow(VPoint(-1, -1)), face);
  }
}

bool VDialog::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  if ((type == QEvent::KeyPress || type == QEvent::ShortcutOverride) && watched->isWidgetType()) {
    auto* target = static_cast<QWidget*>(watched);
    // The filter is installed on the application and sees keys for other windows too; those are
    // left alone.
    if (target == this || isAncestorOf(target)) return PreTranslateKey(target, event);
  }
  return QDialog::eventFilter(watched, event);
}

bool VDialog::PreTranslateKey(QWidget* target, QEvent* event) {
  auto* key = static_cast<QKeyEvent*>(event);
  // Drops other modifier bits, such as the keypad one, which would make the comparison for F1
  // fail.
  const Qt::KeyboardModifiers mods = key->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier);
  const bool help = key->key() == Qt::Key_F1 && mods == Qt::NoModifier;
  auto* edit = qobject_cast<QLineEdit*>(target);
  const bool selectAll = key->key() == Qt::Key_A && (mods & Qt::ControlModifier) && edit;
  if (!help && !selectAll) return false;
  // This event precedes the KeyPress for the same key; the work is done only on the KeyPress, so
  // it does not run twice.
  if (event->type() == QEvent::ShortcutOverride) {
    // Keep application shortcuts from taking the key first.
    event->accept();
    return true;
  }
  if (help) {
    // Filter calls do not go through event(), so its catch would not see this exception.
    try {
      GatherHelpKeywords(target, this);
    } catch (...) {
      HandlerFailed();
    }
  } else {
    edit->selectAll();
  }
  return true;
}
