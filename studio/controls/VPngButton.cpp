/*
 * Paints a flat image button by hand and reports clicks as a Command with the control's id; a
 * helper lets a command target enable or disable such a button. Mouse events set the tracking,
 * pressed and hover flags and ask for a repaint, and paintEvent derives the look from those flags,
 * the check state and the enabled state. Tooltips come from a process-wide string table keyed by
 * the same id, so a text must be set there before its tip can show.
 */
#include "controls/VPngButton.h"

#include <map>

#include <QCoreApplication>
#include <QEnterEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>

#include "controls/DrawingHelpers.h"

namespace {
std::map<int, QString>& StringTable() {
  static std::map<int, QString> table;
  return table;
}
}  // namespace

void SetControlString(int id, const QString& text) { StringTable()[id] = text; }

QString LoadControlString(int id) {
  const auto found = StringTable().find(id);
  return found == StringTable().end() ? QString() : found->second;
}

VPngButton::VPngButton(QWidget* parent) : QAbstractButton(parent) {
  setObjectName(QStringLiteral("VPngButton"));
  // Qt clears nothing behind this widget, so paintEvent must cover the whole rectangle; its frame
  // and fill do.
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setFocusPolicy(Qt::NoFocus);
}

VPngButton::~VPngButton() = default;

bool VPngButton::Create(int pngId, const QRect& rect, QWidget* parent, int id, int push) {
  if (!parent) return false;
  push_ = push;
  LoadPngResource(image_, pngId);
  controlId_ = id;
  setParent(parent);
  setGeometry(rect);
  // setParent hides the widget, so it has to be shown again.
  show();
  return true;
}

void VPngButton::SetImage(const VBitmap& image) {
  image_ = image;
  update();
}

void VPngButton::SetCheck(int state) {
  if (state == checked_) return;
  checked_ = state;
  update();
}

int VPngButton::OnToolHitTest(const QPoint&, QString* text) const {
  if (!text) return -1;
  *text = LoadControlString(controlId_);
  return controlId_;
}

bool VPngButton::event(QEvent* event) {
  if (event->type() == QEvent::ToolTip) {
    auto* help = static_cast<QHelpEvent*>(event);
    QString text;
    OnToolHitTest(help->pos(), &text);
    if (text.isEmpty()) QToolTip::hideText();
    else QToolTip::showText(help->globalPos(), text, this, rect());
    return true;
  }
  return QAbstractButton::event(event);
}

void VPngButton::paintEvent(QPaintEvent*) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  VColorRef fill = face, outline = face;
  if (pressed_) {
    fill = ShadeColor(face, -32);
    outline = ShadeColor(face, -64);
  } else if (hover_ && checked_) {
    fill = ShadeColor(face, -16);
    outline = ShadeColor(face, -48);
  } else if (hover_) {
    fill = ShadeColor(face, -16);
    outline = ShadeColor(face, -16);
  } else if (checked_) {
    outline = ShadeColor(face, -48);
  }
  const int w = image_.GetWidth(), h = image_.GetHeight();
  VDib surface(w, h);
  surface.Clear(fill | 0xFF000000u);
  if (!isEnabled()) surface.DrawBitmapWithColor(image_, 0, 0, 0, 0, w, h, ShadeColor(face, -50) | 0xFF000000u);
  else surface.DrawBitmap(image_, 0, 0, 0, 0, w, h);
  const int drawnW = VDpi::ScaleX(this, w), drawnH = VDpi::ScaleY(this, h);
  const QPoint at((width() - drawnW) / 2, (height() - drawnH) / 2);

  QPainter painter(this);
  QRect r = rect();
  // The frame is 1.5 pixels at 96 dpi, cut to whole pixels: 15 / 10 = 1 at 96 dpi, 30 / 10 = 3 at
  // 192.
  const int n = MulDiv(15, VDpi::X(this), 96) / 10;
  painter.setPen(ToQColor(outline));
  painter.setBrush(Qt::NoBrush);
  for (int i = 0; i < n; ++i) {
    painter.drawRect(r.adjusted(0, 0, -1, -1));
    r.adjust(1, 1, -1, -1);
  }
  painter.fillRect(r, ToQColor(fill));
  if (w <= 0 || h <= 0) return;
  if (drawnW != w || drawnH != h) {
    VDib scaled(drawnW, drawnH);
    scaled.StretchDib(surface);
    painter.drawImage(at, ToQImage(scaled));
  } else {
    painter.drawImage(at, ToQImage(surface));
  }
}

void VPngButton::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  tracking_ = 1;
  pressed_ = 1;
  hover_ = 0;
  update();
}

void VPngButton::mouseMoveEvent(QMouseEvent* event) {
  if (tracking_) {
    // While the left button is held, the pressed look follows the cursor, so dragging off before
    // the release cancels the click.
    const int inside = rect().contains(event->position().toPoint()) ? 1 : 0;
    if (inside != pressed_) {
      pressed_ = inside;
      update();
    }
  } else if (!hover_) {
    hover_ = 1;
    update();
  }
}

void VPngButton::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !tracking_) return;
  if (pressed_) {
    if (push_ == 0) SetCheck(1);
    const int id = controlId_;
    // Queued, so receivers run after the flags below are reset; with the button as context, the
    // call is dropped if the button is destroyed first. The id is the one held at the click.
    QMetaObject::invokeMethod(this, [this, id] { emit Command(id); }, Qt::QueuedConnection);
  }
  tracking_ = 0;
  pressed_ = 0;
  update();
}

void VPngButton::enterEvent(QEnterEvent*) {
  if (!tracking_ && !hover_) {
    hover_ = 1;
    update();
  }
}

void VPngButton::leaveEvent(QEvent*) {
  hover_ = 0;
  update();
}

void VPngButton::changeEvent(QEvent* event) {
  if (event->type() == QEvent::EnabledChange) update();
  QAbstractButton::changeEvent(event);
}

// Enable hook

VPngButtonCmdUI::VPngButtonCmdUI(QWidget* button) : button_(button) {
  const auto* png = qobject_cast<VPngButton*>(button);
  id_ = png ? png->GetControlId() : 0;
}

void VPngButtonCmdUI::Enable(bool on) {
  if (button_) button_->setEnabled(on);
  enableChanged_ = true;
}

void VPngButtonCmdUI::DoUpdate(QObject* target, bool disableIfNoHandler) {
  enableChanged_ = false;
  if (target) {
    // sendEvent returns after the target has handled the event, so the event can live on the stack
    // and enableChanged_ then tells whether Enable was called. If it was not, or there is no
    // target, the button is disabled on request.
    VUpdateCommandUIEvent event(this);
    QCoreApplication::sendEvent(target, &event);
  }
  if (disableIfNoHandler && !enableChanged_) Enable(false);
}

QEvent::Type VUpdateCommandUIEvent::EventType() {
  // Registered once, on first use; registering again would give a different number, and senders
  // and receivers would no longer agree.
  static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
  return type;
}
