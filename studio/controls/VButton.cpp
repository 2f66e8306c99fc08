/*
 * Paints push buttons and check boxes itself while QPushButton keeps handling input, focus and
 * signals. Painting asks GetType first, so a push button changes its look when the dialog moves
 * the default to another button. The mark lives in check_, apart from Qt's own checked state, and
 * changes through SetCheck, which the release handlers reach by way of Toggle before the base
 * class acts.
 */
#include "controls/VButton.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>

#include "controls/DrawingHelpers.h"
#include "controls/core/StaticImages.h"

namespace {
constexpr int CellSize = 13;
}

// Only the low four bits choose the kind: 0x13, for example, gives 3, AutoCheckBox.
VButton::VButton(int type, const QString& text, QWidget* parent) : QPushButton(text, parent), type_(type & 0x0F) {
  setObjectName(QStringLiteral("VButton"));
  setFont(CreateControlFont(FaceText));
  if (type_ == DefaultPushButton) setDefault(true);
  // A check box with the focus never becomes the dialog's default button:
  // Return goes on to the button that confirms the dialog.
  if (type_ == CheckBox || type_ == AutoCheckBox) setAutoDefault(false);
  // Width 0 marks the shared picture as not loaded; once it is there, later buttons reuse it.
  if (StaticImages::ButtonMarks.GetWidth() == 0) LoadPngResource(StaticImages::ButtonMarks, PictureButtonMarks);
}

// For the two push kinds the answer comes from isDefault(), so it can differ from the type given
// to the constructor.
int VButton::GetType() const {
  if (type_ == PushButton || type_ == DefaultPushButton) return isDefault() ? DefaultPushButton : PushButton;
  return type_;
}

// Push buttons ignore this. The value is stored as given, but only 1 is drawn as checked, and
// Toggle turns any other value into 1.
void VButton::SetCheck(int check) {
  if (type_ != CheckBox && type_ != AutoCheckBox) return;
  check_ = check;
  update();
}

QSize VButton::sizeHint() const {
  // Mark, gap of 6 and right margin of 4 match DrawCheckButton: at 96 DPI a text 50 wide asks for
  // 73 by 17.
  if (type_ == CheckBox || type_ == AutoCheckBox)
    return QSize(VDpi::ScaleX(this, CellSize + 6 + 4) + fontMetrics().horizontalAdvance(text()),
                 VDpi::ScaleY(this, CellSize + 4));
  return QPushButton::sizeHint();
}

int VButton::TextFlags() const {
  const bool underline = style()->styleHint(QStyle::SH_UnderlineShortcut, nullptr, this);
  return Qt::TextSingleLine | Qt::AlignVCenter | (underline ? Qt::TextShowMnemonic : Qt::TextHideMnemonic);
}

void VButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  switch (GetType()) {
    case PushButton:
    case DefaultPushButton:
      DrawPushButton(painter);
      break;
    case CheckBox:
    case AutoCheckBox:
      DrawCheckButton(painter);
      break;
    default:
      break;
  }
}

void VButton::DrawPushButton(QPainter& painter) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef buttonText = GetSysColor(this, ColorButtonText);
  VColorRef fill, outline, text = buttonText;
  // The first match wins: a disabled button shows neither press nor focus, and a pressed one does
  // not show the focus shade.
  if (!isEnabled()) {
    fill = ShadeColor(face, -4);
    outline = ShadeColor(face, -16);
    text = ShadeColor(ShadeColor(buttonText, 128), 32);
  } else if (isDown()) {
    fill = ShadeColor(face, -32);
    outline = ShadeColor(face, -96);
  } else if (hasFocus()) {
    fill = ShadeColor(face, -10);
    outline = ShadeColor(face, -80);
  } else {
    fill = ShadeColor(face, -10);
    outline = ShadeColor(face, -40);
  }
  QRect r = rect();
  QRect inner = r;
  // Filling with the outline colour and then an area 2 smaller on each side leaves a frame 2
  // pixels thick. Its shade replaces the one chosen above, also while pressed.
  if (GetType() == DefaultPushButton && isEnabled()) {
    outline = ShadeColor(face, -80);
    painter.fillRect(r, ToQColor(outline));
    inner = r.adjusted(2, 2, -2, -2);
  }
  painter.fillRect(inner, ToQColor(fill));
  painter.setPen(QPen(ToQColor(outline), 1));
  painter.setBrush(Qt::NoBrush);
  // drawRect with a 1-pixel pen reaches one pixel past the rectangle's width and height, hence the
  // -1.
  painter.drawRect(r.adjusted(0, 0, -1, -1));
  painter.setPen(ToQColor(text));
  const QString shown = fontMetrics().elidedText(this->text(), Qt::ElideRight, r.width(), Qt::TextShowMnemonic);
  painter.drawText(r, TextFlags() | Qt::AlignHCenter, shown);
}

void VButton::DrawCheckButton(QPainter& painter) {
  const VColorRef face = GetSysColor(this, ColorButtonFace);
  const VColorRef buttonText = GetSysColor(this, ColorButtonText);
  const VColorRef text = isEnabled() ? buttonText : ShadeColor(ShadeColor(buttonText, 128), 32);
  // The picture has a column per state and a row per mark; disabled wins over pressed.
  const int column = !isEnabled() ? 0 : isDown() ? 3 : 2;
  const int row = check_ == 1 ? 1 : 0;
  const QRect r = rect();
  const int cellW = VDpi::ScaleX(this, CellSize), cellH = VDpi::ScaleY(this, CellSize);

  painter.fillRect(r, ToQColor(face));
  const QRect textRect(QPoint(r.left() + cellW + VDpi::ScaleX(this, 6), r.top() + 1),
                       QPoint(r.right() - VDpi::ScaleX(this, 4), r.bottom() - 1));
  painter.setPen(ToQColor(text));
  const QString shown = fontMetrics().elidedText(this->text(), Qt::ElideRight, textRect.width(), Qt::TextShowMnemonic);
  painter.drawText(textRect, TextFlags() | Qt::AlignLeft, shown);
  if (isDown() || hasFocus()) {
    painter.setPen(QPen(ToQColor(ShadeColor(face, -80)), 1));
    painter.setBrush(Qt::NoBrush);
    // Fits the text area's margins: in a widget 17 high the frame runs from row 0 to row 16.
    painter.drawRect(textRect.adjusted(-2, -1, 1, 0));
  }
  DrawPictureCell(painter, this, StaticImages::ButtonMarks, column, row, CellSize, CellSize, face,
                  QPoint(r.left(), r.top() + (r.height() - cellH) / 2));
}

void VButton::keyReleaseEvent(QKeyEvent* event) {
  // Must come before the base class, which clears the down state and emits clicked(): a slot that
  // reads GetCheck() then sees the new mark. Auto-repeat releases of a held key do not count.
  if (event->key() == Qt::Key_Space && !event->isAutoRepeat() && isDown() && type_ == AutoCheckBox) Toggle();
  QPushButton::keyReleaseEvent(event);
}

void VButton::mouseReleaseEvent(QMouseEvent* event) {
  // Dragging off the button before the release leaves the mark as it was.
  if (type_ == AutoCheckBox && event->button() == Qt::LeftButton && isDown() && rect().contains(event->position().toPoint()))
    Toggle();
  QPushButton::mouseReleaseEvent(event);
}

// With no second press isDown() stays false, so the release that ends a double click does not
// toggle: a double click flips the mark once.
void VButton::mouseDoubleClickEvent(QMouseEvent* event) {
  // The second press of a double click must not press the button again.
  event->accept();
}
