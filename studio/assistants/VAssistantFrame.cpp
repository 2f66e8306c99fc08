/*
 * Shows a frameless popup beside an anchor rectangle and can run it in a nested event loop. ShowAt
 * creates, places and shows the window; RunModal then blocks until EndModal, while an
 * application-wide filter watches for outside presses and keys. However the window gets hidden,
 * OnHidden ends the loop, calls OnDeactivate once and queues the window's destruction. Window and
 * frame point at each other, and the window's pointer is cleared before it goes, so late events
 * find no frame.
 */
#include "assistants/VAssistantFrame.h"

#include <QApplication>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include "controls/ControlEvents.h"
#include "controls/DrawingHelpers.h"
#include "controls/core/VHelpKeywords.h"
#include "frame/VQtText.h"

const VString VAssistantFrame::Title = u"Korvane Popup Assistant";

namespace {
// Set while RunModal runs, not already by ShowAt.
VAssistantFrame* openPopup = nullptr;
}

// The popup window; it hands its events to the frame while one is set.
class VAssistantFrame::VWindow : public QWidget {
public:
  VWindow(VAssistantFrame* frame, QWidget* owner)
      : QWidget(nullptr, Qt::Popup | Qt::FramelessWindowHint | Qt::NoDropShadowWindowHint), frame_(frame),
        owner_(owner) {
    setObjectName(QStringLiteral("VAssistantFrame"));
    setWindowTitle(ToQString(Title));
    // The frame's unique_ptr owns the window, so Qt must not delete it on close as well.
    setAttribute(Qt::WA_DeleteOnClose, false);
    // A click outside closes the popup; the click itself still reaches the
    // window under the mouse.
    setAttribute(Qt::WA_NoMouseReplay, false);
  }

  VAssistantFrame* frame_;
  // The owner may be destroyed while the popup is open; GetOwner then returns null.
  QPointer<QWidget> owner_;

protected:
  bool event(QEvent* event) override {
    if (frame_ && event->type() == static_cast<QEvent::Type>(HelpKeywordsEvent)) {
      frame_->AddHelpKeywords(*static_cast<VHelpKeywordsEvent*>(event)->GetKeywords());
      return true;
    }
    // The activation may arrive after the popup has closed; its content
    // must not take the focus (and the edit's text) then.
    if (frame_ && event->type() == QEvent::WindowActivate && !isHidden()) frame_->FocusContent();
    return QWidget::event(event);
  }
  void paintEvent(QPaintEvent*) override {
    if (!frame_) return;
    QPainter painter(this);
    const QRect client = rect();
    const VColorRef face = GetSysColor(this, ColorButtonFace);
    // The darker fill stays visible only as a one-pixel border around the second one.
    painter.fillRect(client, ToQColor(ShadeColor(face, -48)));
    painter.fillRect(client.adjusted(1, 1, -1, -1), ToQColor(face));
    frame_->PaintDecoration(painter, client);
  }
  void resizeEvent(QResizeEvent* event) override {
    QWidget::resizeEvent(event);
    if (frame_) frame_->OnSize(width(), height());
  }
  void keyPressEvent(QKeyEvent* event) override {
    if (frame_ && event->key() == Qt::Key_Escape) {
      // Close does nothing in the base class, so EndModal is what ends the loop for a frame that
      // doesn't override it.
      frame_->EndModal(0);
      frame_->Close();
      event->accept();
      return;
    }
    QWidget::keyPressEvent(event);
  }
  void hideEvent(QHideEvent* event) override {
    QWidget::hideEvent(event);
    if (frame_) frame_->OnHidden();
  }
};

// Sees the mouse presses and keys of the whole program while a popup runs:
// a press outside the popup closes it and goes on to its window.
class VAssistantFrame::VMouseHook : public QObject {
public:
  explicit VMouseHook(VAssistantFrame* frame) : frame_(frame) { qApp->installEventFilter(this); }
  ~VMouseHook() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    QWidget* window = frame_->GetWindow();
    // Qt also delivers input to window objects that are no widgets; skipping them keeps the cast
    // to QWidget below valid.
    if (!window || !watched->isWidgetType()) return false;
    if (event->type() == QEvent::MouseButtonPress) {
      auto* mouse = static_cast<QMouseEvent*>(event);
      const Qt::MouseButton b = mouse->button();
      if ((b == Qt::LeftButton || b == Qt::RightButton || b == Qt::MiddleButton) && !window->isHidden() &&
          !window->geometry().contains(mouse->globalPosition().toPoint())) {
        frame_->EndModal(0);
        frame_->Close();
      }
      return false;
    }
    // A key press travels up from the focus window; it is seen once. Its
    // address may come again for the next press, after other events.
    if (event->type() != QEvent::KeyPress) {
      lastKey_ = nullptr;
    } else if (event != lastKey_) {
      lastKey_ = event;
      auto* receiver = static_cast<QWidget*>(watched);
      if (receiver == window || window->isAncestorOf(receiver))
        return frame_->PreTranslateKey(receiver, static_cast<QKeyEvent*>(event));
    }
    return false;
  }

private:
  VAssistantFrame* frame_;
  const QEvent* lastKey_ = nullptr;
};

VAssistantFrame::VAssistantFrame() = default;

VAssistantFrame::~VAssistantFrame() {
  // The filter calls into this frame, so it is removed before anything else is torn down.
  hook_.reset();
  if (openPopup == this) openPopup = nullptr;
  if (loop_) loop_->exit(result_);
  if (window_) {
    // Destroying a visible window hides it, and its handler would otherwise call into a frame that
    // is half gone.
    window_->frame_ = nullptr;
    // Without the application its windows are gone already.
    if (QCoreApplication::instance())
      window_.reset();
    else
      (void)window_.release();
  }
}

