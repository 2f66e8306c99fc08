/*
 * A search field made of a painted outer widget and a frameless line edit laid over it. The outer
 * widget draws the frame, the cue and the clear button, and Layout sizes the inner edit so that
 * these stay uncovered. Text and focus changes in the edit both call back into Layout, which also
 * schedules the repaint.
 */
#include "controls/VSearchEdit.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QPainter>

#include "controls/DrawingHelpers.h"
#include "controls/EditContextMenu.h"
#include "controls/core/StaticImages.h"

VSearchEditCtrl::VSearchEditCtrl(VSearchEdit* owner) : QLineEdit(owner), owner_(owner) {
  setObjectName(QStringLiteral("VSearchEditCtrl"));
  setFrame(false);
}

bool VSearchEditCtrl::event(QEvent* event) {
  // Accepting ShortcutOverride makes Qt deliver the key to this edit as an ordinary KeyPress
  // instead of firing a shortcut. Escape is claimed only when keyPressEvent will clear the box
  // with it.
  if (event->type() == QEvent::ShortcutOverride) {
    const int key = static_cast<QKeyEvent*>(event)->key();
    // Delete belongs to the edit, not to an accelerator of the frame.
    if (key == Qt::Key_Delete || (key == Qt::Key_Escape && owner_->ClearsOnEscape())) {
      event->accept();
      return true;
    }
  }
  return QLineEdit::event(event);
}

void VSearchEditCtrl::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Escape) {
    if (owner_->ClearsOnEscape()) {
      owner_->Clear();
      event->accept();
    } else {
      event->ignore();  // on to the dialog or frame
    }
    return;
  }
  QLineEdit::keyPressEvent(event);
}

// An empty edit is zero wide until it has the focus; Layout widens it now so that typing shows.
void VSearchEditCtrl::focusInEvent(QFocusEvent* event) {
  QLineEdit::focusInEvent(event);
  owner_->Layout();
}

// An empty edit shrinks again and uncovers the cue.
void VSearchEditCtrl::focusOutEvent(QFocusEvent* event) {
  QLineEdit::focusOutEvent(event);
  owner_->Layout();
}

void VSearchEditCtrl::contextMenuEvent(QContextMenuEvent* event) { ShowEditContextMenu(this, event->globalPos()); }

VSearchEdit::VSearchEdit(const QString& cue)
    : edit_(nullptr), textFont_(CreateControlFont(FaceText)), cueFont_(CreateControlFont(FaceText)), cue_(cue) {
  setObjectName(QStringLiteral("VSearchEdit"));
  LoadPngResource(button_, PictureSearchBox);
  setFocusPolicy(Qt::StrongFocus);
  edit_ = new VSearchEditCtrl(this);
  edit_->setFont(textFont_);
  QPalette colours = edit_->palette();
  colours.setColor(QPalette::Base, ToQColor(GetSysColor(this, ColorWindow)));
  colours.setColor(QPalette::Text, ToQColor(GetSysColor(this, ColorWindowText)));
  edit_->setPalette(colours);
  setFocusProxy(edit_);
  // textChanged also fires for SetText and Clear, so listeners hear of changes made by code too.
  // Layout goes first, so they find the clear button's space already set aside.
  connect(edit_, &QLineEdit::textChanged, this, [this] {
    Layout();
    emit EditChanged(id_, edit_);
  });
  Layout();
}

bool VSearchEdit::Create(const QRect& rect, QWidget* parent, int id, bool clearOnEscape) {
  clearOnEscape_ = clearOnEscape;
  id_ = id;
  setParent(parent);
  setGeometry(rect);
  // setParent hides a widget, so it has to be shown again afterwards.
  show();
  return true;
}

QString VSearchEdit::GetText() const { return edit_->text(); }
void VSearchEdit::SetText(const QString& text) { edit_->setText(text); }

void VSearchEdit::SelectAll() {
  edit_->selectAll();
  edit_->end(true);
  edit_->selectAll();
}

int VSearchEdit::GetPreferredHeight() const {
  return QFontMetrics(textFont_).boundingRect(QStringLiteral("XYxy")).height() + 6;
}

QRect VSearchEdit::GetButtonRect() const {
  if (edit_->text().isEmpty()) return {};
  // A square at the right edge: a box of 200 by 22 has its button at x 178, 22 wide.
  return QRect(width() - height(), 0, height(), height());
}

// In a box of 200 by 22 the edit gets 174 pixels of width with a text, 196 when empty and focused,
// and 0 when empty and unfocused, where the raw width comes out as -4.
void VSearchEdit::Layout() {
  QRect area = rect();
  if (!edit_->text().isEmpty())
    area.setRight(GetButtonRect().left() - 1);
  else if (!edit_->hasFocus())
    area.setRight(area.left() - 1);
  area.adjust(3, 3, -1, -1);
  if (area.width() < 0) area.setWidth(0);
  // Zero wide rather than hidden, so that it can still take the focus.
  edit_->setGeometry(area);
  update();
}

void VSearchEdit::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const VColorRef window = GetSysColor(this, ColorWindow);
  painter.fillRect(rect(), ToQColor(window));
  painter.setPen(ToQColor(ShadeColor(GetSysColor(this, ColorButtonFace), -20)));
  painter.drawRect(rect().adjusted(0, 0, -1, -1));
  const QRect button = GetButtonRect();
  if (!button.isEmpty()) {
    const int cell = VDpi::ScaleX(this, 11);
    DrawPictureCell(painter, this, button_, pressed_ ? 2 : 1, 0, 11, 11, window,
                    QPoint(button.left() + (button.width() - cell) / 2, button.top() + (button.height() - cell) / 2));
  }
  // The cue stands for an empty box only; behind a text it would show
  // around the clear button.
  if (!edit_->text().isEmpty()) return;
  painter.setFont(cueFont_);
  painter.setPen(ToQColor(ShadeColor(ShadeColor(GetSysColor(this, ColorWindowText), 128), 40)));
  const QRect text = rect().adjusted(VDpi::ScaleX(this, 4), 0, 0, 0);
  painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                   painter.fontMetrics().elidedText(cue_, Qt::ElideRight, text.width()));
}

void VSearchEdit::resizeEvent(QResizeEvent*) { Layout(); }

void VSearchEdit::focusInEvent(QFocusEvent*) { edit_->setFocus(); }

void VSearchEdit::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::RightButton) {
    // The edit may be zero wide or the click beside it, so right clicks on the outer widget are
    // passed on to open the edit's menu.
    edit_->setFocus(Qt::MouseFocusReason);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, edit_->mapFrom(this, event->position().toPoint()),
                           event->globalPosition().toPoint());
    QApplication::sendEvent(edit_, &menu);
    return;
  }
  if (event->button() != Qt::LeftButton) return;
  if (GetButtonRect().contains(event->position().toPoint())) {
    // tracking_ lasts until the release while pressed_ follows the pointer, so a release outside
    // the button clears nothing.
    tracking_ = pressed_ = true;
    update();
  } else {
    edit_->setFocus(Qt::MouseFocusReason);
  }
}

void VSearchEdit::mouseMoveEvent(QMouseEvent* event) {
  if (!tracking_) return;
  const bool inside = GetButtonRect().contains(event->position().toPoint());
  if (inside != pressed_) {
    pressed_ = inside;
    update();
  }
}

void VSearchEdit::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return;
  const bool clear = pressed_;
  tracking_ = pressed_ = false;
  update();
  if (clear) Clear();
}