QWidget* VAssistantFrame::GetWindow() const { return window_.get(); }

QWidget* VAssistantFrame::GetOwner() const { return window_ ? window_->owner_.data() : nullptr; }

VAssistantFrame* VAssistantFrame::GetOpenPopup() { return openPopup; }

// Returns false without an application or when OnCreate refuses, and leaves no window in either
// case. A window from an earlier call is destroyed first.
bool VAssistantFrame::ShowAt(const QRect& anchor, QWidget* owner) {
  if (!QCoreApplication::instance()) return false;
  if (window_) DestroyWindow();
  anchor_ = anchor;
  deactivated_ = false;
  result_ = 0;
  window_ = std::make_unique<VWindow>(this, owner);
  if (!OnCreate(window_.get())) {
    window_->frame_ = nullptr;
    window_.reset();
    return false;
  }
  // Placed before it is shown, so the popup doesn't appear somewhere else first.
  Place();
  window_->show();
  FocusContent();
  return true;
}

// Returns what was passed to EndModal, or -1 when the application quits while the popup runs.
int VAssistantFrame::RunModal() {
  // A popup that ended before its loop started ends at once.
  if (!window_ || deactivated_) return result_;
  QEventLoop loop;
  // Points to a local object, so it is set back to null before this method returns.
  loop_ = &loop;
  modal_ = true;
  hook_ = std::make_unique<VMouseHook>(this);
  openPopup = this;
  const auto quitting =
      QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &loop, [&loop] { loop.exit(-1); });
  // Switching to another application deactivates the popup.
  const auto leaving = QObject::connect(qApp, &QGuiApplication::applicationStateChanged, &loop,
                                        [this](Qt::ApplicationState state) {
                                          if (state != Qt::ApplicationActive) Deactivate();
                                        });
  const int result = loop.exec();
  QObject::disconnect(quitting);
  QObject::disconnect(leaving);
  hook_.reset();
  if (openPopup == this) openPopup = nullptr;
  modal_ = false;
  loop_ = nullptr;
  return result;
}

// The result is stored even when no loop runs yet, so that RunModal can still return it.
void VAssistantFrame::EndModal(int result) {
  result_ = result;
  if (loop_) loop_->exit(result);
}

// Hiding a visible window reaches OnHidden through its hide event. A window that is already hidden
// sends no such event, so OnHidden is called directly.
void VAssistantFrame::Deactivate() {
  if (window_ && !window_->isHidden())
    window_->hide();
  else if (window_)
    OnHidden();
}

// The flag is set before OnDeactivate, so a handler that calls Deactivate again returns at the
// first line. The queued call is tied to the window and is dropped if the frame's destructor
// deletes that window first.
void VAssistantFrame::OnHidden() {
  if (deactivated_ || !window_) return;
  deactivated_ = true;
  EndModal(0);
  OnDeactivate();
  // Never inside the handler that hid it.
  QMetaObject::invokeMethod(
      window_.get(), [this] { DestroyWindow(); }, Qt::QueuedConnection);
}

void VAssistantFrame::DestroyWindow() {
  if (!window_) return;
  // Called while the window still exists, so an override can still reach it through GetWindow.
  OnDestroy();
  window_->frame_ = nullptr;
  // Deleted later because one of the window's own handlers may still be on the stack.
  window_.release()->deleteLater();
}

QMargins VAssistantFrame::FrameMargins() const { return QMargins(); }

void VAssistantFrame::Place() {
  if (!window_) return;
  QScreen* screen = QGuiApplication::screenAt(anchor_.center());
  if (!screen) {
    // The screen nearest to the anchor.
    long best = -1;
    for (QScreen* s : QGuiApplication::screens()) {
      const QRect g = s->geometry();
      // Distance from the anchor's centre to the screen, zero when inside its range. With a screen
      // from 0 to 1919 and a centre at x = 2000, dx is 81. Squares are enough for comparing, so no
      // root is taken.
      const long dx = std::max({0, g.left() - anchor_.center().x(), anchor_.center().x() - g.right()});
      const long dy = std::max({0, g.top() - anchor_.center().y(), anchor_.center().y() - g.bottom()});
      if (best < 0 || dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        screen = s;
      }
    }
  }
  if (!screen) screen = QGuiApplication::primaryScreen();
  if (!screen) return;
  // The available geometry leaves out areas such as a task bar. The callback lets the placement
  // ask the subclass for its size.
  const QRect r = ComputePlacement(anchor_, screen->availableGeometry(), FrameMargins(), VDpi::Y(window_.get()),
                                   [this](int w, int h) { return GetPreferredSize(w, h); });
  window_->setGeometry(r);
}

// Defaults for subclasses to override. OnCreate has to return true here, since ShowAt gives up on
// false.
QSize VAssistantFrame::GetPreferredSize(int, int) { return QSize(0, 0); }
void VAssistantFrame::FocusContent() {}
void VAssistantFrame::Close() {}
void VAssistantFrame::OnDeactivate() {}
void VAssistantFrame::PaintDecoration(QPainter&, const QRect&) {}
bool VAssistantFrame::OnCreate(QWidget*) { return true; }
void VAssistantFrame::OnSize(int, int) {}
void VAssistantFrame::OnDestroy() {}
void VAssistantFrame::AddHelpKeywords(VHelpKeywords&) {}

// Returning true swallows the key. F1 counts only without Shift, Ctrl or Alt, and gathers keywords
// from the focused widget up to the popup window; other keys go on to their widget.
bool VAssistantFrame::PreTranslateKey(QWidget* receiver, QKeyEvent* event) {
  if (event->key() == Qt::Key_F1 &&
      !(event->modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier))) {
    GatherHelpKeywords(receiver, window_.get());
    return true;
  }
  return false;
}
